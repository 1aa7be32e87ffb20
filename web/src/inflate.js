// What the worker takes from fflate, in a module of its own so that the
// page bundles only the inflate (worker.js), and the worker sets it up only
// in a browser without DecompressionStream.
export { gunzipSync } from "fflate";
