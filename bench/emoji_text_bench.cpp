/*
 * Times encode_emoji on a 64-byte ciphertext together with one check of the resulting text, and
 * supplies the benchmark program's main.
 */
#include <benchmark/benchmark.h>

#include "util/emoji_text.h"

namespace flagcheck {
namespace {

void BM_EncodeEmojiAndCheck(benchmark::State& state) {
  for (auto _ : state) {
    Bytes ciphertext(64, 0xA5);
    EmojiText text = encode_emoji(std::move(ciphertext));
    benchmark::DoNotOptimize(text.check());
  }
}
BENCHMARK(BM_EncodeEmojiAndCheck);

}  // namespace
}  // namespace flagcheck

BENCHMARK_MAIN();
