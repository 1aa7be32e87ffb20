#!/usr/bin/env -S node --no-warnings
// Times flagcheck's page from opening it to its prompt, in each browser that
// the page's tests drive, started as they start it (web/test/browsers.mjs:
// headless Chromium and Firefox ESR through puppeteer, WebKitGTK's
// MiniBrowser through WebKitWebDriver; those not installed are left out),
// for two builds of the page side by side:
//
//   xvfb-run -a node bench/page_load.mjs BEFORE.html AFTER.html [LOADS]
//
// Each browser runs pinned to CPU 0 (taskset -c 0): its threads, the
// compilers it runs in the background among them, share one core, as on a
// small machine, however many cores are free. Each page is opened LOADS times (11 by default) in a fresh tab or
// navigation, the two pages alternating and each first in turn, so that
// drift hits both alike. A load is timed inside the page: from its
// navigation's start (performance.now()'s origin) to the moment the prompt
// is in the terminal, seen by a MutationObserver set up as the page's
// document appears. Prints, per browser and page, the median and the range
// in milliseconds. No timing here is a test: the figures belong in
// doc/performance.md. The prompt waited for is this tree's.
import { chmodSync, existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { driverTexts } from "../web/driver_texts.mjs";
import { programs, startPuppeteer, startWebKit } from "../web/test/browsers.mjs";

const [before, after, loadsArgument = "11"] = process.argv.slice(2);
const loads = Number(loadsArgument);
if (!before || !after || !Number.isInteger(loads) || loads < 1) {
  console.error("usage: page_load.mjs BEFORE.html AFTER.html [LOADS]");
  process.exit(2);
}
const pages = { before: pathToFileURL(resolve(before)).href, after: pathToFileURL(resolve(after)).href };
const { prompt } = driverTexts();
const deadline = 60_000;
const scratch = mkdtempSync(join(tmpdir(), "flagcheck-page-load-"));

// Run in the page as its document appears: keeps, in window.promptAt, the
// time at which the terminal first holds the prompt, or "late" when it
// already did as this ran.
function observePrompt(prompt) {
  const watch = () => {
    const output = document.getElementById("output");
    if (!output) return false;
    if (output.textContent === prompt) {
      window.promptAt = "late";
      return true;
    }
    const observer = new MutationObserver(() => {
      if (output.textContent !== prompt) return;
      window.promptAt = performance.now();
      observer.disconnect();
    });
    observer.observe(output, { childList: true, subtree: true, characterData: true });
    return true;
  };
  if (!watch()) {
    const waiting = new MutationObserver(() => watch() && waiting.disconnect());
    waiting.observe(document, { childList: true, subtree: true });
  }
}

// In the page: when the prompt came, "late", the terminal's text if the
// program ended without one, or null while the page is still loading.
function timed() {
  if (window.promptAt !== undefined) return window.promptAt;
  return document.getElementById("status")?.textContent ? document.getElementById("terminal").textContent : null;
}

// A program to start in the stead of a browser or WebKit's WebDriver,
// which runs it pinned to CPU 0.
function pinned(executable) {
  const wrapper = join(scratch, `pinned-${executable.replaceAll("/", "_")}`);
  writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c 0 ${JSON.stringify(executable)} "$@"\n`);
  chmodSync(wrapper, 0o755);
  return wrapper;
}

async function launchPuppeteer(name) {
  const { browser, close } = await startPuppeteer(name, { executable: pinned });
  return {
    async time(url) {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(observePrompt, prompt);
      await page.goto(url);
      await page.waitForFunction(timed, { timeout: deadline });
      const promptAt = await page.evaluate(timed);
      await page.close();
      return promptAt;
    },
    close,
  };
}

// WebDriver has no script to run as a document appears: the navigation
// returns at once, and the observer is set up as soon as the new document
// has its terminal, long before the page's script has even been parsed.
async function launchWebKit() {
  const { session, close } = await startWebKit({ capabilities: { pageLoadStrategy: "none" }, executable: pinned });
  // Runs script until it returns other than null; a run that the
  // navigation cut short (the old document unloaded under it) runs again.
  const until = async (script, ...args) => {
    for (const start = Date.now(); ; await new Promise((resolve) => setTimeout(resolve, 5))) {
      const value = await session("POST", "/execute/sync", { script, args }).catch((error) => {
        if (!/no such frame/.test(error.message)) throw error;
        return null;
      });
      if (value !== null) return value;
      if (Date.now() - start > deadline) throw new Error(`timed out waiting for ${script}`);
    }
  };
  // Each load's own URL, for the document to be told from the one before.
  let loaded = 0;
  return {
    async time(page) {
      const url = `${page}?${++loaded}`;
      await session("POST", "/url", { url });
      await until(`if (document.URL !== arguments[0] || !document.getElementById("output")) return null;
                   (${observePrompt})(arguments[1]);
                   return true;`, url, prompt);
      return until(`return (${timed})()`);
    },
    close,
  };
}

const browsers = {
  chromium: () => launchPuppeteer("chromium"),
  firefox: () => launchPuppeteer("firefox"),
  webkit: launchWebKit,
};

const median = (times) => [...times].sort((a, b) => a - b)[Math.floor((times.length - 1) / 2)];

// One load of a page: its prompt's time in milliseconds.
async function timeLoad(session, name, which) {
  const time = await session.time(pages[which]);
  if (time === "late") throw new Error(`${name}: the prompt was there before it could be timed`);
  if (typeof time !== "number") throw new Error(`${name}: the page ${which} showed no prompt: ${time}`);
  return time;
}

try {
  for (const [name, launch] of Object.entries(browsers)) {
    if (!existsSync(programs[name])) {
      console.log(`${name}: not installed`);
      continue;
    }
    const session = await launch();
    const times = { before: [], after: [] };
    try {
      // One load of each first, untimed, so that neither pays for the
      // browser's own warm-up.
      for (const which of Object.keys(times)) await timeLoad(session, name, which);
      for (let load = 0; load < loads; ++load) {
        for (const which of load % 2 ? ["after", "before"] : ["before", "after"]) {
          times[which].push(await timeLoad(session, name, which));
        }
      }
    } finally {
      await session.close();
    }
    for (const [which, list] of Object.entries(times)) {
      console.log(`${name.padEnd(8)} ${which.padEnd(6)} median ${median(list).toFixed(0)} ms, ` +
                  `${Math.min(...list).toFixed(0)}-${Math.max(...list).toFixed(0)} (${list.length} loads)`);
    }
  }
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
