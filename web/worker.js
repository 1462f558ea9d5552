
// The page's worker: this follows the module's code in one classic script,
// which the page starts as a Worker. It reads each file in slices, so that the
// page's memory holds a file's output and little more, and posts its
// progress; the page ends it to cancel.
const progressEvery = 100; // ms

const coreReady = started();

// A File or Blob as the core's input, read with FileReaderSync, which only
// workers have. Reports how far the reading has gone in `phase`.
function fileSource(blob, phase) {
  const reader = new FileReaderSync();
  let reported = performance.now();
  return {
    size: blob.size,
    read(position, into) {
      const buffer = reader.readAsArrayBuffer(blob.slice(position, position + into.length));
      const length = buffer.byteLength;
      into.set(new Uint8Array(buffer));
      const now = performance.now();
      if (phase && now - reported >= progressEvery) {
        reported = now;
        postMessage({ type: "progress", phase, done: position + length, total: blob.size });
      }
      return length;
    },
  };
}

// The core's output gathered into a Blob, a part per piece made straight
// from the core's memory: the Blob copies the bytes, so the worker keeps no
// copy of its own, and the parts share their bytes with the whole.
function blobSink() {
  const parts = [];
  return {
    add(view) {
      parts.push(new Blob([view]));
    },
    blob() {
      return new Blob(parts, { type: "application/octet-stream" });
    },
  };
}

function firstBytes(file) {
  return new Uint8Array(new FileReaderSync().readAsArrayBuffer(file.slice(0, headerBytes)));
}

// Converts one file; without a direction, the one its first bytes call for.
// A file that is empty, not a CPR for CPR to BIN, or a CPR for BIN to CPR
// comes back unconverted unless `force` is set.
function convertJob(m, { file, direction, limit128k, force }) {
  if (file.size === 0) return { kind: "empty" };
  const first = firstBytes(file);
  const isCpr = looksLikeCpr(m, first);
  const guessed = !direction;
  direction ??= isCpr ? "cpr2bin" : "bin2cpr";
  if (!force && direction === "cpr2bin" && !isCpr) return { kind: "not-cpr", firstBytes: Array.from(first) };
  if (!force && direction === "bin2cpr" && isCpr) return { kind: "is-cpr", firstBytes: Array.from(first) };

  const toCpr = direction === "bin2cpr";
  const result = { kind: "converted", direction, guessed, isCpr, report: null, hashes: null, reportedBytes: null };
  const sink = blobSink();
  Object.assign(result, coreConvert(m, toCpr, fileSource(file, "converting"), limit128k, sink));
  result.output = sink.blob();
  if (toCpr) {
    if (result.outcome === "Done") result.report = coreInfo(m, fileSource(result.output, "checking the CPR written"));
    return result;
  }
  // Under the 128k limit the conversion stops after a chunk: only the CPR
  // up to there is read again and judged, as a file of its own.
  if (limit128k && result.read < file.size) {
    result.reportedBytes = result.read;
    result.unreadBytes = file.size - result.read;
    result.report = coreInfo(m, cutSource(file, result.read, isCpr));
  } else {
    result.report = coreInfo(m, fileSource(file, "checking"));
  }
  // The BIN's hashes, of the file downloaded: info's are of the image it
  // reads, which the 128k limit may cut.
  const { report } = result;
  if (result.outcome !== "Done") return result;
  if (limit128k || !report.sha1) result.hashes = coreHash(m, fileSource(result.output, null));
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
    read(position, into) {
      const length = source.read(position, into);
      for (let at = Math.max(position, 4); at < Math.min(position + length, 8); at++) {
        into[at - position] = ((end - 8) >>> (8 * (at - 4))) & 0xff;
      }
      return length;
    },
  };
}

function fixJob(m, { file, reading, format }) {
  const sink = blobSink();
  const plan = coreFix(m, fileSource(file, "fixing"), { reading, format }, sink);
  if (plan.refusal === "") return { kind: "fixed", ...plan, output: sink.blob() };
  // Where ids and file order disagree, fix asks for a reading, and a
  // cartridge of more banks than a standard file holds for another format:
  // offer the choices that give a file.
  const works = (choice) => coreFix(m, fileSource(file, null), choice).refusal === "";
  const readings = reading ? [] : ["by-id", "by-order"].map((choice) => ({ reading: choice, format }));
  if (readings.length && readings.every(works)) return { kind: "fix-refused", refusal: plan.refusal, choices: readings };
  const formats = format ? [] : ["legacy", "extended"].map((choice) => ({ reading, format: choice }));
  return { kind: "fix-refused", refusal: plan.refusal, choices: formats.filter(works) };
}

// What the page shows of a report: the chunks it lists, without the banks'
// CRCs, so that the report of a file of thousands of chunks crosses to the
// page in little time.
function shown(report, chunks) {
  if (!report) return report;
  const { bank_crc32: _, ...rest } = report;
  return { ...rest, chunks: report.chunks.slice(0, chunks) };
}

onmessage = async ({ data }) => {
  try {
    const m = await coreReady;
    const job = data.op === "fix" ? fixJob : convertJob;
    const result = job(m, data);
    if (result.report) result.report = shown(result.report, data.shownChunks);
    postMessage({ type: "result", result });
  } catch (error) {
    postMessage({ type: "error", message: error?.message ?? String(error) });
  }
};
