// The texts that flagcheck's driver prints, as the program that the build runs
// to write them out (tools/dump_driver_texts.cpp) gave them, so that the
// page's build and its tests follow a change of them: from a build's
// driver_texts.json when one is named; otherwise through
// tools/driver-texts.sh, which compiles that program for this machine and
// runs it, for what runs without a build of its own (the hand-out's checks).
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const names = ["kPrompt", "kSuccessLine", "kFailureLine"];

function dumpedHere() {
  const script = fileURLToPath(new URL("../tools/driver-texts.sh", import.meta.url));
  const out = execFileSync("bash", ["-c", 'source "$1" && printf "%s\\0" "$kPrompt" "$kSuccessLine" "$kFailureLine"',
                                    "-", script], { encoding: "utf8", stdio: ["ignore", "pipe", "inherit"] });
  return Object.fromEntries(out.split("\0").slice(0, names.length).map((text, index) => [names[index], text]));
}

export function driverTexts(file) {
  const texts = file ? JSON.parse(readFileSync(file, "utf8")) : dumpedHere();
  for (const name of names) {
    if (typeof texts[name] !== "string") throw new Error(`${file ?? "tools/driver-texts.sh"} gave no ${name}`);
  }
  return {
    prompt: texts.kPrompt,
    // The verdict lines as they are printed, each with its line end.
    successLine: `${texts.kSuccessLine}\n`,
    failureLine: `${texts.kFailureLine}\n`,
  };
}
