// flagcheck.html in a headless browser, opened from disk as a player opens
// it: the answer wins, anything else loses or ends in the error line, the
// prompt shows before anything is typed, and nothing is ever fetched.
//
//   FLAGCHECK_PAGE=build/wasm/flagcheck.html FLAGCHECK_ANSWER=tests/data/answer.txt node --test page_test.mjs
//
// In Chromium by default; FLAGCHECK_BROWSER=firefox runs the same cases in
// Firefox ESR.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

const pageUrl = pathToFileURL(process.env.FLAGCHECK_PAGE).href;
const answer = readFileSync(process.env.FLAGCHECK_ANSWER, "latin1").slice(0, 48);
const prompt = "👉 Enter your flag: ";
const emojiLine = "[\u{1F600}-\u{1F63F}]{88}\n";
const deadline = 60_000;

const firefox = process.env.FLAGCHECK_BROWSER === "firefox";

// This machine's closed network refuses Chromium's own connections, which
// the background-networking flags keep it from making; puppeteer's own
// preferences for Firefox do the same there.
async function launch() {
  const profile = mkdtempSync(join(tmpdir(), "flagcheck-browser-"));
  const browser = await puppeteer.launch(firefox
    ? { browser: "firefox", executablePath: process.env.FIREFOX ?? "/usr/bin/firefox-esr", headless: true,
        userDataDir: profile }
    : { executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium", headless: true, pipe: true, userDataDir: profile,
        args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync"] });
  return { browser, close: async () => { await browser.close(); rmSync(profile, { recursive: true, force: true }); } };
}

// Opens the page (by default the one under test) with every request failed
// and counted, but the page's own load and the worker it makes from its own
// text (a blob: URL, which never leaves the browser).
async function open(browser, url = pageUrl) {
  const page = await browser.newPage();
  const requests = [];
  await page.setRequestInterception(true);
  page.on("request", (request) => {
    if ((request.url() === url && request.isNavigationRequest()) || request.url().startsWith("blob:null/")) return request.continue();
    requests.push(request.url());
    return request.abort();
  });
  await page.goto(url);
  return { page, requests };
}

const outputOf = (page) => page.$eval("#output", (element) => element.textContent);

// Waits until the program has ended; returns what the terminal shows.
async function ending(page) {
  await page.waitForFunction(() => document.getElementById("status").textContent !== "", { timeout: deadline });
  return { output: await outputOf(page), status: await page.$eval("#status", (element) => element.textContent) };
}

async function waitForOutput(page, text) {
  await page.waitForFunction((text) => document.getElementById("output").textContent === text,
                             { timeout: deadline }, text);
}

async function ctrl(page, key) {
  await page.keyboard.down("Control");
  await page.keyboard.press(key);
  await page.keyboard.up("Control");
}

function assertEnded({ output, status }, pattern, code) {
  assert.match(output, new RegExp(`^${pattern}$`, "u"));
  assert.equal(status, `[flagcheck ended with exit status ${code}]`);
}

const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const changed = answer.slice(0, 20) + (answer[20] === "x" ? "y" : "x") + answer.slice(21);

describe("with Promise Integration, as at a terminal", () => {
  let session;
  before(async () => { session = await launch(); });
  after(async () => { await session.close(); });

  // Each run: what is typed, then the pattern of the whole output and the status.
  const runs = [
    ["the answer and Enter win", async (page) => { await page.type("#line", answer); await page.keyboard.press("Enter"); },
     `${escape(prompt + answer)}\n${emojiLine}🥳 You got it!\n`, 0],
    ["one character changed loses", async (page) => { await page.type("#line", changed); await page.keyboard.press("Enter"); },
     `${escape(prompt + changed)}\n${emojiLine}🤯 Try again!\n`, 0],
    ["47 characters and the end of input are too few", async (page) => {
       await page.type("#line", answer.slice(0, 47));
       await ctrl(page, "d");
       await ctrl(page, "d");
     }, `${escape(prompt + answer.slice(0, 47))}Error: unexpected end of input: failed to fill whole buffer\n`, 1],
    ["Ctrl-Z on its own ends the input", async (page) => ctrl(page, "z"),
     `${escape(prompt)}Error: unexpected end of input: failed to fill whole buffer\n`, 1],
    ["a line ending in half a surrogate pair is invalid", async (page) => {
       await page.$eval("#line", (line) => { line.value = "flag{\uD83D"; });
       await page.keyboard.press("Enter");
     }, `${escape(prompt)}flag\\{.\nError: invalid data: console input is not valid UTF-16\n`, 1],
  ];
  for (const [name, type, pattern, code] of runs) {
    test(name, async () => {
      const { page, requests } = await open(session.browser);
      // The prompt is there with nothing typed: the program waits for input,
      // in a worker, so that the page stays responsive while it works.
      await waitForOutput(page, prompt);
      assert.equal(page.workers().length, 1);
      await type(page);
      assertEnded(await ending(page), pattern, code);
      assert.deepEqual(requests, []);
      await page.close();
    });
  }

  test("what is typed before the prompt waits for it", async () => {
    const { page, requests } = await open(session.browser);
    await page.type("#line", answer);
    await page.keyboard.press("Enter");
    assertEnded(await ending(page), `${escape(answer)}\n${escape(prompt)}${emojiLine}🥳 You got it!\n|${escape(prompt + answer)}\n${emojiLine}🥳 You got it!\n`, 0);
    assert.deepEqual(requests, []);
  });
});

describe("without Promise Integration", () => {
  let session;
  let copy;
  before(async () => {
    session = await launch();
    // Neither browser can be started without it: a copy of the page whose worker
    // first removes it stands for a browser that lacks it, with the hash of
    // the script so changed in its policy.
    const html = readFileSync(process.env.FLAGCHECK_PAGE, "utf8");
    const worker = "new Blob([";
    assert.equal(html.split(worker).length, 2);
    const changed = html.replace(worker, `${worker}"delete WebAssembly.Suspending; delete WebAssembly.promising;",`);
    const hash = (page) => createHash("sha256")
      .update(page.slice(page.lastIndexOf("<script>") + "<script>".length, page.lastIndexOf("</script>")))
      .digest("base64");
    copy = mkdtempSync(join(tmpdir(), "flagcheck-page-"));
    writeFileSync(join(copy, "flagcheck.html"), changed.replace(hash(html), hash(changed)));
  });
  after(async () => {
    await session.close();
    rmSync(copy, { recursive: true, force: true });
  });

  test("the page says so, and the program runs on the whole input once it is typed", async () => {
    const url = pathToFileURL(join(copy, "flagcheck.html")).href;
    const { page, requests } = await open(session.browser, url);
    await page.waitForFunction(() => document.getElementById("note").textContent.includes("cannot pause"),
                               { timeout: deadline });
    await page.type("#line", answer.slice(0, 40));
    await page.keyboard.press("Enter");
    // Run on the first line alone, the program would end in the error line.
    await page.type("#line", answer.slice(40));
    await page.keyboard.press("Enter");
    assertEnded(await ending(page), `${escape(answer.slice(0, 40))}\n${escape(answer.slice(40))}\n${escape(prompt)}${emojiLine}🤯 Try again!\n`, 0);
    assert.deepEqual(requests, []);
  });
});
