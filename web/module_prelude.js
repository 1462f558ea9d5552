// Emscripten's code for Node calls require() and reads __dirname, which an ES
// module does not have; the WebAssembly is embedded, so no path is needed.
const require =
  typeof process == "object" && typeof process.versions?.node == "string"
    ? (await import("node:module")).createRequire(import.meta.url)
    : undefined;
const __dirname = "";
