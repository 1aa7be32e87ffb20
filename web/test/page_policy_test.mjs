// flagcheck.html's content security policy, and the page served by a web
// site, whose own headers the browser enforces on top of the page's policy:
// the page's policy lets no injected script run, the headers that README
// recommends to authors give the verdict, and those that break the page
// break it as README says.
//
//   FLAGCHECK_PAGE=build/wasm/flagcheck.html FLAGCHECK_ANSWER=tests/data/answer.txt \
//   FLAGCHECK_DRIVER_TEXTS=build/wasm/driver_texts.json node --test page_policy_test.mjs
//
// Without FLAGCHECK_DRIVER_TEXTS, the driver's texts are made from the tree's
// sources, as in page_test.mjs.
//
// In Chromium by default; FLAGCHECK_BROWSER=firefox runs the same cases in
// Firefox ESR.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { pathToFileURL } from "node:url";
import { gzipSync } from "node:zlib";
import { driverTexts } from "../driver_texts.mjs";
import { browserForTests, startPuppeteer } from "./browsers.mjs";

const html = readFileSync(process.env.FLAGCHECK_PAGE, "utf8");
const { prompt, successLine } = driverTexts(process.env.FLAGCHECK_DRIVER_TEXTS);
// As typed: an answer of 47 characters and LF is typed as those and Enter.
const answer = readFileSync(process.env.FLAGCHECK_ANSWER, "latin1").slice(0, 48).replace(/\n$/, "");
const deadline = 60_000;

const launch = () => startPuppeteer(process.env.FLAGCHECK_BROWSER ?? "chromium");

// Opens url, with every content security policy violation that the page
// meets kept in its window.violations as the directive and what it blocked.
async function open(browser, url) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    window.violations = [];
    document.addEventListener("securitypolicyviolation",
                              (event) => window.violations.push(`${event.effectiveDirective} ${event.blockedURI}`));
  });
  await page.goto(url);
  return page;
}

// The policy violations that the page met, but for the favicon that Firefox
// asks for on its own, which the page's policy refuses.
const violations = async (page) =>
  (await page.evaluate(() => window.violations)).filter((violation) => !violation.endsWith("/favicon.ico"));

const textOf = (page, id) => page.$eval(`#${id}`, (element) => element.textContent);

// Types the answer at the prompt; returns what the terminal shows once the
// program has ended.
async function play(page) {
  await page.waitForFunction((prompt) => document.getElementById("output").textContent === prompt,
                             { timeout: deadline }, prompt);
  await page.type("#line", answer);
  await page.keyboard.press("Enter");
  return ending(page);
}

async function ending(page) {
  await page.waitForFunction(() => document.getElementById("status").textContent !== "", { timeout: deadline });
  return { output: await textOf(page, "output"), status: await textOf(page, "status") };
}

function assertWon({ output, status }) {
  assert.ok(output.endsWith(successLine), output);
  assert.equal(status, "[The answer is right. flagcheck has ended; reload the page to run it again]");
}

// A directive of the page's own policy, without its name.
const policy = html.match(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/);
assert.ok(policy, "the page has no content security policy");
const ownDirective = (name) =>
  policy[1].split("; ").find((directive) => directive.startsWith(`${name} `)).slice(name.length + 1);

describe("the page's own policy", () => {
  const shared = browserForTests(launch);

  test("allows the page's own script and style by their hashes, and nothing else inline", () => {
    assert.doesNotMatch(policy[1], /unsafe-inline/);
    assert.match(ownDirective("script-src"), /^'sha256-[A-Za-z0-9+/]{43}=' 'wasm-unsafe-eval'$/);
    assert.match(ownDirective("style-src"), /^'sha256-[A-Za-z0-9+/]{43}='$/);
  });

  // A copy of the page with an element that runs an inline handler once it
  // is parsed and an inline script of its own, each leaving a mark on the
  // page where it runs; without the page's policy (the control) both run.
  const injected = (page) => page.replace("<body>", "<body>" +
    `<svg onload="document.documentElement.dataset.handler = 'ran'"></svg>` +
    `<script>document.documentElement.dataset.script = "ran"</script>`);
  const marks = (page) => page.evaluate(() => ({ ...document.documentElement.dataset }));

  for (const [name, withPolicy, expectedMarks, expectedViolations] of [
    ["blocks an injected handler and an inserted script, and the page still wins", true, {},
     ["script-src-attr inline", "script-src-elem inline"]],
    ["the same injection runs both without the policy", false, { handler: "ran", script: "ran" }, []],
  ]) {
    test(name, async () => {
      const file = join(shared.copies, withPolicy ? "injected.html" : "injected-without-policy.html");
      const copy = injected(html);
      writeFileSync(file, withPolicy ? copy : copy.replace(policy[0], ""));
      const page = await open(shared.session.browser, pathToFileURL(file).href);
      assertWon(await play(page));
      assert.deepEqual(await marks(page), expectedMarks);
      assert.deepEqual((await violations(page)).sort(), expectedViolations);
      await page.close();
    });
  }
});

describe("served by a web site", () => {
  const shared = browserForTests(launch);
  let server;
  let origin;
  // Each path is the page, gzipped, with the headers that README names.
  const siteHeaders = {
    "/recommended": { "Content-Security-Policy": "sandbox allow-scripts", "Cache-Control": "no-cache" },
    "/site-policy": {
      "Content-Security-Policy": `default-src 'self'; script-src 'self' ${ownDirective("script-src")}; ` +
                                 `style-src 'self' ${ownDirective("style-src")}; worker-src 'self' blob:`,
      "Cache-Control": "no-cache",
    },
    "/default-src-self": { "Content-Security-Policy": "default-src 'self'" },
    "/worker-src-self": { "Content-Security-Policy": "worker-src 'self'" },
    "/trusted-types": { "Content-Security-Policy": "require-trusted-types-for 'script'" },
    "/no-wasm-unsafe-eval": {
      "Content-Security-Policy": `script-src 'self' ${ownDirective("script-src").replace(" 'wasm-unsafe-eval'", "")}; ` +
                                 "worker-src blob:",
    },
  };
  before(async () => {
    const body = gzipSync(html);
    server = createServer((request, response) => {
      const headers = siteHeaders[request.url];
      if (!headers) return response.writeHead(404).end();
      response.writeHead(200, { "Content-Type": "text/html; charset=utf-8", "Content-Encoding": "gzip", ...headers })
              .end(body);
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    origin = `http://127.0.0.1:${server.address().port}`;
  });
  after(async () => {
    await new Promise((resolve) => server.close(resolve));
  });

  test("with the recommended headers, the page wins, kept away from the site's cookies", async () => {
    const page = await open(shared.session.browser, `${origin}/recommended`);
    assertWon(await play(page));
    assert.equal(await page.evaluate(() => { try { return document.cookie; } catch (error) { return error.name; } }),
                 "SecurityError");
    assert.deepEqual(await violations(page), []);
  });

  test("with a site policy that adds what the page needs, the page wins", async () => {
    const page = await open(shared.session.browser, `${origin}/site-policy`);
    assertWon(await play(page));
    assert.deepEqual(await violations(page), []);
  });

  test("default-src 'self' blocks the page's script and style: a blank page", async () => {
    const page = await open(shared.session.browser, `${origin}/default-src-self`);
    await page.waitForFunction(() => window.violations.filter((violation) => violation.endsWith(" inline")).length === 2,
                               { timeout: deadline });
    assert.deepEqual((await violations(page)).sort(), ["script-src-elem inline", "style-src-elem inline"]);
    assert.equal(await textOf(page, "output"), "");
    assert.equal(page.workers().length, 0);
  });

  test("worker-src 'self' keeps the worker from starting, and the page says so", async () => {
    const page = await open(shared.session.browser, `${origin}/worker-src-self`);
    assert.deepEqual(await ending(page), {
      output: "flagcheck could not start: the browser, or the security policy of the site that serves this page, " +
              "did not let the page start its worker\n",
      status: "[flagcheck stopped]",
    });
  });

  // Trusted Types refuse the worker at once, as WebKit refuses a worker
  // that worker-src forbids: the page must still say so.
  test("Trusted Types refuse the worker at once, and the page says so", async () => {
    const page = await open(shared.session.browser, `${origin}/trusted-types`);
    assert.deepEqual(await ending(page), {
      output: "flagcheck could not start: the browser, or the security policy of the site that serves this page, " +
              "did not let the page start its worker\n",
      status: "[flagcheck stopped]",
    });
  });

  test("a script-src without 'wasm-unsafe-eval' stops the program's compilation", async () => {
    const page = await open(shared.session.browser, `${origin}/no-wasm-unsafe-eval`);
    const { output, status } = await ending(page);
    assert.match(output, /^flagcheck stopped: CompileError: .*\n$/);
    assert.equal(status, "[flagcheck stopped]");
  });
});
