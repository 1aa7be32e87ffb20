// The terminal that flagcheck runs in: what the program writes shows as it
// comes, and what the player types goes to the program a line at a time, as
// a terminal's console sends it. The program itself runs in a worker
// (worker.js), made from this page's own text, so nothing is fetched.

import { CTRL_Z } from "./console_input.js";
import { programBytes } from "./program.js";

const terminal = document.getElementById("terminal");
const output = document.getElementById("output");
const line = document.getElementById("line");
const status = document.getElementById("status");
const ctrlD = document.getElementById("ctrl-d");

// flagcheck writes UTF-8, cut anywhere; characters are completed across writes.
const decoders = { 1: new TextDecoder(), 2: new TextDecoder() };

// All that the program has written to standard output: once it has ended,
// its last line is the verdict, if it gave one.
let written = "";

// Shows text in the terminal, in parent; returns the element that holds it.
function show(text, className, parent = output) {
  if (text === "") return null;
  const span = document.createElement("span");
  if (className) span.className = className;
  span.textContent = text;
  parent.append(span);
  line.scrollIntoView({ block: "nearest" });
  return span;
}

// A line of nothing but emoji, the encoded answer, is one image to a screen
// reader, named by its count, so that the verdict is not heard only after 88
// emoji names. The text after the last line end sits before the cursor, as
// a prompt does, and names the input line.
const emojiOnly = /^\p{Extended_Pictographic}+\n$/u;

function showStandardOutput(text) {
  written += text;
  for (const piece of text.match(/[^\n]*\n|[^\n]+/g) ?? []) {
    if (emojiOnly.test(piece)) {
      const image = document.createElement("span");
      image.setAttribute("role", "img");
      image.setAttribute("aria-label", `a line of ${[...piece].length - 1} emoji`);
      output.append(image);
      show(piece, "", image).setAttribute("aria-hidden", "true");
    } else if (piece.endsWith("\n")) {
      show(piece);
    } else {
      document.getElementById("prompt")?.removeAttribute("id");
      show(piece).id = "prompt";
    }
  }
}

// The status line once the program has ended, in words: the program's own
// lines stay above it as they were written.
function endedWith(code) {
  if (code === 0 && written.endsWith(VERDICT_LINES.right)) {
    return "[The answer is right. flagcheck has ended; reload the page to run it again]";
  }
  if (code === 0 && written.endsWith(VERDICT_LINES.wrong)) {
    return "[The answer is wrong. flagcheck has ended; reload the page to try again]";
  }
  return "[flagcheck ended with an error and gave no verdict; reload the page to try again]";
}

// Focus goes to the status line, which a screen reader then reads.
function end(message) {
  line.remove();
  ctrlD.disabled = true;
  status.textContent = message;
  status.focus();
}

// The program has failed to run: why, in the browser's words.
function stopped(reason) {
  show(`flagcheck stopped: ${reason}\n`, "stderr");
  end("[flagcheck stopped]");
}

// A worker that the browser, or a site's security policy, does not let
// start: WebKit refuses it at once, Chromium and Firefox later, with an error
// event whose message is empty.
function cannotStart(reason) {
  show(`flagcheck could not start: ${reason ||
    "the browser, or the security policy of the site that serves this page, did not let the page start its worker"}\n`,
       "stderr");
  end("[flagcheck stopped]");
}

function startWorker() {
  try {
    return new Worker(URL.createObjectURL(new Blob([WORKER_SOURCE], { type: "text/javascript" })));
  } catch {
    cannotStart();
    return null;
  }
}

const worker = startWorker();
if (worker) {
  worker.onmessage = ({ data }) => {
    switch (data.type) {
      case "output": {
        const text = decoders[data.fd].decode(data.bytes, { stream: true });
        if (data.fd === 2) show(text, "stderr");
        else showStandardOutput(text);
        break;
      }
      case "exit":
        end(endedWith(data.code));
        break;
      case "crash":
        stopped(data.message);
        break;
    }
  };
  // An error in the worker's own script has a message.
  worker.onerror = (event) => cannotStart(event.message);
  programBytes(document.getElementById("program").textContent).then(
    (program) => worker.postMessage({ type: "start", program }, [program.buffer]),
    (error) => stopped(String(error)));
  line.focus();
}

// One console read: text and its line end, or text ended by Ctrl-Z, which
// shows nothing.
function send(text, ending) {
  show(ending === "\n" ? text + "\n" : text);
  worker.postMessage({ type: "input", units: text + ending });
}

// Sends the whole line, wherever the caret is in it, as a console does.
function sendLine(ending) {
  send(line.textContent, ending);
  line.textContent = "";
}

// Ctrl and the key for which the layout gives "d" or "z", as a terminal
// takes Ctrl-D and a Windows console Ctrl-Z: on Dvorak, AZERTY or with Caps
// Lock alike; where the layout gives no Latin letter (Cyrillic, Greek), the
// key in the place of D or Z. Ctrl and another Latin letter is the browser's.
function endsInput(event) {
  if (!event.ctrlKey || event.altKey) return false;
  const letter = /^[a-z]$/i.test(event.key) ? event.key.toLowerCase() : { KeyD: "d", KeyZ: "z" }[event.code];
  return letter === "d" || letter === "z";
}

// Enter sends the line and its line end. Ctrl-D or Ctrl-Z sends what is
// typed without a line end, and on its own ends the input. An Enter that
// confirms an input method's composition is the method's.
line.addEventListener("keydown", (event) => {
  if (event.isComposing || event.keyCode === 229) return;
  if (endsInput(event)) {
    event.preventDefault();
    sendLine(CTRL_Z);
  } else if (event.key === "Enter") {
    event.preventDefault();
    sendLine("\n");
  }
});

// The line's text before and after the selection.
function aroundSelection() {
  const selection = window.getSelection();
  if (selection.rangeCount === 0 || !line.contains(selection.anchorNode)) {
    return { before: line.textContent, after: "" };
  }
  const selected = selection.getRangeAt(0);
  const before = document.createRange();
  before.selectNodeContents(line);
  before.setEnd(selected.startContainer, selected.startOffset);
  const after = document.createRange();
  after.selectNodeContents(line);
  after.setStart(selected.endContainer, selected.endOffset);
  return { before: before.toString(), after: after.toString() };
}

// Puts the caret between before and after, which make the line.
function setLine(before, after) {
  line.textContent = before + after;
  const caret = document.createRange();
  caret.setStart(line.firstChild ?? line, line.firstChild ? before.length : 0);
  window.getSelection().removeAllRanges();
  window.getSelection().addRange(caret);
}

// Text with line ends, typed where the caret is: each line end sends the
// line before it, as Enter would, and what follows the last stays on the line.
function typeLines(text) {
  const [first, ...rest] = text.split(/\r\n|\r|\n/);
  const { before, after } = aroundSelection();
  send(before + first + after, "\n");
  for (const line of rest.slice(0, -1)) send(line, "\n");
  setLine(rest.at(-1), "");
}

// Every line end that would reach the line sends it instead: a paste's, a
// phone keyboard's Enter, which comes as a line break with no Enter key, and
// one in text that a keyboard's suggestion, dictation or autofill puts in.
line.addEventListener("beforeinput", (event) => {
  const text = /^insert(LineBreak|Paragraph)$/.test(event.inputType)
    ? "\n" : event.data ?? event.dataTransfer?.getData("text/plain") ?? "";
  if (!/[\r\n]/.test(text)) return;
  event.preventDefault();
  typeLines(text);
});

// What a phone's keyboard lacks: Ctrl-D, as the keys give it, with the
// keyboard kept up for the line.
ctrlD.addEventListener("click", () => {
  sendLine(CTRL_Z);
  line.focus();
});

terminal.addEventListener("click", () => {
  if (!window.getSelection().toString()) line.focus();
});
