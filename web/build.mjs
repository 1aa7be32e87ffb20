// Builds flagcheck.html: the page, its scripts and the program in one file
// that needs nothing else, not even a network. The same inputs give the
// same bytes, from whichever directory this runs.
//
//   node build.mjs PROGRAM.wasm OUT.html [DRIVER_TEXTS]
//
// DRIVER_TEXTS is the build's driver_texts.json; without it, the texts are
// made here from the tree's sources (driver_texts.mjs).
import { createHash } from "node:crypto";
import { readFile, rename, writeFile } from "node:fs/promises";
import { fileURLToPath } from "node:url";
import * as esbuild from "esbuild";
import { gzipSync } from "fflate";
import { driverTexts } from "./driver_texts.mjs";

const [program, out, texts] = process.argv.slice(2);
if (!program || !out) {
  console.error("usage: node build.mjs PROGRAM.wasm OUT.html [DRIVER_TEXTS]");
  process.exit(2);
}
const { failureLine, successLine } = driverTexts(texts);
const here = fileURLToPath(new URL(".", import.meta.url));
const source = (name) => fileURLToPath(new URL(`src/${name}`, import.meta.url));

async function bundle(entry, define = {}) {
  const result = await esbuild.build({
    entryPoints: [source(entry)],
    // The bundle's comments name each module by its path from here, not from
    // the directory that the build runs in.
    absWorkingDir: here,
    bundle: true,
    write: false,
    format: "iife",
    target: "es2022",
    charset: "utf8",
    legalComments: "inline",
    define,
  });
  return result.outputFiles[0].text;
}

const worker = await bundle("worker.js");
const script = await bundle("page.js", {
  WORKER_SOURCE: JSON.stringify(worker),
  // The verdict lines as the program writes them, for the page to tell a
  // right answer from a wrong one.
  VERDICT_LINES: JSON.stringify({ right: successLine, wrong: failureLine }),
});
// Either would end or change the inline script early.
if (/<\/script|<!--/i.test(script)) throw new Error("the page's script holds </script or <!--");

// The content security policy lets exactly the page's own script and styles
// run, by their hashes, so that no script that got into the page would.
const hash = (text) => `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`;
const template = await readFile(source("page.html"), "utf8");
const styles = [...template.matchAll(/<style>(.*?)<\/style>/gs)].map(([, style]) => hash(style));
// The program gzipped, which the page has the browser inflate
// (program.js): the page's parser reads two fifths of the base64 it would
// otherwise. Compressed by the pinned fflate rather than by Node's zlib, whose
// output depends on the zlib that Node was built with (Debian's Node and
// NodeSource's gave different bytes); no time in the header.
const program64 = Buffer.from(gzipSync(await readFile(program), { level: 9, mtime: 0 })).toString("base64");
const html = template
  .replace("@SCRIPT_HASH@", hash(script))
  .replace("@STYLE_HASHES@", styles.join(" "))
  .replace("@PROGRAM@", program64)
  .replace("@SCRIPT@", () => script);
await writeFile(`${out}.tmp`, html);
await rename(`${out}.tmp`, out);
