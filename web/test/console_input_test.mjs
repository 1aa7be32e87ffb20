// The page's console input against the cases that tests/windows_console_text_test.cpp
// holds for the program's own (ConsoleInputDecoder): the two must agree.
//
//   node --test console_input_test.mjs
import assert from "node:assert/strict";
import { test } from "node:test";
import { ConsoleInputDecoder } from "../src/console_input.js";

const grinning = "\uD83D\uDE00"; // U+1F600, F0 9F 98 80
const utf8 = (text) => [...Buffer.from(text, "latin1")];
const invalid = null;

// Each case: its name, the console reads, and what each gives: the reads
// that the program makes of it, each its bytes and whether a Ctrl-Z ended
// it, or invalid data.
const cases = [
  ["AsciiWithTheLineEndEnterGives", ["flag\r\n"], [[[utf8("flag\r\n")]]]],
  ["TwoAndThreeByteCharacters", ["\u00E9\u20AC"], [[[utf8("\xC3\xA9\xE2\x82\xAC")]]]],
  ["APairInOneRead", ["a" + grinning], [[[utf8("a\xF0\x9F\x98\x80")]]]],
  ["APairSplitAcrossReads", ["a\uD83D", "\uDE00z"], [[[utf8("a")]], [[utf8("\xF0\x9F\x98\x80z")]]]],
  ["ALoneHighHalfBetweenReadsOnly", ["\uD83D", "\uDE00"], [[[[]]], [[utf8("\xF0\x9F\x98\x80")]]]],
  ["CtrlZAloneEndsTheInput", ["\x1A"], [[[[], true]]]],
  ["CtrlZKeepsWhatFollowsForTheNextRead", ["abc\x1A\r\n"], [[[utf8("abc"), true], [utf8("\r\n")]]]],
  ["EachCtrlZEndsARead", ["\x1A\x1Aab\x1A"], [[[[], true], [[], true], [utf8("ab"), true]]]],
  ["APairAfterCtrlZ", ["a\x1A" + grinning], [[[utf8("a"), true], [utf8("\xF0\x9F\x98\x80")]]]],
  ["ReadingGoesOnAfterCtrlZ", ["ab\x1A", "cd\r\n"], [[[utf8("ab"), true]], [[utf8("cd\r\n")]]]],
  ["ALowHalfAlone", ["a\uDE00"], [[invalid]]],
  ["AHighHalfBeforeACharacter", ["\uD83Dz"], [[invalid]]],
  ["AHighHalfBeforeTheNextReadsCharacter", ["\uD83D", "z"], [[[[]]], [invalid]]],
  ["AHighHalfBeforeCtrlZ", ["\uD83D\x1A"], [[invalid]]],
  ["InvalidDataAfterCtrlZ", ["ab\x1A\uDE00"], [[[utf8("ab"), true], invalid]]],
];

const read = (expected) => expected && { bytes: Uint8Array.from(expected[0]), ctrlZ: expected[1] ?? false };

for (const [name, reads, results] of cases) {
  test(name, () => {
    const decoder = new ConsoleInputDecoder();
    reads.forEach((units, i) => assert.deepEqual(decoder.decode(units), results[i].map(read), `console read ${i}`));
  });
}
