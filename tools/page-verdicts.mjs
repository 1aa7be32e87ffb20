#!/usr/bin/env -S node --no-warnings
// Plays flagcheck's page in one headless Chromium, started once for many
// pages: for each line "PAGE<TAB>TEXT" of its input, opens PAGE from disk
// as a player does, waits for the prompt, types TEXT and Enter, and writes
// one line: the last line that the page's program wrote (its verdict), or
// "error: " and why there was none. Ends, with the browser, at the end of
// its input.
//
//   page-verdicts.mjs <REQUESTS
//
// web/test/page_test.mjs checks the page itself; this only asks it for
// verdicts, for tools/hand-out's checks of many puzzles.
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { pathToFileURL } from "node:url";

// The page's tools are installed with it, in web/.
const puppeteer = createRequire(new URL("../web/package.json", import.meta.url))("puppeteer-core");
const deadline = 60_000;

const profile = mkdtempSync(join(tmpdir(), "flagcheck-browser-"));
// A signal ends this process and the browser, in one process group, at once.
const browser = await puppeteer.launch({
  handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false,
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium", headless: true, pipe: true, userDataDir: profile,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});

async function verdict(file, text) {
  const page = await browser.newPage();
  try {
    await page.goto(pathToFileURL(file).href);
    await page.waitForFunction(() => document.getElementById("output").textContent !== "" ||
                                     document.getElementById("status").textContent !== "", { timeout: deadline });
    await page.type("#line", text);
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => document.getElementById("status").textContent !== "", { timeout: deadline });
    const { output, status } = await page.evaluate(() => ({
      output: document.getElementById("output").textContent, status: document.getElementById("status").textContent }));
    return output.split("\n").filter((line) => line !== "").at(-1) ?? `error: the page wrote nothing: ${status}`;
  } catch (error) {
    return `error: ${error.message.split("\n")[0]}`;
  } finally {
    await page.close();
  }
}

for await (const line of createInterface({ input: process.stdin })) {
  const tab = line.indexOf("\t");
  const answer = tab < 0 ? "error: no tab in the request" : await verdict(line.slice(0, tab), line.slice(tab + 1));
  process.stdout.write(`${answer}\n`);
}
await browser.close();
rmSync(profile, { recursive: true, force: true });
