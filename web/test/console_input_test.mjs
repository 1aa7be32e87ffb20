// The page's console input against the cases in
// tests/data/windows_console_text_cases.txt (which says how they are
// written), which tests/windows_console_text_test.cpp holds the program's
// own decoder to: the two must agree.
//
//   node --test console_input_test.mjs
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { ConsoleInputDecoder } from "../src/console_input.js";

const casesFile = new URL("../../tests/data/windows_console_text_cases.txt", import.meta.url);

const words = (text) => text.trim().split(/\s+/).filter((word) => word !== "");

// One read of standard input as the decoder gives it, or null for invalid data.
function expectedRead(text) {
  const read = words(text);
  if (read.join(" ") === "invalid") return null;
  const bytes = read.filter((word) => word !== "-" && word !== "^Z").map((word) => parseInt(word, 16));
  return { bytes: Uint8Array.from(bytes), ctrlZ: read.includes("^Z") };
}

const cases = readFileSync(casesFile, "utf8")
  .split("\n")
  .filter((line) => line !== "" && !line.startsWith("#"))
  .map((line) => {
    const [name, rest] = [line.slice(0, line.indexOf(":")), line.slice(line.indexOf(":") + 1)];
    const [reads, results] = rest.split("->");
    return {
      name,
      reads: reads.split("|").map((read) => String.fromCharCode(...words(read).map((unit) => parseInt(unit, 16)))),
      results: results.split("|").map((consoleRead) => consoleRead.split(",").map(expectedRead)),
    };
  });

test("the shared cases are there", () => assert.ok(cases.length > 0));

for (const { name, reads, results } of cases) {
  test(name, () => {
    const decoder = new ConsoleInputDecoder();
    reads.forEach((units, i) => assert.deepEqual(decoder.decode(units), results[i], `console read ${i}`));
  });
}
