// What the web tests share: where the builds are, the native CLI as the
// reference, crafted inputs, and the system's Chromium.
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import CRC32 from "crc-32";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const webDir = resolve(process.env.BANKSMITH_WEB_DIR ?? join(root, "build-web/web"));
export const cliPath = resolve(process.env.BANKSMITH_CLI ?? join(root, "build/cli/banksmith-cli"));
export const pageUrl = pathToFileURL(join(webDir, "banksmith.html")).href;

export function temporaryDir() {
  return mkdtempSync(join(tmpdir(), "banksmith-web-"));
}

function runCli(args, cwd = undefined) {
  const run = spawnSync(cliPath, args, { maxBuffer: 1 << 30, cwd });
  if (run.error) throw run.error;
  return run;
}

// What `banksmith-cli bin2cpr` or `cpr2bin` writes for these bytes.
export function cliConvert(command, bytes, limit128k) {
  const dir = temporaryDir();
  try {
    writeFileSync(join(dir, "in"), bytes);
    const run = runCli([command, ...(limit128k ? ["--limit-128k"] : []), join(dir, "in"), join(dir, "out")]);
    if (run.status !== 0) throw new Error(`${command} exited ${run.status}: ${run.stderr}`);
    return new Uint8Array(readFileSync(join(dir, "out")));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// What `banksmith-cli fix [FLAGS]` writes for these bytes: the file, or null
// with its exit status when it refuses.
export function cliFix(bytes, flags = []) {
  const dir = temporaryDir();
  try {
    writeFileSync(join(dir, "in.cpr"), bytes);
    const run = runCli(["fix", ...flags, join(dir, "in.cpr"), join(dir, "out.cpr")]);
    if (run.status !== 0) return { status: run.status, bytes: null };
    return { status: 0, bytes: new Uint8Array(readFileSync(join(dir, "out.cpr"))) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The object `banksmith-cli info --json [FLAGS]` prints for these bytes.
export function cliInfo(bytes, flags = []) {
  const dir = temporaryDir();
  try {
    writeFileSync(join(dir, "in.cpr"), bytes);
    const run = runCli(["info", "--json", ...flags, join(dir, "in.cpr")]);
    if (run.status !== 0 && run.status !== 1) throw new Error(`info exited ${run.status}: ${run.stderr}`);
    return JSON.parse(run.stdout.toString("utf8"));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The object `banksmith-cli id --json` prints for these bytes.
export function cliId(bytes) {
  const dir = temporaryDir();
  try {
    writeFileSync(join(dir, "in"), bytes);
    const run = runCli(["id", "--json", join(dir, "in")]);
    if (run.status !== 0 && run.status !== 1) throw new Error(`id exited ${run.status}: ${run.stderr}`);
    return JSON.parse(run.stdout.toString("utf8"));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The file `banksmith-cli build --format FORMAT` writes of these BIN files,
// given as [bank, bytes].
export function cliBuild(format, files) {
  const dir = temporaryDir();
  try {
    const banks = files.map(([bank, bytes], i) => {
      writeFileSync(join(dir, `${i}.bin`), bytes);
      return `${bank}=${join(dir, `${i}.bin`)}`;
    });
    const run = runCli(["build", "--format", format, join(dir, "out.cpr"), ...banks]);
    if (run.status !== 0) throw new Error(`build exited ${run.status}: ${run.stderr}`);
    return new Uint8Array(readFileSync(join(dir, "out.cpr")));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// What `info --json --dat DAT... NAME` prints, the DATs ({ name, text })
// and the file written into one folder and named relative to it, as the
// page and the module name them; its exit status with it.
export function cliInfoWithDats(name, bytes, dats) {
  const dir = temporaryDir();
  try {
    writeFileSync(join(dir, name), bytes);
    for (const dat of dats) writeFileSync(join(dir, dat.name), dat.text);
    const run = runCli(["info", "--json", ...dats.flatMap((dat) => ["--dat", dat.name]), name], dir);
    return { status: run.status, stdout: run.stdout.toString("utf8"), stderr: run.stderr.toString("utf8") };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// CRC-32 in eight lower-case hex digits, as the reports print it. Node's own
// zlib.crc32 is newer than the Node.js of Debian 12.
export const crc32Hex = (bytes) => (CRC32.buf(bytes) >>> 0).toString(16).padStart(8, "0");

// A DAT of one game whose one file is `bytes`, named `rom`.
// The DAT documents that every parser must take alike, the C++ suite's table
// (tests/inspect/dat_documents.json), each with its text: its lines joined.
// Its <rom> is these 3 bytes.
export const datRomBytes = Buffer.from("abc");
export function datDocuments() {
  const table = JSON.parse(readFileSync(new URL("../inspect/dat_documents.json", import.meta.url), "utf8"));
  const withText = (row) => ({ ...row, text: row.lines.join("\n") });
  return { read: table.read.map(withText), refused: table.refused.map(withText) };
}

// The parser's reason, in words: no error number in their place.
export const inWords = (reason) => /[A-Za-z]{3}/.test(reason) && !/0x[0-9A-Fa-f]/.test(reason);

export function datOf(rom, bytes) {
  const crc = crc32Hex(bytes);
  const sha1 = createHash("sha1").update(bytes).digest("hex");
  return `<?xml version="1.0"?>\n<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management Datafile//EN" "http://www.logiqx.com/Dats/datafile.dtd">\n` +
    `<datafile>\n<header><name>Test</name></header>\n<game name="Game"><description>Game &amp; Co</description>\n` +
    `<rom name="${rom}" size="${bytes.length}" crc="${crc}" sha1="${sha1}"/>\n</game>\n</datafile>\n`;
}

// What `banksmith-cli chip [FLAGS] OUTPUT NAMES...` makes of these files
// ([name, bytes]), run in a folder of their own: its exit status, the image
// (null when refused), stderr (the slot table, or the refusal) and the
// object `--json` prints (null when refused).
export function cliChip(files, flags = [], output = "chip.bin") {
  const dir = temporaryDir();
  try {
    for (const [name, bytes] of files) writeFileSync(join(dir, name), bytes);
    const args = ["chip", ...flags, output, ...files.map(([name]) => name)];
    const run = spawnSync(cliPath, args, { cwd: dir, maxBuffer: 1 << 30 });
    if (run.error) throw run.error;
    const stderr = run.stderr.toString("utf8");
    if (run.status !== 0) return { status: run.status, bytes: null, stderr, json: null };
    const bytes = new Uint8Array(readFileSync(join(dir, output)));
    const json = spawnSync(cliPath, ["chip", "--json", ...args.slice(1)], { cwd: dir, encoding: "utf8" });
    return { status: 0, bytes, stderr, json: JSON.parse(json.stdout) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Bytes that differ from block to block, the same on every run.
export function pattern(length, seed = 1) {
  const bytes = new Uint8Array(length);
  let state = seed >>> 0 || 1;
  for (let i = 0; i < length; i++) {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    bytes[i] = state & 0xff;
  }
  return bytes;
}

const block = 16384;

const concat = (...parts) => Buffer.concat(parts.map((part) => Buffer.from(part)));
const le32 = (n) => {
  const bytes = Buffer.alloc(4);
  bytes.writeUInt32LE(n >>> 0);
  return bytes;
};
const blockId = (k) => `cb${String(k).padStart(2, "0")}`;

export const chunk = (id, length, data = pattern(length, length + 7)) =>
  concat(Buffer.from(id, "latin1"), le32(length), data);

export const cpr = (body, formType = "AMS!") =>
  concat("RIFF", le32(4 + body.length), formType, body);

export const cprOfBlocks = (count, length = block) =>
  cpr(concat(...Array.from({ length: count }, (_, k) => chunk(blockId(k), length, pattern(length, k + 1)))));

// A BIN image of `banks` banks holding, in each eight, what the map of the
// banks tells apart: a ROM header named GAME0, GAME1…, code, only 0x00, only
// 0xFF, and banks that repeat the two before the zeros.
export function mappedImage(banks) {
  const image = new Uint8Array(banks * block);
  for (let k = 0; k < banks; k++) {
    const bank = image.subarray(k * block, (k + 1) * block);
    const kind = k % 8;
    if (kind === 3) continue;
    if (kind === 4) bank.fill(0xff);
    else if (kind === 5 || kind === 6) bank.set(image.subarray((k - 4) * block, (k - 3) * block));
    else bank.set(pattern(block, k + 1));
    if (kind === 0) {
      // A foreground ROM 1.0 whose name table, at &C010, holds its name.
      const name = Buffer.from(`GAME${k / 8}`, "latin1");
      name[name.length - 1] |= 0x80;
      bank.set([0x00, 0x01, 0x00, 0x00, 0x10, 0xc0], 0);
      bank.set(name, 0x10);
    }
  }
  return image;
}

// Inputs for both directions: images of the sizes where the block arithmetic
// and the 128K option turn, and CPR files odd and malformed in each way that
// info warns about.
export const inputs = [
  ["empty", new Uint8Array(0)],
  ["1 byte", Uint8Array.of(0x41)],
  ["one block", pattern(block)],
  ["one block + 1", pattern(block + 1)],
  ["128 KiB - 1", pattern(8 * block - 1)],
  ["128 KiB", pattern(8 * block)],
  ["128 KiB + 1", pattern(8 * block + 1)],
  ["CPR of 3 blocks", cprOfBlocks(3)],
  ["CPR of 33 blocks", cprOfBlocks(33)],
  ["CPR, 10 chunks of 16385: the 128K option stops inside", cprOfBlocks(10, block + 1)],
  ["CPR, header only", cpr(new Uint8Array(0))],
  ["CPR, header cut short", cpr(new Uint8Array(0)).subarray(0, 7)],
  ["CPR, form type AMS with a space", cpr(chunk("cb00", block), "AMS ")],
  ["CPR, RIFX and a wrong RIFF size", concat("RIFX", le32(99), "AMS!", chunk("cb00", block))],
  ["CPR, ids out of order", cpr(concat(chunk("cb01", block), chunk("cb00", block)))],
  ["CPR, odd length", cpr(concat(chunk("cb00", 3), chunk("cb01", block)))],
  ["CPR, chunk longer than a block", cpr(chunk("cb00", 40000))],
  ["CPR, cut short inside a chunk", cpr(chunk("cb00", block)).subarray(0, 5000)],
  ["CPR, length 0xFFFFFFFF", cpr(chunk("cb00", 0xffffffff, pattern(100)))],
  ["CPR, record header cut short", concat(cpr(chunk("cb00", block)), "cb01\x01")],
  ["CPR, 2 trailing bytes", concat(cpr(chunk("cb00", block)), "\0\0")],
  ["CPR, foreign chunk", cpr(concat(chunk("fmt ", 16), chunk("cb00", block)))],
  ["CPR, ids of bytes above ASCII", cpr(concat(chunk("\xff\x80b0", 10), chunk("c\0\x7f1", block)))],
  ["random bytes", pattern(70000, 99)],
];

export const chromiumPath = process.env.BANKSMITH_CHROMIUM ?? "/usr/bin/chromium";

// The system's Chromium, headless, with a fresh profile, as root, with
// nothing that reaches the network by itself.
export async function launchChromium() {
  const { chromium } = await import("playwright-core");
  const profile = temporaryDir();
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    acceptDownloads: true,
    viewport: { width: 1000, height: 800 },
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  const close = async () => {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { context, close };
}

// Chooses a file through the button's file chooser; resolves to the download
// it gives.
export async function convertThroughChooser(page, button, file) {
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click(button)]);
  const [download] = await Promise.all([page.waitForEvent("download"), chooser.setFiles(file)]);
  return download;
}

export async function downloadedBytes(download) {
  return new Uint8Array(readFileSync(await download.path()));
}

// Files people drop by mistake or get from bad dumps.
export const pngBytes = concat(Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a), pattern(3000, 5));
export const cutShortCpr = cprOfBlocks(3).subarray(0, 12 + 3 * (8 + block) - 20);
export const swappedCpr = cpr(concat(chunk("cb01", block, pattern(block, 2)), chunk("cb00", block, pattern(block, 1))));
