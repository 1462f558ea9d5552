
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
      const piece = new Uint8Array(reader.readAsArrayBuffer(blob.slice(position, position + into.length)));
      into.set(piece);
      const now = performance.now();
      if (phase && now - reported >= progressEvery) {
        reported = now;
        postMessage({ type: "progress", phase, done: position + piece.length, total: blob.size });
      }
      return piece.length;
    },
  };
}

// The core's output gathered into a Blob: a part of its own for every
// 16 MiB, so that the worker holds no more than that, and one Blob of the
// parts at the end, which shares their bytes.
function blobSink() {
  const parts = [];
  let pieces = [];
  let held = 0;
  return {
    add(view) {
      pieces.push(view.slice());
      held += view.length;
      if (held >= 16 << 20) {
        parts.push(new Blob(pieces));
        pieces = [];
        held = 0;
      }
    },
    blob() {
      return new Blob([...parts, ...pieces], { type: "application/octet-stream" });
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
  const result = { kind: "converted", direction, guessed, isCpr, report: null, hashes: null };
  // The CPR read is judged before it is converted, so that the verdict
  // comes with the download.
  if (!toCpr) result.report = coreInfo(m, fileSource(file, "checking"));
  const sink = blobSink();
  Object.assign(result, coreConvert(m, toCpr, fileSource(file, "converting"), limit128k, sink));
  result.output = sink.blob();
  if (toCpr && result.outcome === "Done") result.report = coreInfo(m, fileSource(result.output, "checking the CPR written"));
  // The BIN's hashes, of the file downloaded: info's are of the whole image,
  // which is that file unless the 128k limit cut it.
  const { report } = result;
  if (toCpr || result.outcome !== "Done") return result;
  if (limit128k || !report.sha1) result.hashes = coreHash(m, fileSource(result.output, null));
  else result.hashes = { size: report.bin_size, crc32: report.crc32, sha1: report.sha1 };
  return result;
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
