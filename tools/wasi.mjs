#!/usr/bin/env -S node --no-warnings
// Runs a WebAssembly program for WASI under Node's built-in WASI, as a
// player's WASI runtime would: with this process's standard streams,
// arguments and environment, and no directory to open files in.
//
//   wasi.mjs PROGRAM.wasm [ARGS...]
//
// Ends with the program's exit status; with 134, as a native abort() would,
// when the program traps (an abort, an out-of-bounds access), so that a crash
// never passes for one of the program's own statuses.
import { readFileSync, writeSync } from 'node:fs';
import { WASI } from 'node:wasi';

const [program, ...args] = process.argv.slice(2);
if (program === undefined) {
  writeSync(2, 'usage: wasi.mjs PROGRAM.wasm [ARGS...]\n');
  process.exit(2);
}
const wasi = new WASI({ version: 'preview1', args: [program, ...args], env: process.env, returnOnExit: true });
const module = await WebAssembly.compile(readFileSync(program));
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
try {
  process.exitCode = wasi.start(instance);
} catch (error) {
  // Written straight to the descriptor: a stream over it would make the
  // descriptor non-blocking for whoever shares it.
  writeSync(2, `wasi.mjs: ${program} trapped: ${error.message}\n`);
  process.exitCode = 134;
}
