// The program as the page carries it: gzipped, in base64 (build.mjs), in
// the page's script element "program". The page inflates it while its
// worker starts and hands the bytes over for the worker to compile:
// Firefox and WebKit inflated it in the page in a third to a half of the
// time they took in the worker.

// Base64 where the browser has no decoder of its own for it
// (Uint8Array.fromBase64).
function decodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The bytes of a gzip stream, inflated by the browser, read into one
// buffer of the size that the stream's trailer gives. Firefox took four
// times as long to inflate it into Response.arrayBuffer(), and longer to
// compile it streamed into WebAssembly.compileStreaming than all at once.
async function inflate(gzipped) {
  const size = new DataView(gzipped.buffer, gzipped.byteOffset, gzipped.length).getUint32(gzipped.length - 4, true);
  const bytes = new Uint8Array(size);
  const inflating = new DecompressionStream("gzip");
  const writer = inflating.writable.getWriter();
  const reader = inflating.readable.getReader();
  const read = async () => {
    for (let length = 0, chunk; !(chunk = await reader.read()).done; length += chunk.value.length) {
      bytes.set(chunk.value, length);
    }
  };
  await Promise.all([read(), writer.write(gzipped), writer.close()]);
  return bytes;
}

// The program's WebAssembly module, as bytes. A browser without
// DecompressionStream (Safari before 16.4, Firefox before 113) inflates it
// with fflate, which is bundled but set up only then.
export async function programBytes(programBase64) {
  const gzipped = Uint8Array.fromBase64?.(programBase64) ?? decodeBase64(programBase64);
  if (typeof DecompressionStream !== "undefined") return inflate(gzipped);
  const { gunzipSync } = await import("./inflate.js");
  return gunzipSync(gzipped);
}
