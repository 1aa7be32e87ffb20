// The terminal that flagcheck runs in: what the program writes shows as it
// comes, and what the player types goes to the program a line at a time, as
// a terminal's console sends it. The program itself runs in a worker
// (worker.js), made from this page's own text, so nothing is fetched.

import { CTRL_Z } from "./console_input.js";

const terminal = document.getElementById("terminal");
const output = document.getElementById("output");
const line = document.getElementById("line");
const status = document.getElementById("status");

// flagcheck writes UTF-8, cut anywhere; characters are completed across writes.
const decoders = { 1: new TextDecoder(), 2: new TextDecoder() };

function show(text, className) {
  if (text === "") return;
  const span = document.createElement("span");
  if (className) span.className = className;
  span.textContent = text;
  output.append(span);
  line.scrollIntoView({ block: "nearest" });
}

function end(message) {
  line.remove();
  status.textContent = message;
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
      case "output":
        show(decoders[data.fd].decode(data.bytes, { stream: true }), data.fd === 2 ? "stderr" : "");
        break;
      case "exit":
        end(`[flagcheck ended with exit status ${data.code}; reload the page to run it again]`);
        break;
      case "crash":
        show(`flagcheck stopped: ${data.message}\n`, "stderr");
        end("[flagcheck stopped]");
        break;
    }
  };
  // An error in the worker's own script has a message.
  worker.onerror = (event) => cannotStart(event.message);
  worker.postMessage({ type: "start", program: document.getElementById("program").textContent });
  line.focus();
}

// Enter sends the line and its line end. Ctrl-D, or Ctrl-Z as in a Windows
// console, sends what is typed without a line end, and on its own ends the
// input: known by the key's place, whatever the layout or Caps Lock make of
// it. An Enter that confirms an input method's composition is the method's.
line.addEventListener("keydown", (event) => {
  if (event.isComposing || event.keyCode === 229) return;
  const endsInput = event.ctrlKey && !event.altKey && (event.code === "KeyD" || event.code === "KeyZ");
  if (event.key !== "Enter" && !endsInput) return;
  event.preventDefault();
  show(line.value + (endsInput ? "" : "\n"));
  worker.postMessage({ type: "input", units: line.value + (endsInput ? CTRL_Z : "\n") });
  line.value = "";
});
terminal.addEventListener("click", () => {
  if (!window.getSelection().toString()) line.focus();
});
