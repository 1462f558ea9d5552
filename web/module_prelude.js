// Emscripten's code for Node may call require() and reads __dirname, which an
// ES module does not have. The WebAssembly is embedded, so neither is needed
// to start; Node's own getter of its modules stands in for require() where
// Node has one, and no import of a Node module stands in the way of a browser
// bundler.
const require =
  typeof process == "object" && typeof process.getBuiltinModule == "function"
    ? (name) => process.getBuiltinModule(name)
    : undefined;
const __dirname = "";
