// What the page takes from fflate, in a module of its own so that the page
// bundles only the inflate (program.js), and sets it up only in a browser
// without DecompressionStream.
export { gunzipSync } from "fflate";
