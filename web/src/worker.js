// Runs flagcheck for the page (page.js), off the page's thread, so that the
// page stays responsive while the program derives its key. The page posts
// the program's bytes (program.js) and then each console read the player
// makes; this posts back the program's output and how it ended.
//
// A read of standard input suspends the program until the player has typed
// something, as at a terminal, in every browser: the page's build of
// flagcheck is transformed by binaryen's Asyncify (web/CMakeLists.txt), so
// that its fd_read import can unwind the program's stack into the program's
// unwind area, and this rewinds it into the same call once there is input.

import { ConsoleStdout, Fd, WASI, WASIProcExit, wasi } from "@bjorn3/browser_wasi_shim";
import { ConsoleInputDecoder } from "./console_input.js";

// asyncify_get_state() while the program is being rewound into a call.
const REWINDING = 2;

// Standard input as the program sees it: the console reads the player has
// made and the program has not yet taken, each its bytes, the end of the
// input or invalid data.
class ConsoleStdin {
  #reads = [];
  #decoder = new ConsoleInputDecoder();
  #wake = () => {};

  // One console read: a typed line with its line end, or text ended by Ctrl-Z.
  take(units) {
    for (const read of this.#decoder.decode(units)) {
      if (read === null) {
        this.#reads.push({ invalid: true });
      } else if (read.bytes.length > 0) {
        this.#reads.push({ bytes: read.bytes });
      } else if (read.ctrlZ) {
        this.#reads.push({ end: true });
      }
      // Nothing else is read: only the first half of a pair, which waits for the next read.
    }
    if (this.#reads.length > 0) this.#wake();
  }

  // Resolves once there is something to read.
  async arrival() {
    while (this.#reads.length === 0) await new Promise((resolve) => (this.#wake = resolve));
  }

  // WASI fd_read on standard input, once something has arrived. One call
  // takes from one console read at most, as a read at a terminal takes one
  // line.
  fd_read(memory, iovs, iovsLength, nreadOut) {
    const view = new DataView(memory.buffer);
    const head = this.#reads[0];
    if (head.invalid) return wasi.ERRNO_ILSEQ;
    let nread = 0;
    if (head.end) this.#reads.shift();
    for (let i = 0; head.bytes && i < iovsLength && nread < head.bytes.length; ++i) {
      const buf = view.getUint32(iovs + 8 * i, true);
      const length = Math.min(view.getUint32(iovs + 8 * i + 4, true), head.bytes.length - nread);
      new Uint8Array(memory.buffer, buf, length).set(head.bytes.subarray(nread, nread + length));
      nread += length;
    }
    if (head.bytes) {
      head.bytes = head.bytes.subarray(nread);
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

const stdin = new ConsoleStdin();

async function run(programBytes) {
  // Not transferred: the shim counts the bytes written after this returns.
  const output = (fd) => new ConsoleStdout((bytes) => postMessage({ type: "output", fd, bytes }));
  const shim = new WASI(["flagcheck"], [], [new StdinFd(), output(1), output(2)]);
  let program;
  let unwound = false;
  // Called twice for every read of standard input, even with input there, so
  // that every read takes the one path: first it unwinds the program, then,
  // rewound into the same call, it reads.
  const fd_read = (fd, iovs, iovsLength, nreadOut) => {
    if (fd !== 0) return shim.wasiImport.fd_read(fd, iovs, iovsLength, nreadOut);
    if (program.asyncify_get_state() === REWINDING) {
      program.asyncify_stop_rewind();
      return stdin.fd_read(program.memory, iovs, iovsLength, nreadOut);
    }
    program.asyncify_start_unwind(program.flagcheck_unwind_area.value);
    unwound = true;
    return wasi.ERRNO_SUCCESS; // dropped as the stack unwinds
  };
  const { instance } = await WebAssembly.instantiate(programBytes,
                                                    { wasi_snapshot_preview1: { ...shim.wasiImport, fd_read } });
  program = instance.exports;
  shim.inst = instance;
  let code = 0;
  try {
    for (program._start(); unwound; program._start()) {
      unwound = false;
      program.asyncify_stop_unwind();
      await stdin.arrival();
      program.asyncify_start_rewind(program.flagcheck_unwind_area.value);
    }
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
