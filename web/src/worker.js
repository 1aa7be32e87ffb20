// Runs flagcheck.wasm for the page (page.js), off the page's thread, so that
// the page stays responsive while the program derives its key. The page
// posts the program and then each console read the player makes; this posts
// back the program's output and how it ended.
//
// Where the browser has JavaScript Promise Integration, a read of standard
// input suspends the program until the player has typed something, as at a
// terminal. Where it has not, the program can only run on input that is
// already there: it starts once the player has typed a whole input.

import { ConsoleStdout, Fd, WASI, WASIProcExit, wasi } from "@bjorn3/browser_wasi_shim";
import { ConsoleInputDecoder } from "./console_input.js";

// What flagcheck reads; without Promise Integration it starts once this much
// has been typed, or the input has ended.
const INPUT_LENGTH = 48;

// Standard input as the program sees it: the console reads the player has
// made and the program has not yet taken, each its bytes, the end of the
// input or invalid data.
class ConsoleStdin {
  #reads = [];
  #buffered = 0;
  #decoder = new ConsoleInputDecoder();
  #wake = () => {};

  // One console read: a typed line with its line end, or text ended by Ctrl-Z.
  take(units) {
    const read = this.#decoder.decode(units);
    if (read === null) {
      this.#reads.push({ invalid: true });
    } else if (read.bytes.length > 0) {
      this.#reads.push({ bytes: read.bytes });
      this.#buffered += read.bytes.length;
    } else if (read.ctrlZ) {
      this.#reads.push({ end: true });
    } else {
      return; // only the first half of a pair, which waits for the next read
    }
    this.#wake();
  }

  // Resolves once there is something to read.
  async arrival() {
    while (this.#reads.length === 0) await new Promise((resolve) => (this.#wake = resolve));
  }

  // Resolves once a whole input is there: all that the program reads, or
  // less and then its end or invalid data.
  async complete() {
    while (this.#buffered < INPUT_LENGTH && !this.#reads.some((read) => !read.bytes)) {
      await new Promise((resolve) => (this.#wake = resolve));
    }
  }

  // WASI fd_read on standard input. One call takes from one console read at
  // most, as a read at a terminal takes one line; with nothing left, it is
  // the end of the input.
  fd_read(memory, iovs, iovsLength, nreadOut) {
    const view = new DataView(memory.buffer);
    const head = this.#reads[0];
    if (head?.invalid) return wasi.ERRNO_ILSEQ;
    let nread = 0;
    if (head?.end) this.#reads.shift();
    for (let i = 0; head?.bytes && i < iovsLength && nread < head.bytes.length; ++i) {
      const buf = view.getUint32(iovs + 8 * i, true);
      const length = Math.min(view.getUint32(iovs + 8 * i + 4, true), head.bytes.length - nread);
      new Uint8Array(memory.buffer, buf, length).set(head.bytes.subarray(nread, nread + length));
      nread += length;
    }
    if (head?.bytes) {
      head.bytes = head.bytes.subarray(nread);
      this.#buffered -= nread;
      if (head.bytes.length === 0) this.#reads.shift();
    }
    view.setUint32(nreadOut, nread, true);
    return wasi.ERRNO_SUCCESS;
  }
}

// Standard input's descriptor, for the program's questions about it: a
// character device that can be read, as a terminal is.
class StdinFd extends Fd {
  fd_fdstat_get() {
    const fdstat = new wasi.Fdstat(wasi.FILETYPE_CHARACTER_DEVICE, 0);
    fdstat.fs_rights_base = BigInt(wasi.RIGHTS_FD_READ);
    return { ret: wasi.ERRNO_SUCCESS, fdstat };
  }
}

function decodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const stdin = new ConsoleStdin();

async function run(programBase64) {
  const interactive = typeof WebAssembly.Suspending === "function" && typeof WebAssembly.promising === "function";
  postMessage({ type: "mode", interactive });
  const module = await WebAssembly.compile(decodeBase64(programBase64));
  // Not transferred: the shim counts the bytes written after this returns.
  const output = (fd) => new ConsoleStdout((bytes) => postMessage({ type: "output", fd, bytes }));
  const shim = new WASI(["flagcheck"], [], [new StdinFd(), output(1), output(2)]);
  const readStdin = (...args) => stdin.fd_read(shim.inst.exports.memory, ...args.slice(1));
  const fdRead = (...args) => (args[0] === 0 ? readStdin(...args) : shim.wasiImport.fd_read(...args));
  const imports = { ...shim.wasiImport };
  imports.fd_read = interactive
    ? new WebAssembly.Suspending(async (...args) => {
        if (args[0] === 0) await stdin.arrival();
        return fdRead(...args);
      })
    : fdRead;
  const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: imports });
  shim.inst = instance;
  if (!interactive) await stdin.complete();
  const start = interactive ? WebAssembly.promising(instance.exports._start) : instance.exports._start;
  let code = 0;
  try {
    await start();
  } catch (error) {
    if (!(error instanceof WASIProcExit)) throw error;
    code = error.code;
  }
  postMessage({ type: "exit", code });
}

onmessage = ({ data }) => {
  if (data.type === "start") {
    run(data.program).catch((error) => postMessage({ type: "crash", message: String(error) }));
  } else {
    stdin.take(data.units);
  }
};
