// flagcheck.html in a headless browser, opened from disk as a player opens
// it: the prompt shows before anything is typed, the answer wins, anything
// else loses or ends in the error line, keys mean what their letters say on
// any layout, a paste is typed, the status line says how the run ended,
// nothing is ever fetched, and a browser without the page's native decoders
// runs it all the same.
//
//   FLAGCHECK_PAGE=build/wasm/flagcheck.html FLAGCHECK_ANSWER=tests/data/answer.txt \
//   FLAGCHECK_PROGRAM=build/wasm/flagcheck.wasm FLAGCHECK_DRIVER_TEXTS=build/wasm/driver_texts.json \
//   node --test page_test.mjs
//
// Without FLAGCHECK_DRIVER_TEXTS, the build's dump of the driver's texts, they
// are made from the tree's sources (../driver_texts.mjs).
//
// In Chromium by default; FLAGCHECK_BROWSER=firefox runs the same cases in
// Firefox ESR, FLAGCHECK_BROWSER=webkit in WebKitGTK's MiniBrowser through
// WebKitWebDriver (under an X server, such as xvfb-run's). FLAGCHECK_PROGRAM
// is the program as a WASI runtime runs it, for what piped input gives.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { describe, test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";
import { KnownDevices } from "puppeteer-core";
import { driverTexts } from "../driver_texts.mjs";
import { browserForTests, startPuppeteer, startWebKit } from "./browsers.mjs";

const pageUrl = pathToFileURL(process.env.FLAGCHECK_PAGE).href;
const { failureLine, prompt, successLine } = driverTexts(process.env.FLAGCHECK_DRIVER_TEXTS);
// As typed: an answer of 47 characters and LF is typed as those and Enter.
const answer = readFileSync(process.env.FLAGCHECK_ANSWER, "latin1").slice(0, 48).replace(/\n$/, "");
const emojiLine = "[\u{1F600}-\u{1F63F}]{88}\n";
const deadline = 60_000;

const browserName = process.env.FLAGCHECK_BROWSER ?? "chromium";

// What the program writes for this input piped to it, without the prompt.
function piped(input) {
  const runner = fileURLToPath(new URL("../../tools/wasi.mjs", import.meta.url));
  const result = execFileSync(process.execPath, ["--no-warnings", runner, process.env.FLAGCHECK_PROGRAM], { input, encoding: "utf8" });
  assert.ok(result.startsWith(prompt));
  return result.slice(prompt.length);
}

// Chromium and Firefox through puppeteer: each page opened with every request
// failed and counted, but the page's own load and the worker it makes from
// its own text (a blob: URL, which never leaves the browser).
async function launchPuppeteer() {
  const { browser, close } = await startPuppeteer(browserName);
  return {
    browser,
    async open(url = pageUrl, prepare = async () => {}) {
      const page = await browser.newPage();
      await prepare(page);
      const requests = [];
      await page.setRequestInterception(true);
      page.on("request", (request) => {
        if ((request.url() === url && request.isNavigationRequest()) || request.url().startsWith("blob:null/")) {
          return request.continue();
        }
        requests.push(request.url());
        return request.abort();
      });
      await page.goto(url);
      return {
        page,
        requests: () => requests,
        workers: () => page.workers().length,
        evaluate: (fn, ...args) => page.evaluate(fn, ...args),
        waitFor: (fn, ...args) => page.waitForFunction(fn, { timeout: deadline }, ...args),
        type: (text) => page.type("#line", text),
        enter: () => page.keyboard.press("Enter"),
        click: (selector) => page.click(selector),
        // Chromium's own events, as a phone's keyboard gives them: a key
        // with no code (229) that breaks the line, and text put in at once.
        // Firefox has no such way in, and is given the events that follow.
        ...(browserName === "chromium" && {
          async lineBreak(inputType) {
            const client = await page.createCDPSession();
            await client.send("Input.dispatchKeyEvent", { type: "rawKeyDown", windowsVirtualKeyCode: 229,
                                                          key: "Unidentified", commands: [inputType] });
            await client.send("Input.dispatchKeyEvent", { type: "keyUp", windowsVirtualKeyCode: 229,
                                                          key: "Unidentified" });
          },
          insertText: async (text) => (await page.createCDPSession()).send("Input.insertText", { text }),
        }),
        async ctrl(key) {
          await page.keyboard.down("Control");
          await page.keyboard.press(key);
          await page.keyboard.up("Control");
        },
        close: () => page.close(),
      };
    },
    close,
  };
}

// WebKit through WebDriver, which cannot fail requests: the browser is given
// a proxy that refuses and counts whatever would leave it instead.
async function launchWebKit() {
  const proxied = [];
  const proxy = createServer((request, response) => {
    proxied.push(request.url);
    response.writeHead(403).end();
  });
  proxy.on("connect", (request, socket) => {
    proxied.push(request.url);
    socket.end("HTTP/1.1 403 Forbidden\r\n\r\n");
  });
  await new Promise((resolve) => proxy.listen(0, "127.0.0.1", resolve));
  const proxyAddress = `127.0.0.1:${proxy.address().port}`;
  const { session, close: closeDriver } = await startWebKit({ capabilities: {
    proxy: { proxyType: "manual", httpProxy: proxyAddress, sslProxy: proxyAddress } } });
  const keys = (...actions) => session("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  const evaluate = (fn, ...args) => session("POST", "/execute/sync", { script: `return (${fn})(...arguments)`, args });
  return {
    async open(url = pageUrl) {
      proxied.length = 0;
      await session("POST", "/url", { url });
      return {
        requests: () => proxied,
        evaluate,
        async waitFor(fn, ...args) {
          for (const start = Date.now(); !(await evaluate(fn, ...args)); ) {
            if (Date.now() - start > deadline) throw new Error(`timed out waiting for ${fn}`);
            await new Promise((resolve) => setTimeout(resolve, 50));
          }
        },
        async type(text) {
          const element = await session("POST", "/element", { using: "css selector", value: "#line" });
          await session("POST", `/element/${Object.values(element)[0]}/value`, { text });
        },
        enter: () => keys({ type: "keyDown", value: "\uE007" }, { type: "keyUp", value: "\uE007" }),
        async click(selector) {
          const element = await session("POST", "/element", { using: "css selector", value: selector });
          await session("POST", `/element/${Object.values(element)[0]}/click`, {});
        },
        ctrl: (key) => keys({ type: "keyDown", value: "\uE009" }, { type: "keyDown", value: key },
                            { type: "keyUp", value: key }, { type: "keyUp", value: "\uE009" }),
        close: async () => {},
      };
    },
    async close() {
      await closeDriver();
      proxy.close();
    },
  };
}

const launch = browserName === "webkit" ? launchWebKit : launchPuppeteer;

const outputOf = (page) => page.evaluate(() => document.getElementById("output").textContent);

// Waits until the program has ended; returns what the terminal shows.
async function ending(page) {
  await page.waitFor(() => document.getElementById("status").textContent !== "");
  return { output: await outputOf(page),
           status: await page.evaluate(() => document.getElementById("status").textContent) };
}

// Waits until the terminal shows this text, or the program has ended.
async function waitForOutput(page, text) {
  await page.waitFor((text) => document.getElementById("output").textContent === text ||
                               document.getElementById("status").textContent !== "", text);
  assert.equal(await outputOf(page), text);
}

// A key event as a browser sends it, whatever puppeteer or WebDriver can type.
const keydown = (page, init) => page.evaluate((init) => {
  const { keyCode, ...rest } = init;
  const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...rest });
  if (keyCode !== undefined) Object.defineProperty(event, "keyCode", { value: keyCode });
  document.getElementById("line").dispatchEvent(event);
}, init);

// Input as the browser delivers it where the page cannot make it happen:
// a keyboard's line break after a key with no code (229), as an Android
// keyboard's Enter comes, and text put in at once, as a suggestion,
// dictation or autofill gives it.
const beforeInput = (page, init) => page.evaluate((init) => {
  document.getElementById("line").dispatchEvent(new InputEvent("beforeinput",
                                                               { bubbles: true, cancelable: true, ...init }));
}, init);
async function lineBreak(page, inputType) {
  if (page.lineBreak) return page.lineBreak(inputType);
  await keydown(page, { key: "Unidentified", keyCode: 229 });
  await beforeInput(page, { inputType });
}
const insertText = (page, text) =>
  page.insertText?.(text) ?? beforeInput(page, { inputType: "insertText", data: text });

// A paste with the keys, of text that the page puts on the clipboard as it
// is, line ends and all, with the caret where it is.
async function paste(page, text) {
  await page.evaluate((text) => document.addEventListener("copy", (event) => {
    event.clipboardData.setData("text/plain", text);
    event.preventDefault();
  }, { once: true }), text);
  await page.ctrl("c");
  await page.ctrl("v");
}

// Puts the caret after the first `offset` characters of the typed line.
const caretAt = (page, offset) => page.evaluate((offset) => {
  const caret = document.createRange();
  caret.setStart(document.getElementById("line").firstChild, offset);
  window.getSelection().removeAllRanges();
  window.getSelection().addRange(caret);
}, offset);

// The status line for each way a run ends.
const statuses = {
  right: "[The answer is right. flagcheck has ended; reload the page to run it again]",
  wrong: "[The answer is wrong. flagcheck has ended; reload the page to try again]",
  error: "[flagcheck ended with an error and gave no verdict; reload the page to try again]",
};

// The output as the program wrote it, the status line in words, and focus
// on the status line, where a screen reader reads it.
async function assertEnded(page, { output, status }, pattern, outcome) {
  assert.match(output, new RegExp(`^${pattern}$`, "u"));
  assert.equal(status, statuses[outcome]);
  assert.equal(await page.evaluate(() => document.activeElement.id), "status");
}

const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const changed = answer.slice(0, 20) + (answer[20] === "x" ? "y" : "x") + answer.slice(21);
const endOfInput = "Error: unexpected end of input: failed to fill whole buffer\n";

describe(`in ${browserName}, as at a terminal`, () => {
  const shared = browserForTests(launch);

  // Each run: what is typed, then the pattern of the whole output and how it ended.
  const runs = [
    ["the answer and Enter win", async (page) => { await page.type(answer); await page.enter(); },
     () => `${escape(prompt + answer)}\n${emojiLine}${escape(successLine)}`, "right"],
    ["one character changed loses", async (page) => { await page.type(changed); await page.enter(); },
     () => `${escape(prompt + changed)}\n${emojiLine}${escape(failureLine)}`, "wrong"],
    // The line end is the 48th byte, a line feed as in a pipe: the same
    // emoji as the piped program's. (Not the answer's first 47: an answer
    // of 47 characters and LF is typed just so.)
    ["47 characters and Enter give the line of those and a line feed", async (page) => {
       await page.type(changed.slice(0, 47));
       await page.enter();
     }, () => escape(prompt + changed.slice(0, 47) + "\n" + piped(changed.slice(0, 47) + "\n")), "wrong"],
    ["47 characters and the end of input are too few", async (page) => {
       await page.type(answer.slice(0, 47));
       await page.ctrl("d");
       await page.ctrl("d");
     }, () => `${escape(prompt + answer.slice(0, 47))}${endOfInput}`, "error"],
    // What a phone's keyboard lacks, with the same rules.
    ["47 characters and the Ctrl-D key twice are too few", async (page) => {
       await page.type(answer.slice(0, 47));
       await page.click("#ctrl-d");
       await page.click("#ctrl-d");
     }, () => `${escape(prompt + answer.slice(0, 47))}${endOfInput}`, "error"],
    ["Ctrl-Z on its own ends the input", (page) => page.ctrl("z"), () => `${escape(prompt)}${endOfInput}`, "error"],
    ["a line ending in half a surrogate pair is invalid", async (page) => {
       await page.evaluate(() => { document.getElementById("line").textContent = "flag{\uD83D"; });
       await page.enter();
     }, () => `${escape(prompt)}flag\\{.\nError: invalid data: console input is not valid UTF-16\n`, "error"],
    // Keys by the letter that the layout gives, or where it gives no Latin
    // letter, by their place.
    ...[["Ctrl-D on a Cyrillic layout", { key: "в", code: "KeyD" }],
        ["Ctrl-Z on a Greek layout", { key: "ζ", code: "KeyZ" }],
        ["Ctrl-D with Caps Lock", { key: "D", code: "KeyD" }],
        ["Ctrl-D on Dvorak", { key: "d", code: "KeyH" }],
        ["Ctrl-Z on AZERTY", { key: "z", code: "KeyW" }]].map(([name, key]) => [
      `${name} ends the input`, (page) => keydown(page, { ...key, ctrlKey: true }),
      () => `${escape(prompt)}${endOfInput}`, "error"]),
    ["Ctrl and another letter in the place of D or Z ends nothing", async (page) => {
       await keydown(page, { key: "e", code: "KeyD", ctrlKey: true }); // Dvorak
       await keydown(page, { key: "w", code: "KeyZ", ctrlKey: true }); // AZERTY
       await page.type(answer);
       await page.enter();
     }, () => `${escape(prompt + answer)}\n${emojiLine}${escape(successLine)}`, "right"],
    // A paste is typed: each line end sends the line before it, CR LF being
    // one, and what follows the last stays on the line.
    ["a pasted answer and its line end win", (page) => paste(page, `${answer}\n`),
     () => `${escape(prompt + answer)}\n${emojiLine}${escape(successLine)}`, "right"],
    ["pasted lines are sent one by one, what follows the last stays typed", async (page) => {
       await paste(page, `ab\r\ncd\n${answer.slice(0, 20)}`);
       await page.type(answer.slice(20));
       await page.enter();
     }, () => escape(prompt + "ab\ncd\n" + answer + "\n" + piped(`ab\ncd\n${answer}\n`)), "wrong"],
    ["a paste goes in at the caret, and its line end sends all the line", async (page) => {
       await page.type(answer.slice(0, 10) + answer.slice(20));
       await caretAt(page, 10);
       await paste(page, `${answer.slice(10, 20)}\n`);
     }, () => `${escape(prompt + answer)}\n${emojiLine}${escape(successLine)}`, "right"],
    // A line end that comes as input rather than as an Enter key sends the
    // line as Enter does, and is not kept in it.
    ...["insertLineBreak", "insertParagraph"].map((inputType) => [
      `an Android keyboard's Enter (${inputType} after a key with no code) sends the line`, async (page) => {
        await page.type(answer);
        await lineBreak(page, inputType);
      }, () => `${escape(prompt + answer)}\n${emojiLine}${escape(successLine)}`, "right"]),
    ["text put in at once with a line end sends the line, as a paste does",
     (page) => insertText(page, `${answer}\n`), () => `${escape(prompt + answer)}\n${emojiLine}${escape(successLine)}`,
     "right"],
    // An Enter that only confirms an input method's composition sends nothing:
    // were the first half sent, the answer would be broken by a line end.
    ["an Enter that ends a composition is not a line end", async (page) => {
       await page.type(answer.slice(0, 24));
       await keydown(page, { key: "Enter", code: "Enter", isComposing: true });
       await keydown(page, { key: "Enter", code: "Enter", keyCode: 229 }); // as Safari sends it
       await page.type(answer.slice(24));
       await page.enter();
     }, () => `${escape(prompt + answer)}\n${emojiLine}${escape(successLine)}`, "right"],
  ];
  for (const [name, type, pattern, outcome] of runs) {
    test(name, async () => {
      const page = await shared.session.open();
      // The prompt is there with nothing typed: the program waits for input,
      // in a worker, so that the page stays responsive while it works.
      await waitForOutput(page, prompt);
      if (page.workers) assert.equal(page.workers(), 1); // not to be seen through WebDriver
      await type(page);
      await assertEnded(page, await ending(page), pattern(), outcome);
      assert.deepEqual(page.requests(), []);
      await page.close();
    });
  }

  test("what is typed before the prompt waits for it", async () => {
    const page = await shared.session.open();
    await page.type(answer);
    await page.enter();
    await assertEnded(page, await ending(page), `${escape(answer)}\n${escape(prompt)}${emojiLine}${escape(successLine)}|` +
                                                `${escape(prompt + answer)}\n${emojiLine}${escape(successLine)}`, "right");
    assert.deepEqual(page.requests(), []);
    await page.close();
  });

  test("the input line shows where focus is, empty or not", async () => {
    const page = await shared.session.open();
    await waitForOutput(page, prompt);
    assert.deepEqual(await page.evaluate(() => {
      const line = document.getElementById("line");
      const style = getComputedStyle(line);
      return { focused: document.activeElement === line,
               outlined: style.outlineStyle !== "none" && parseFloat(style.outlineWidth) > 0,
               wide: line.getBoundingClientRect().width > 0 };
    }), { focused: true, outlined: true, wide: true });
    await page.close();
  });

  // Ended with the Ctrl-D key, as on a phone: focus that the status line
  // takes after a tap shows too, and the key, which does nothing any more,
  // looks it.
  test("at the end the status line shows its focus and the Ctrl-D key looks disabled", async () => {
    const page = await shared.session.open();
    await waitForOutput(page, prompt);
    const look = () => page.evaluate(() => {
      const style = getComputedStyle(document.getElementById("ctrl-d"));
      return [style.color, style.backgroundColor, style.borderColor].join();
    });
    const enabled = await look();
    await page.click("#ctrl-d");
    await assertEnded(page, await ending(page), `${escape(prompt)}${endOfInput}`, "error");
    assert.deepEqual(await page.evaluate(() => {
      const style = getComputedStyle(document.getElementById("status"));
      return { outlined: style.outlineStyle !== "none" && parseFloat(style.outlineWidth) > 0,
               disabled: document.getElementById("ctrl-d").disabled };
    }), { outlined: true, disabled: true });
    assert.notEqual(await look(), enabled);
    await page.close();
  });
});

// A copy of the page in dir, as an older browser runs it: a script of its
// own, allowed by its hash, deletes the named globals from the page and,
// put before the worker's source, from the worker, and marks the page once
// it has done so in the worker too.
function withoutGlobals(dir, names) {
  const page = readFileSync(process.env.FLAGCHECK_PAGE, "utf8");
  const hide = `() => { ${names.map((name) => `delete ${name};`).join(" ")} }`;
  const script = `{
    (${hide})();
    const PageBlob = Blob;
    window.Blob = class extends PageBlob {
      constructor(parts, options) {
        if (options?.type !== "text/javascript") return super(parts, options);
        super([${JSON.stringify(`(${hide})();\n`)}, ...parts], options);
        document.documentElement.dataset.hiddenInWorker = "yes";
      }
    };
  }`;
  const hash = createHash("sha256").update(script).digest("base64");
  const copy = page.replace("script-src ", `script-src 'sha256-${hash}' `).replace("<body>", `<body><script>${script}</script>`);
  assert.notEqual(copy, page);
  const file = join(dir, `without-${names.join("-")}.html`);
  writeFileSync(file, copy);
  return pathToFileURL(file).href;
}

// Browsers before DecompressionStream (Safari before 16.4, Firefox before
// 113) had no Uint8Array.fromBase64 either, which most browsers lacked
// until 2025.
describe(`in ${browserName}, as an older browser`, () => {
  const shared = browserForTests(launch);

  for (const names of [["Uint8Array.fromBase64"], ["self.DecompressionStream", "Uint8Array.fromBase64"]]) {
    test(`without ${names.join(" and ")}, the answer wins and one character changed loses`, async () => {
      const url = withoutGlobals(shared.copies, names);
      for (const [typed, verdict, outcome] of [[answer, successLine, "right"], [changed, failureLine, "wrong"]]) {
        const page = await shared.session.open(url);
        await waitForOutput(page, prompt);
        assert.deepEqual(await page.evaluate((names) => ({
          gone: names.filter((name) => name.split(".").reduce((object, key) => object[key], self) === undefined),
          inWorker: document.documentElement.dataset.hiddenInWorker,
        }), names), { gone: names, inWorker: "yes" });
        await page.type(typed);
        await page.enter();
        await assertEnded(page, await ending(page), `${escape(prompt + typed)}\n${emojiLine}${escape(verdict)}`, outcome);
        assert.deepEqual(page.requests(), []);
        await page.close();
      }
    });
  }
});

describe("in Chromium only", { skip: browserName !== "chromium" }, () => {
  const shared = browserForTests(launch);

  // What a screen reader is given: the output as a polite live region that
  // holds the prompt, the input line named by the prompt, and the emoji line
  // as one image named by its count, with no emoji of it read out.
  test("the output is a live region, the prompt names the input, the emoji line is one image", async () => {
    const page = await shared.session.open();
    await waitForOutput(page, prompt);
    const client = await page.page.createCDPSession();
    const tree = async () => (await client.send("Accessibility.getFullAXTree")).nodes;
    let nodes = await tree();
    const byId = new Map(nodes.map((node) => [node.nodeId, node]));
    const property = (node, name) => node.properties?.find((p) => p.name === name)?.value.value;
    const log = nodes.find((node) => node.role?.value === "log");
    assert.ok(log, "no log in the tree");
    assert.equal(property(log, "live"), "polite");
    assert.equal(log.name?.value, "flagcheck's output");
    const text = nodes.find((node) => node.role?.value === "StaticText" && node.name?.value === prompt);
    assert.ok(text, "the prompt is not in the tree");
    let ancestor = text;
    while (ancestor && ancestor !== log) ancestor = byId.get(ancestor.parentId);
    assert.equal(ancestor, log, "the prompt is outside the live region");
    // One line, which Enter sends, described by the footer's keys.
    const line = nodes.find((node) => node.role?.value === "textbox");
    assert.equal(line?.name?.value, prompt);
    assert.equal(property(line, "multiline"), false);
    assert.equal(line.description?.value, await page.evaluate(() => document.querySelector("footer").textContent));

    await page.type(answer);
    await page.enter();
    await ending(page);
    nodes = await tree();
    const images = nodes.filter((node) => node.role?.value === "image");
    assert.deepEqual(images.map((node) => node.name?.value), ["a line of 88 emoji"]);
    const spoken = nodes.filter((node) => node.role?.value === "StaticText" && !node.ignored)
                        .map((node) => node.name?.value);
    assert.ok(spoken.every((name) => !/[\u{1F600}-\u{1F63F}]/u.test(name)), spoken.join("|"));
    assert.ok(spoken.includes(successLine) || spoken.includes(successLine.trimEnd()), spoken.join("|"));
    await page.close();
  });

  test("on a phone's 390-pixel screen the page fits, the typed line wraps after the prompt, and Enter sends it",
       async () => {
    const phone = KnownDevices["iPhone 12"];
    assert.equal(phone.viewport.width, 390);
    const page = await shared.session.open(pageUrl, (page) => page.emulate(phone));
    // Neither the page nor the terminal, which scrolls on its own, is wider
    // than the screen: with the input line, and with the emoji.
    const overflow = () => page.evaluate(() => {
      const terminal = document.getElementById("terminal");
      return { page: document.documentElement.scrollWidth - window.innerWidth,
               terminal: terminal.scrollWidth - terminal.clientWidth };
    });
    await waitForOutput(page, prompt);
    assert.deepEqual(await overflow(), { page: 0, terminal: 0 });
    await page.type(answer);
    // As at a terminal: the typed line goes on from the prompt's line and
    // wraps at the screen's edge, so that all of it is in sight; the Ctrl-D
    // key is on the screen too, as big as a fingertip.
    assert.deepEqual(await page.evaluate(() => {
      const terminal = document.getElementById("terminal").getBoundingClientRect();
      const promptLine = [...document.getElementById("output").getClientRects()].at(-1);
      const typed = [...document.getElementById("line").getClientRects()];
      const key = document.getElementById("ctrl-d").getBoundingClientRect();
      return { afterThePrompt: typed[0].top < promptLine.bottom && typed[0].bottom > promptLine.top,
               wraps: typed.length > 1,
               inSight: typed.every((box) => box.left >= terminal.left && box.right <= terminal.right &&
                                             box.bottom <= window.innerHeight),
               keyInSight: key.width > 0 && key.right <= window.innerWidth && key.bottom <= window.innerHeight,
               keyToTap: key.width >= 44 && key.height >= 44 };
    }), { afterThePrompt: true, wraps: true, inSight: true, keyInSight: true, keyToTap: true });
    assert.deepEqual(await overflow(), { page: 0, terminal: 0 });
    await page.enter();
    await assertEnded(page, await ending(page), `${escape(prompt + answer)}\n${emojiLine}${escape(successLine)}`, "right");
    assert.deepEqual(await overflow(), { page: 0, terminal: 0 });
    // The status line, prose, wraps between words: only the program's
    // output and the typed line break anywhere, as a terminal's do.
    assert.deepEqual(await page.evaluate(() => {
      const text = document.getElementById("status").firstChild;
      const word = document.createRange();
      return [...text.data.matchAll(/\S+/g)].filter((match) => {
        word.setStart(text, match.index);
        word.setEnd(text, match.index + match[0].length);
        return word.getClientRects().length > 1;
      }).map((match) => match[0]);
    }), []);
    assert.deepEqual(page.requests(), []);
    await page.close();
  });
});
