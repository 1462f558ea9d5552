// Banksmith's JavaScript interface, over the functions of web/glue.cpp. One
// instance of the core serves every call. The core reads its input and
// writes its output a piece at a time through Module.banksmithIo, so its
// memory stays at two pieces' worth whatever the size of the files.
let core = null;
let ready = null; // the core, once it has started

function started() {
  core ??= createBanksmithCore().then((m) => (ready = m));
  return core;
}

// Runs call(core, input) on `bytes` as they stand at the call: on the
// caller's own bytes, read before this returns, once the core has started,
// and on a copy taken at once before that.
async function withInput(bytes, call) {
  if (ready) return call(ready, asBytes(bytes));
  const input = copied(bytes);
  return call(await started(), input);
}

function asBytes(bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  throw new TypeError("expected a Uint8Array, another typed array or an ArrayBuffer");
}

// A private copy, taken before the caller can change its bytes (not
// slice(), which gives a Node Buffer's own bytes back).
const copied = (bytes) => new Uint8Array(asBytes(bytes));

// An input for the core: its size and read(position, into) copying bytes
// into a Uint8Array, returning how many.
function bytesSource(bytes) {
  return {
    size: bytes.length,
    read(position, into) {
      const piece = bytes.subarray(position, position + into.length);
      into.set(piece);
      return piece.length;
    },
  };
}

// Collects the core's output pieces into one Uint8Array, copied once into
// room for `expected` bytes, which grows if the output goes past it.
function bytesSink(expected) {
  let all = new Uint8Array(expected);
  let size = 0;
  return {
    add(view) {
      if (size + view.length > all.length) {
        const more = new Uint8Array(Math.max(2 * all.length, size + view.length));
        more.set(all.subarray(0, size));
        all = more;
      }
      all.set(view, size);
      size += view.length;
    },
    // A view of the whole when it is most of it, a copy of what was written
    // otherwise, so that a short output holds no room it does not use.
    bytes() {
      return size > all.length / 2 ? all.subarray(0, size) : all.slice(0, size);
    },
  };
}

const noSink = { add() { throw new Error("this call writes nothing"); } };

// The core's write: hands each piece to `sink` as a view, which the sink
// copies what it keeps of before the core writes again. A sink that throws
// fails the write, and `failed` is given its error.
function sinkWriter(m, sink, failed) {
  return (address, length) => {
    try {
      sink.add(m.HEAPU8.subarray(address, address + length));
      return true;
    } catch (error) {
      failed(error);
      return false;
    }
  };
}

// Runs call() with the core reading `source` and writing into `sink`. An
// input that fails to read, or an output that cannot be kept, ends the call
// with that error, whatever the core made of it.
function withIo(m, source, sink, call) {
  let failure = null;
  m.banksmithIo = {
    read(position, address, length) {
      try {
        return source.read(position, m.HEAPU8.subarray(address, address + length));
      } catch (error) {
        failure ??= error;
        return -1;
      }
    },
    write: sinkWriter(m, sink, (error) => (failure ??= error)),
  };
  try {
    const result = call();
    if (failure) throw failure;
    return result;
  } finally {
    m.banksmithIo = null;
  }
}

// A string of the core's malloc, parsed and freed.
function takeJson(m, address, what) {
  if (!address) throw new RangeError(`not enough memory for ${what}`);
  try {
    return JSON.parse(m.UTF8ToString(address));
  } finally {
    m._free(address);
  }
}

function looksLikeCpr(m, firstBytes) {
  const address = m._malloc(Math.max(firstBytes.length, 1));
  try {
    m.HEAPU8.set(firstBytes, address);
    return m._banksmith_looks_like_cpr(address, firstBytes.length) !== 0;
  } finally {
    m._free(address);
  }
}

const headerBytes = 12; // what the core looks at to tell a CPR from a BIN

function coreConvert(m, toCpr, source, limit128k, sink) {
  const code = withIo(m, source, sink, () => m._banksmith_convert(toCpr ? 1 : 0, source.size, limit128k ? 1 : 0));
  const message = m._banksmith_outcome_message(code, toCpr ? 1 : 0);
  return {
    outcome: m.UTF8ToString(m._banksmith_outcome_name(code)),
    message: message ? m.UTF8ToString(message) : null,
    read: m._banksmith_converted_end(), // how much of the input it took
  };
}

// `verdictsOnly`: the readers' verdicts and the warnings, without hashing the image.
function coreInfo(m, source, verdictsOnly = false) {
  return takeJson(m, withIo(m, source, noSink, () => m._banksmith_info(source.size, verdictsOnly ? 0 : 1)), "the report");
}

function coreHash(m, source) {
  return takeJson(m, withIo(m, source, noSink, () => m._banksmith_hash(source.size)), "the hashes");
}

const readings = { undefined: 0, "by-id": 1, "by-order": 2 };
const formats = { undefined: 0, standard: 0, legacy: 1, extended: 2 };

function coreFix(m, source, { reading, format } = {}, sink = null) {
  if (!(String(reading) in readings)) throw new TypeError(`unknown reading ${reading}: "by-id" or "by-order"`);
  if (!(String(format) in formats)) throw new TypeError(`unknown format ${format}: "standard", "legacy" or "extended"`);
  const call = () => m._banksmith_fix(source.size, readings[reading], formats[format], sink ? 1 : 0);
  return takeJson(m, withIo(m, source, sink ?? noSink, call), "the plan");
}

async function convert(toCpr, bytes, options) {
  const { limit128k = false } = options ?? {};
  return withInput(bytes, (m, input) => {
    // Room for a CPR's headers over the BIN's bytes; a BIN is smaller.
    const sink = bytesSink(input.length + (input.length >> 11) + 64);
    const { outcome, message } = coreConvert(m, toCpr, bytesSource(input), limit128k, sink);
    const output = sink.bytes();
    const layout = looksLikeCpr(m, input.subarray(0, headerBytes)) ? "cpr" : "bin";
    // The warnings of the CPR the conversion involves: the one read, or the one written.
    const cpr = toCpr ? (outcome === "Done" ? output : null) : input;
    const facts = cpr ? coreInfo(m, bytesSource(cpr), true) : { warnings: [], verdicts: [] };
    return { outcome, bytes: output, message, layout, warnings: facts.warnings, verdicts: facts.verdicts ?? [] };
  });
}

function binToCpr(bytes, options) {
  return convert(true, bytes, options);
}

function cprToBin(bytes, options) {
  return convert(false, bytes, options);
}

async function info(bytes, name = null) {
  return withInput(bytes, (m, input) => ({ ...coreInfo(m, bytesSource(input)), file: name }));
}

async function fix(bytes, options) {
  const choice = options ?? {};
  return withInput(bytes, (m, input) => {
    const sink = bytesSink(input.length + 64);
    const plan = coreFix(m, bytesSource(input), choice, sink);
    return {
      outcome: plan.outcome,
      bytes: plan.refusal === "" ? sink.bytes() : null,
      refusal: plan.refusal === "" ? null : plan.refusal,
      changes: plan.changes,
      changesNotListed: plan.changes_not_listed,
    };
  });
}

async function memoryBytes() {
  return (await started()).HEAPU8.length;
}

// The page's worker is a classic script, as browsers start a module worker
// from a page opened from disk for no file; the page's build takes this line
// and Emscripten's default export out of its copy.
export { binToCpr, cprToBin, info, fix, memoryBytes };
