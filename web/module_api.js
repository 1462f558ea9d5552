
// Banksmith's JavaScript interface, over the functions of web/glue.cpp. One
// instance of the core serves every call; its memory grows to the largest
// input and output held at once, and is not given back.
let core = null;

function started() {
  core ??= createBanksmithCore();
  return core;
}

function asBytes(bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  throw new TypeError("expected a Uint8Array, another typed array or an ArrayBuffer");
}

// Runs use(address, length) on a copy of bytes in the core's memory.
function withCopyIn(m, bytes, use) {
  const view = asBytes(bytes);
  const address = m._malloc(Math.max(view.length, 1));
  if (!address) throw new RangeError(`not enough memory for ${view.length} bytes`);
  try {
    m.HEAPU8.set(view, address);
    return use(address, view.length);
  } finally {
    m._free(address);
  }
}

async function convert(toCpr, bytes, { limit128k = false } = {}) {
  const m = await started();
  return withCopyIn(m, bytes, (input, length) => {
    const slots = m._malloc(8); // the output's address and size
    try {
      const code = m._banksmith_convert(toCpr, input, length, limit128k ? 1 : 0, slots, slots + 4);
      const output = m.HEAPU32[slots >> 2];
      const size = m.HEAPU32[(slots >> 2) + 1];
      const result = m.HEAPU8.slice(output, output + size);
      m._free(output);
      const message = m._banksmith_outcome_message(code, toCpr);
      return {
        outcome: m.UTF8ToString(m._banksmith_outcome_name(code)),
        bytes: result,
        message: message ? m.UTF8ToString(message) : null,
      };
    } finally {
      m._free(slots);
    }
  });
}

export function binToCpr(bytes, options) {
  return convert(1, bytes, options);
}

export function cprToBin(bytes, options) {
  return convert(0, bytes, options);
}

export async function info(bytes, name = null) {
  const m = await started();
  return withCopyIn(m, bytes, (input, length) => {
    const json = m._banksmith_info(input, length);
    if (!json) throw new RangeError("not enough memory for the report");
    try {
      return { ...JSON.parse(m.UTF8ToString(json)), file: name };
    } finally {
      m._free(json);
    }
  });
}

export async function memoryBytes() {
  return (await started()).HEAPU8.length;
}
