// dump_driver_texts: writes the texts that the driver prints, as its own
// header states them, for what reads them in other languages: as a JSON
// object, for Node and Python, and as bash assignments, for a script to
// source. Both name each text as the header does.
//
//   dump_driver_texts JSON_FILE SH_FILE
//
// The scripts that run without a build compile it on the spot
// (tools/driver-texts.sh), so it includes little.

#include <cstdio>
#include <string_view>

#include "driver_texts.h"

namespace {

struct Text {
  std::string_view name;
  std::string_view value;
};

#define FLAGCHECK_TEXT(name) Text{#name, flagcheck::name}
constexpr Text kTexts[] = {FLAGCHECK_TEXT(kPrompt), FLAGCHECK_TEXT(kSuccessLine), FLAGCHECK_TEXT(kFailureLine)};
#undef FLAGCHECK_TEXT

// UTF-8 goes through as it is, which JSON allows.
void put_json_string(std::FILE* out, std::string_view text) {
  std::fputc('"', out);
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      std::fputc('\\', out);
      std::fputc(c, out);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      std::fprintf(out, "\\u%04x", static_cast<unsigned>(c));
    } else {
      std::fputc(c, out);
    }
  }
  std::fputc('"', out);
}

// In single quotes, bash takes every byte as it is but the quote itself.
void put_sh_string(std::FILE* out, std::string_view text) {
  std::fputc('\'', out);
  for (const char c : text) {
    if (c == '\'') {
      std::fputs("'\\''", out);
    } else {
      std::fputc(c, out);
    }
  }
  std::fputc('\'', out);
}

void put_json(std::FILE* out) {
  std::fputs("{\n", out);
  for (const Text& text : kTexts) {
    std::fputs(&text == kTexts ? "  " : ",\n  ", out);
    put_json_string(out, text.name);
    std::fputs(": ", out);
    put_json_string(out, text.value);
  }
  std::fputs("\n}\n", out);
}

void put_sh(std::FILE* out) {
  for (const Text& text : kTexts) {
    std::fprintf(out, "%.*s=", static_cast<int>(text.name.size()), text.name.data());
    put_sh_string(out, text.value);
    std::fputc('\n', out);
  }
}

bool write(const char* path, void (*put)(std::FILE*)) {
  if (std::FILE* out = std::fopen(path, "wb")) {
    put(out);
    const bool failed = std::ferror(out) != 0;
    if (std::fclose(out) == 0 && !failed) return true;
  }
  std::fprintf(stderr, "dump_driver_texts: cannot write %s\n", path);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dump_driver_texts JSON_FILE SH_FILE\n");
    return 2;
  }
  return write(argv[1], put_json) && write(argv[2], put_sh) ? 0 : 1;
}
