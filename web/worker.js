
// The page's worker: this follows the module's code, built to wait for its
// reads, in one classic script, which the page starts as a Worker. It reads
// each file in slices, so that the page's memory holds a file's output and
// little more, and posts its progress; the page ends it to cancel.
const progressEvery = 100; // ms

const coreReady = started();
const withMap = { slotBytes: 0 }; // info's reports come with the map of the banks, as `info --map`

// A File or Blob as the core's input, read from a stream into one buffer,
// which each read takes and gives back: the reads leave nothing to collect,
// and while one is pending the worker returns to its event loop (a fresh
// buffer per FileReaderSync read, which never let it return, piled up by
// hundreds of MiB). A read where the last did not end starts a stream there.
// Reports how far the reading has gone in `phase`.
function fileSource(blob, phase) {
  let reported = performance.now();
  let reader = null;
  let readerAt = 0; // where the stream's next bytes come from
  let buffer = new ArrayBuffer(0);
  return {
    size: blob.size,
    async read(position, length) {
      if (reader === null || position !== readerAt) {
        reader?.cancel().catch(() => {});
        reader = blob.slice(position).stream().getReader({ mode: "byob" });
        readerAt = position;
      }
      if (buffer.byteLength < length) buffer = new ArrayBuffer(length);
      let filled = 0;
      while (filled < length) {
        const { value, done } = await reader.read(new Uint8Array(buffer, filled, length - filled));
        if (done) break;
        buffer = value.buffer;
        filled += value.length;
      }
      readerAt += filled;
      const now = performance.now();
      if (phase && now - reported >= progressEvery) {
        reported = now;
        postMessage({ type: "progress", phase, done: position + filled, total: blob.size });
      }
      return new Uint8Array(buffer, 0, filled);
    },
  };
}

// The core's output gathered into a Blob, a part per piece made straight
// from the core's memory: the Blob copies the bytes, so the worker keeps no
// copy of its own, and the parts share their bytes with the whole.
function blobSink() {
  const parts = [];
  return {
    parts,
    add(view) {
      parts.push(new Blob([view]));
    },
    blob() {
      return new Blob(parts, { type: "application/octet-stream" });
    },
  };
}

// The CPR being written, handed piece by piece from the core that writes it
// to a second core that checks it, so that it is not read back from the
// browser, which held some 100 MiB more while it was. The writer waits on
// each piece until the checker asks for bytes past it, so the checker takes
// them straight from the writer's memory; a read behind the writer comes
// from the parts already kept. `size`: the CPR's, which the checker needs
// first.
function checkedSink(sink, size) {
  let offered = null; // the piece the writer waits on: { view, start, release }
  let written = 0; // the end of the bytes offered so far
  let wakeChecker = null;
  let ended = false;
  return {
    add(view) {
      sink.add(view);
      if (ended) return undefined;
      return new Promise((release) => {
        offered = { view, start: written, release };
        written += view.length;
        wakeChecker?.();
        wakeChecker = null;
      });
    },
    // The writer has returned, or the checker has: neither waits again.
    end() {
      ended = true;
      offered?.release();
      offered = null;
      wakeChecker?.();
      wakeChecker = null;
    },
    source: {
      size,
      async read(position, length) {
        for (;;) {
          if (offered && position >= offered.start && position < written) {
            const from = position - offered.start;
            return offered.view.subarray(from, Math.min(from + length, offered.view.length));
          }
          const front = offered ? offered.start : written;
          if (position < front) return readParts(sink.parts, position, Math.min(length, front - position));
          if (ended) return new Uint8Array(0);
          const passed = offered;
          offered = null;
          await new Promise((wake) => {
            wakeChecker = wake;
            passed?.release();
          });
        }
      },
    },
  };
}

// Bytes of a Blob's parts, each part read whole from its start into a
// buffer of its own and the bytes wanted taken from it: a slice of a part
// held in the browser's memory is a copy there, kept until the slice is
// collected.
let partBuffer = new ArrayBuffer(0);
let behindBuffer = new ArrayBuffer(0);

async function readParts(parts, position, length) {
  if (behindBuffer.byteLength < length) behindBuffer = new ArrayBuffer(length);
  let filled = 0;
  let start = 0;
  for (const part of parts) {
    const end = start + part.size;
    if (filled < length && end > position + filled) {
      if (partBuffer.byteLength < part.size) partBuffer = new ArrayBuffer(part.size);
      const reader = part.stream().getReader({ mode: "byob" });
      let got = 0;
      while (got < part.size) {
        const { value, done } = await reader.read(new Uint8Array(partBuffer, got, part.size - got));
        if (value) partBuffer = value.buffer;
        if (done) break;
        got += value.length;
      }
      reader.cancel().catch(() => {});
      const from = position + filled - start;
      const taken = Math.min(length - filled, got - from);
      if (taken <= 0) break;
      new Uint8Array(behindBuffer, filled, taken).set(new Uint8Array(partBuffer, from, taken));
      filled += taken;
    }
    start = end;
    if (filled === length) break;
  }
  return new Uint8Array(behindBuffer, 0, filled);
}

let checkerReady = null; // the second core, started when first needed

// The DATs the page's jobs carry, { version, dats }, loaded into each core
// once: its version there, by core.
const loadedDats = new WeakMap();
function withDats(m, dats) {
  if (!dats || loadedDats.get(m) === dats.version) return null;
  loadedDats.set(m, dats.version);
  return coreDats(m, dats.dats, null);
}

// BIN to CPR, with the CPR written checked as it is written; the check needs
// the CPR's length first, which the core gives from the input's.
async function convertToCprAndCheck(m, file, limit128k, sink) {
  const length = m._banksmith_cpr_length(file.size, limit128k ? 1 : 0);
  if (length < 0) {
    return { ...(await coreConvert(m, true, fileSource(file, "converting"), limit128k, sink)), report: null };
  }
  const checker = await (checkerReady ??= createBanksmithCore());
  withDats(checker, datsOfJob);
  const piped = checkedSink(sink, length);
  const [writing, checking] = await Promise.allSettled([
    coreConvert(m, true, fileSource(file, "converting"), limit128k, piped).finally(() => piped.end()),
    coreInfo(checker, piped.source, false, true, withMap).finally(() => piped.end()),
  ]);
  if (writing.status === "rejected") throw writing.reason;
  if (writing.value.outcome !== "Done") return { ...writing.value, report: null };
  if (checking.status === "rejected") throw checking.reason;
  return { ...writing.value, report: checking.value };
}

function firstBytes(file) {
  return new Uint8Array(new FileReaderSync().readAsArrayBuffer(file.slice(0, headerBytes)));
}

// Converts one file; without a direction, the one its first bytes call for.
// A file that is empty, not a CPR for CPR to BIN, or a CPR for BIN to CPR
// comes back unconverted unless `force` is set.
async function convertJob(m, { file, direction, limit128k, force }) {
  if (file.size === 0) return { kind: "empty" };
  const first = firstBytes(file);
  const isCpr = fileIsCpr(m, first);
  const guessed = !direction;
  direction ??= isCpr ? "cpr2bin" : "bin2cpr";
  if (!force && direction === "cpr2bin" && !isCpr) {
    // What the file is instead, as info tells it: a BIN image's report, or
    // a damaged CPR's.
    return { kind: "not-cpr", firstBytes: Array.from(first), report: await coreInfo(m, fileSource(file, "checking"), false, false, withMap) };
  }
  if (!force && direction === "bin2cpr" && isCpr) return { kind: "is-cpr", firstBytes: Array.from(first) };

  const toCpr = direction === "bin2cpr";
  const result = { kind: "converted", direction, guessed, isCpr, report: null, hashes: null, reportedBytes: null };
  const sink = blobSink();
  if (toCpr) {
    Object.assign(result, await convertToCprAndCheck(m, file, limit128k, sink));
    result.output = sink.blob();
    return result;
  }
  Object.assign(result, await coreConvert(m, toCpr, fileSource(file, "converting"), limit128k, sink));
  result.output = sink.blob();
  // Under the 128k limit the conversion stops after a chunk: only the CPR
  // up to there is read again and judged, as a file of its own. The report
  // reads the file as the conversion did, as a CPR, even one that looks like
  // a BIN image.
  if (limit128k && result.read < file.size) {
    result.reportedBytes = result.read;
    result.unreadBytes = file.size - result.read;
    result.report = await coreInfo(m, cutSource(file, result.read, isCpr), false, true, withMap);
  } else {
    result.report = await coreInfo(m, fileSource(file, "checking"), false, true, withMap);
  }
  // The BIN's hashes, of the file downloaded: info's are of the image it
  // reads, which the 128k limit may cut.
  const { report } = result;
  if (result.outcome !== "Done") return result;
  if (limit128k || !report.sha1) result.hashes = await coreHash(m, fileSource(result.output, null));
  else result.hashes = { size: report.bin_size, crc32: report.crc32, sha1: report.sha1 };
  return result;
}

// The first `end` bytes of a CPR, its RIFF size made to count only them, so
// that info takes them for the whole file rather than one cut short.
function cutSource(file, end, isCpr) {
  const source = fileSource(file.slice(0, end), "checking");
  if (!isCpr || end < 8) return source;
  return {
    size: end,
    async read(position, length) {
      const bytes = await source.read(position, length);
      for (let at = Math.max(position, 4); at < Math.min(position + bytes.length, 8); at++) {
        bytes[at - position] = ((end - 8) >>> (8 * (at - 4))) & 0xff;
      }
      return bytes;
    },
  };
}

async function fixJob(m, { file, reading, format }) {
  const sink = blobSink();
  const plan = await coreFix(m, fileSource(file, "fixing"), { reading, format }, sink);
  if (plan.refusal === "") return { kind: "fixed", ...plan, output: sink.blob() };
  // Where ids and file order disagree, fix asks for a reading, and a
  // cartridge of more banks than a standard file holds for another format:
  // offer the choices that give a file.
  const works = async (choice) => (await coreFix(m, fileSource(file, null), choice)).refusal === "";
  const choices = async (all) => {
    const working = [];
    for (const choice of all) if (await works(choice)) working.push(choice);
    return working;
  };
  const { readings, formats } = coreChoices(m);
  const byReading = reading ? [] : readings.map(({ name }) => ({ reading: name, format }));
  if (byReading.length && (await choices(byReading)).length === byReading.length) {
    return { kind: "fix-refused", refusal: plan.refusal, choices: byReading };
  }
  // The formats past the first, the one fix writes unasked.
  const byFormat = format ? [] : formats.slice(1).map(({ name }) => ({ reading, format: name }));
  return { kind: "fix-refused", refusal: plan.refusal, choices: await choices(byFormat) };
}

// `chip`: the files in slot order, each read as the command reads it; the
// image, unless refused, named `${stem}-${chip type}.bin`, as is the slot
// table that comes with it.
async function chipJob(m, { files, options, stem }) {
  const sink = blobSink();
  const cartridges = files.map((file) => ({ name: file.name, source: fileSource(file, `reading ${file.name}`) }));
  let outputName = null;
  const result = await coreChip(m, cartridges, options, sink, (plan) => (outputName = `${stem}-${plan.chip}.bin`));
  const made = result.outcome === "Done" && !result.refusal;
  const output = made ? sink.blob() : null;
  // The image's map, its slots marked, as `info --map --slot` draws it.
  const map = made ? { slotBytes: result.table.slot_bytes } : null;
  const imageInfo = made ? await coreInfo(m, fileSource(output, "mapping"), false, false, map) : null;
  return { kind: "chip", ...result, outputName, output, imageInfo };
}

// What the page shows of a report: the chunks and banks it draws, without
// the banks' CRCs, so that the report of a file of thousands of chunks
// crosses to the page in little time; bank_map_count: the banks mapped.
function shown(report, chunks, banks) {
  if (!report) return report;
  const { bank_crc32: _, ...rest } = report;
  if (report.chunks) rest.chunks = report.chunks.slice(0, chunks);
  if (report.bank_map) Object.assign(rest, { bank_map: report.bank_map.slice(0, banks), bank_map_count: report.bank_map.length });
  return rest;
}

// The DATs, as datTokens walked them on the page, which a browser's worker
// cannot do: it has no DOMParser. Gives the first refusal, or null.
async function datsJob(m, { dats }) {
  return { kind: "dats", refusal: withDats(m, dats) };
}

let datsOfJob = null; // the DATs of the job running

onmessage = async ({ data }) => {
  try {
    const m = await coreReady;
    if (data.op !== "dats") withDats(m, data.dats);
    datsOfJob = data.dats ?? null;
    const job = { fix: fixJob, chip: chipJob, dats: datsJob }[data.op] ?? convertJob;
    const result = await job(m, data);
    if (result.report && result.kind !== "chip") result.report = shown(result.report, data.shownChunks, data.shownBanks);
    if (result.imageInfo) result.imageInfo = shown(result.imageInfo, data.shownChunks, data.shownBanks);
    postMessage({ type: "result", result });
  } catch (error) {
    postMessage({ type: "error", message: error?.message ?? String(error) });
  }
};
