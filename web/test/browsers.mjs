// How the page's tests and its load benchmark (bench/page_load.mjs) start
// the browsers that they drive: headless Chromium and Firefox ESR through
// puppeteer, and WebKitGTK's MiniBrowser through WebKitWebDriver (under an X
// server, such as xvfb-run's), each where the environment names it or
// Debian installs it; and, for the tests, one browser that the tests of a
// describe block share.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before } from "node:test";
import puppeteer from "puppeteer-core";

// Each browser's program, and WebKit's WebDriver, which starts MiniBrowser.
export const programs = {
  chromium: process.env.CHROMIUM ?? "/usr/bin/chromium",
  firefox: process.env.FIREFOX ?? "/usr/bin/firefox-esr",
  webkit: process.env.MINIBROWSER ?? "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
  webDriver: process.env.WEBKIT_WEBDRIVER ?? "WebKitWebDriver",
};

const asItIs = (path) => path;

// Firefox when name is "firefox", else Chromium, through puppeteer, in a
// profile of its own that close() removes. This machine's closed network
// refuses Chromium's own connections, which the background-networking flags
// keep it from making; puppeteer's own preferences for Firefox do the same
// there. executable gives the program to run in the browser's stead, such
// as a wrapper that pins it to one core.
export async function startPuppeteer(name, { executable = asItIs } = {}) {
  const profile = mkdtempSync(join(tmpdir(), "flagcheck-browser-"));
  const removeProfile = () => rmSync(profile, { recursive: true, force: true });
  let browser;
  try {
    browser = await puppeteer.launch(name === "firefox"
      ? { browser: "firefox", executablePath: executable(programs.firefox), headless: true, userDataDir: profile }
      : { executablePath: executable(programs.chromium), headless: true, pipe: true, userDataDir: profile,
          args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync"] });
  } catch (error) {
    removeProfile();
    throw error;
  }
  return {
    browser,
    async close() {
      await browser.close();
      removeProfile();
    },
  };
}

// WebKitWebDriver on a free port of the loopback, and a session of
// MiniBrowser with these capabilities besides the browser's own. session()
// sends a command of that session, by its path after /session/ID; close()
// ends the session and the driver. executable as for startPuppeteer, for
// the driver, whose browser inherits what a wrapper sets.
export async function startWebKit({ capabilities = {}, executable = asItIs } = {}) {
  const port = await new Promise((resolve) => {
    const probe = createServer().listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
  const driver = spawn(executable(programs.webDriver), [`--port=${port}`], { stdio: "ignore" });
  const call = async (method, path, body) => {
    const response = await fetch(`http://127.0.0.1:${port}${path}`, {
      method, headers: { "content-type": "application/json" }, body: body && JSON.stringify(body) });
    const { value } = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${method} ${path}: ${value.error}: ${value.message}`);
    return value;
  };
  for (let tries = 0; ; ++tries) {
    try {
      await call("GET", "/status");
      break;
    } catch (error) {
      if (tries === 100) throw error;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  const { sessionId } = await call("POST", "/session", { capabilities: { alwaysMatch: {
    ...capabilities,
    "webkitgtk:browserOptions": { binary: programs.webkit, args: ["--automation"] } } } });
  return {
    session: (method, path, body) => call(method, `/session/${sessionId}${path}`, body),
    async close() {
      await call("DELETE", `/session/${sessionId}`);
      driver.kill();
    },
  };
}

// For the tests of the describe block that calls it: shared.session, from
// launch(), started before them and closed after them, and shared.copies, a
// folder for the copies of the page that they make, removed after them.
export function browserForTests(launch) {
  const shared = {};
  before(async () => {
    shared.session = await launch();
    shared.copies = mkdtempSync(join(tmpdir(), "flagcheck-page-"));
  });
  after(async () => {
    await shared.session.close();
    rmSync(shared.copies, { recursive: true, force: true });
  });
  return shared;
}
