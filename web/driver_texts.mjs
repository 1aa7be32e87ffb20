// The texts that flagcheck's driver prints, read from its source, so that the
// page's build and the tests follow a change of them.
import { readFileSync } from "node:fs";

const driver = readFileSync(new URL("../src/main.cpp", import.meta.url), "utf8");

function text(name) {
  const found = driver.match(new RegExp(`\\b${name} = "([^"\\\\]*)";`));
  if (!found) throw new Error(`src/main.cpp has no ${name}`);
  return found[1];
}

export const prompt = text("kPrompt");
// The verdict lines as they are printed, each with its line end.
export const successLine = `${text("kSuccessLine")}\n`;
export const failureLine = `${text("kFailureLine")}\n`;
