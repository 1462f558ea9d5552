// The one bridge to the core's functions of web/glue.cpp, for the module and
// for the page's worker. The core reads its input and writes its output a
// piece at a time through Module.banksmithIo, so its memory stays at two
// pieces' worth whatever the size of the files. A source's read(position,
// length) gives the bytes there, and a sink's add(view) takes a view of the
// core's memory, copying what it keeps; either may answer at once or with a
// promise, which only the page's core (built with Asyncify) can wait for.
// So each call below answers at once on the module's core, and with a
// promise on the page's.

// `then` applied to `value`, or to what it settles to when it is a promise.
const whenDone = (value, then) => (value instanceof Promise ? value.then(then) : then(value));

// The page's core is called through ccall, which waits for it to finish.
function callCore(m, name, args) {
  if (m.ccall) return m.ccall(name, "number", args.map(() => "number"), args, { async: true });
  return m[`_${name}`](...args);
}

// Calls the core's function `name` with `args`, reading `source` and writing
// into `sink`. An input that fails to read, or an output that cannot be
// kept, ends the call with that error, whatever the core made of it.
function coreCall(m, source, sink, name, args) {
  let failure = null;
  // What `step` gives, or `failed` when it throws or its promise rejects.
  const guarded = (step, failed) => {
    try {
      const value = step();
      return value instanceof Promise ? value.catch((error) => ((failure ??= error), failed)) : value;
    } catch (error) {
      failure ??= error;
      return failed;
    }
  };
  m.banksmithIo = {
    read: (position, address, length) =>
      guarded(() => whenDone(source.read(position, length), (bytes) => {
        m.HEAPU8.set(bytes, address);
        return bytes.length;
      }), -1),
    write: (address, length) => guarded(() => whenDone(sink.add(m.HEAPU8.subarray(address, address + length)), () => 1), 0),
  };
  const finished = (result) => {
    if (failure) throw failure;
    return result;
  };
  let waiting = false;
  try {
    const result = callCore(m, name, args);
    waiting = result instanceof Promise;
    return waiting ? result.finally(() => (m.banksmithIo = null)).then(finished) : finished(result);
  } finally {
    if (!waiting) m.banksmithIo = null;
  }
}

const noSink = { add() { throw new Error("this call writes nothing"); } };

// A string of the core's malloc, parsed and freed.
function takeJson(m, address, what) {
  if (!address) throw new RangeError(`not enough memory for ${what}`);
  try {
    return JSON.parse(m.UTF8ToString(address));
  } finally {
    m._free(address);
  }
}

function fileIsCpr(m, firstBytes) {
  const address = m._malloc(Math.max(firstBytes.length, 1));
  try {
    m.HEAPU8.set(firstBytes, address);
    return m._banksmith_is_cpr(address, firstBytes.length) !== 0;
  } finally {
    m._free(address);
  }
}

const headerBytes = 12; // what the core looks at to tell a CPR from a BIN

// { outcome, message, read }: the core's outcome, the dialog program's
// warning for it, and how much of the input the conversion took.
function coreConvert(m, toCpr, source, limit128k, sink) {
  const call = coreCall(m, source, sink, "banksmith_convert", [toCpr ? 1 : 0, source.size, limit128k ? 1 : 0]);
  return whenDone(call, (code) => {
    const message = m._banksmith_outcome_message(code, toCpr ? 1 : 0);
    return {
      outcome: m.UTF8ToString(m._banksmith_outcome_name(code)),
      message: message ? m.UTF8ToString(message) : null,
      read: m._banksmith_converted_end(),
    };
  });
}

// info's object, which the core writes as text a piece at a time.
// `verdictsOnly`: the readers' verdicts and the warnings, without hashing the image.
// `asCpr`: a file that looks like a BIN image is read as a CPR, as `info --as-cpr` does.
// `map`: null, or { slotBytes } for the map of the banks that `info --map` adds,
// with a chip image's slots of slotBytes (0: none).
function coreInfo(m, source, verdictsOnly = false, asCpr = false, map = null) {
  const decoder = new TextDecoder();
  let text = "";
  const textSink = {
    add(view) {
      text += decoder.decode(view, { stream: true });
    },
  };
  const args = [source.size, verdictsOnly ? 0 : 1, asCpr ? 1 : 0, map ? 1 : 0, map?.slotBytes ?? 0];
  const call = coreCall(m, source, textSink, "banksmith_info", args);
  return whenDone(call, (written) => {
    if (!written) throw new RangeError("not enough memory for the report");
    return JSON.parse(text + decoder.decode());
  });
}

// The bytes of a slot size as `info --slot` takes it ("128K", "256K" or
// "512K"); one it would not take throws, in the core's words.
function coreSlotBytes(m, slot) {
  const size = withStrings(m, [String(slot)], (address) => takeJson(m, m._banksmith_slot_size(address), "the slot size"));
  if (size.unknown) throw new TypeError(size.unknown);
  return size.slot_bytes;
}

function coreHash(m, source) {
  return whenDone(coreCall(m, source, noSink, "banksmith_hash", [source.size]), (address) => takeJson(m, address, "the hashes"));
}

// The words of every option, as the core's tables list them: { readings,
// formats, slot_sizes, chip_types, fills, boards, readers }, each a list of
// { name, help } in order.
function coreChoices(m) {
  return takeJson(m, m._banksmith_choices(), "the choices");
}

// A choice as the core takes it: "" for unset, which it reads as unasked;
// a word of no table is refused by the core, naming the words it takes.
const chosenWord = (value) => (value === undefined ? "" : String(value));

// The core's answer, or a TypeError in its words for a choice it does not take.
function takeChosen(m, address, what) {
  const answer = takeJson(m, address, what);
  if (answer.unknown) throw new TypeError(answer.unknown);
  return answer;
}

function coreFix(m, source, { reading, format } = {}, sink = null) {
  const call = withStrings(m, [chosenWord(reading), chosenWord(format)], (readingName, formatName) =>
    coreCall(m, source, sink ?? noSink, "banksmith_fix", [source.size, readingName, formatName, sink ? 1 : 0]));
  return whenDone(call, (address) => takeChosen(m, address, "the plan"));
}

// Calls `call` with the addresses of UTF-8 copies of `texts` in the core's
// memory, each ended by a zero byte, freed once the call has returned.
function withStrings(m, texts, call) {
  const encoder = new TextEncoder();
  const addresses = [];
  const free = () => addresses.forEach((address) => m._free(address));
  let result;
  try {
    for (const text of texts) {
      const bytes = encoder.encode(text);
      const address = m._malloc(bytes.length + 1);
      if (!address) throw new RangeError("not enough memory for a name");
      addresses.push(address);
      m.HEAPU8.set(bytes, address);
      m.HEAPU8[address + bytes.length] = 0;
    }
    result = call(...addresses);
  } catch (error) {
    free();
    throw error;
  }
  return result instanceof Promise ? result.finally(free) : (free(), result);
}

// Gives the core the DATs that info matches files against from now on,
// each { name, text }, read by `Parser` (a DOMParser) where the caller has
// one, or { name, walked } as datTokens walked it elsewhere. Returns the
// first refusal, "FILE:LINE: what is wrong", with none kept; or null.
function coreDats(m, dats, Parser) {
  m._banksmith_dat_clear();
  for (const dat of dats) {
    const walked = dat.walked ?? datTokens(String(dat.text), Parser);
    const tokens = new TextEncoder().encode(walked.tokens ?? "");
    const address = m._malloc(Math.max(tokens.length, 1));
    if (!address) throw new RangeError("not enough memory for a DAT");
    let refusal;
    try {
      m.HEAPU8.set(tokens, address);
      refusal = withStrings(m, [String(dat.name), walked.error ?? ""], (name, error) =>
        m._banksmith_dat_add(name, address, tokens.length, error, walked.line ?? 0));
    } finally {
      m._free(address);
    }
    if (refusal) {
      m._banksmith_dat_clear();
      return takeText(m, refusal);
    }
  }
  return null;
}

// A string of the core's malloc, taken and freed.
function takeText(m, address) {
  try {
    return m.UTF8ToString(address);
  } finally {
    m._free(address);
  }
}

// `chip`: the cartridges ({ name, source }, in slot order) read one by one,
// each CPR with { reading }, the chip planned with { slot, chip, fill, board }
// as the command takes them (reading, slot and chip "auto", null or unset:
// as unasked; fill and board null or unset), and, unless that is refused, the
// image written into `sink`. `outputName(plan)` names the image in the slot
// table; plan: { chip, slot_bytes, slots }. Gives { outcome, refusal,
// report, table }: table is the object `chip --json` prints.
function coreChip(m, cartridges, options, sink, outputName) {
  const { slot, chip, fill, board, reading } = options ?? {};
  const chosen = (value) => (value === undefined || value === null || value === "auto" ? "" : String(value));
  const unasked = (value) => (value === null ? "" : chosenWord(value));
  if (cartridges.length === 0) throw new TypeError("no cartridge: a chip needs one at least");
  const stopped = (outcome, refusal) => ({ outcome, refusal, report: null, table: null });
  // The choices are the core's to judge: a word it does not take throws.
  const plan = () => withStrings(m, [chosen(slot), chosen(chip), unasked(board), unasked(fill)], (...names) =>
    takeChosen(m, m._banksmith_chip_plan(...names), "the plan"));
  const write = () => {
    const planned = plan();
    if (planned.refusal) return stopped("Done", planned.refusal);
    const call = withStrings(m, [outputName(planned)], (output) =>
      coreCall(m, { size: 0, read: () => new Uint8Array(0) }, sink, "banksmith_chip_write", [output]));
    return whenDone(call, (address) => {
      const written = takeJson(m, address, "the slot table");
      if (written.outcome !== "Done") return stopped(written.outcome, null);
      return { outcome: "Done", refusal: null, report: written.report, table: JSON.parse(written.table) };
    });
  };
  const add = (k) => {
    if (k === cartridges.length) return write();
    const { name, source } = cartridges[k];
    const call = withStrings(m, [String(name), chosen(reading)], (address, readingName) =>
      coreCall(m, source, noSink, "banksmith_chip_add", [source.size, address, k === 0 ? 1 : 0, readingName]));
    return whenDone(call, (address) => {
      const read = takeChosen(m, address, "the cartridge");
      if (read.outcome !== "Done") return stopped(read.outcome, null);
      if (read.refusal) return stopped("Done", read.refusal);
      return add(k + 1);
    });
  };
  return add(0);
}
