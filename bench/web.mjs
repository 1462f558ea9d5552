// Speed and memory of banksmith.mjs in Node against the native banksmith-cli,
// and of banksmith.html in headless Chromium.
//
//   node bench/web.mjs [--smoke] CLI MODULE [PAGE]
//
// Converts images of 512 KiB and 64 MiB both ways, BENCH_RUNS times (5) in
// turn, and prints the median times, the module's ratio to the CLI, and the
// time to write a fresh buffer of the image's size once, the floor of a warm
// call, whose output is such a buffer (on a virtual machine whose page
// faults are slow, most of it). The module is timed from bytes in JavaScript to bytes in JavaScript (the copy
// into its memory, the conversion, the copy out), cold and warm: cold is the
// first call in a fresh Node process that has imported the module, warm a
// later call in this one. The CLI is timed as a script runs it, the whole
// process from file to file. Before that, on the module's first
// calls: its memory after a conversion of 4 MiB each way, against the input
// plus the output plus 16 MiB. --smoke: 1 MiB, one run.
//
// With PAGE (banksmith.html): a BIN of 512 MiB (--smoke: 8 MiB) through BIN
// TO CPR and a CPR just under 512 MiB through CPR TO BIN, chosen as a person
// chooses them; the same at 256 MiB (--smoke: 4 MiB); and that CPR of 256 MiB
// through CPR TO BIN under the 128k limit. While each converts, a
// requestAnimationFrame probe in the page takes the largest gap between
// frames, from the choice to the report laid out after the download, and the
// browser's processes are sampled for their memory: the peak of their summed
// resident sizes over the run, less what they held before it, against the
// output + 64 MiB. --page: the page alone.
import { spawnSync } from "node:child_process";
import { randomFillSync } from "node:crypto";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const args = process.argv.slice(2);
const flag = (name) => args[0] === name && Boolean(args.shift());
const smoke = flag("--smoke");
const pageOnly = flag("--page");
if (args.length !== 2 && args.length !== 3) {
  console.error("usage: node bench/web.mjs [--smoke] [--page] CLI MODULE [PAGE]");
  process.exit(2);
}
const [cli, modulePath, pagePath] = args.map((path) => resolve(path));
const banksmith = await import(pathToFileURL(modulePath).href);

const KiB = 1024;
const MiB = 1024 * KiB;
const sizes = smoke ? [MiB] : [512 * KiB, 64 * MiB];
const runs = smoke ? 1 : Number(process.env.BENCH_RUNS ?? 5);
const work = mkdtempSync(join(tmpdir(), "banksmith-web-bench-"));
process.on("exit", () => rmSync(work, { recursive: true, force: true }));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const mib = (bytes) => (bytes / MiB).toFixed(1);

function cliConvert(command, input) {
  const output = join(work, "out");
  rmSync(output, { force: true });
  const start = performance.now();
  const run = spawnSync(cli, [command, input, output]);
  const elapsed = performance.now() - start;
  if (run.status !== 0) throw new Error(`${command} exited ${run.status}: ${run.stderr}`);
  return elapsed;
}

// The first conversion of a fresh Node process, timed inside it.
function coldConvert(name, file) {
  const script = `
    const banksmith = await import(process.argv[1]);
    const bytes = new Uint8Array((await import("node:fs")).readFileSync(process.argv[2]));
    const start = performance.now();
    const { outcome } = await banksmith[process.argv[3]](bytes);
    if (outcome !== "Done") process.exit(1);
    console.log(performance.now() - start);`;
  const call = name === "bin2cpr" ? "binToCpr" : "cprToBin";
  const run = spawnSync(process.execPath, ["--input-type=module", "-e", script, pathToFileURL(modulePath).href, file, call]);
  if (run.status !== 0) throw new Error(`a cold ${name} failed: ${run.stderr}`);
  return Number(run.stdout.toString());
}

// What a warm call cannot go below: writing a fresh buffer of `size` bytes
// once, as the output is (the first touch of each page of it).
function firstTouch(size) {
  const start = performance.now();
  new Uint8Array(size).fill(1);
  return performance.now() - start;
}

async function moduleConvert(convert, bytes) {
  const start = performance.now();
  const { outcome } = await convert(bytes);
  const elapsed = performance.now() - start;
  if (outcome !== "Done") throw new Error(`the module's conversion gave ${outcome}`);
  return elapsed;
}

// A BIN image of `size` random bytes and its CPR, on disk and in memory.
function images(size) {
  const bin = join(work, `${size}.bin`);
  const cpr = join(work, `${size}.cpr`);
  writeFileSync(bin, randomFillSync(new Uint8Array(size)));
  cliConvert("bin2cpr", bin);
  writeFileSync(cpr, readFileSync(join(work, "out")));
  return { bin, cpr, binBytes: new Uint8Array(readFileSync(bin)), cprBytes: new Uint8Array(readFileSync(cpr)) };
}

if (!pageOnly) await benchModule();
if (pagePath) await benchPage();

async function benchModule() {
  const memorySize = smoke ? MiB : 4 * MiB;
  const forMemory = images(memorySize);
  console.log(`module memory after converting ${mib(memorySize)} MiB each way (bound: input + output + 16 MiB)`);
  for (const [name, convert, input] of [
    ["bin2cpr", banksmith.binToCpr, forMemory.binBytes],
    ["cpr2bin", banksmith.cprToBin, forMemory.cprBytes],
  ]) {
    const { bytes } = await convert(input);
    const memory = await banksmith.memoryBytes();
    const bound = input.length + bytes.length + 16 * MiB;
    console.log(`  ${name}  ${mib(memory)} MiB   bound ${mib(bound)} MiB   ${memory <= bound ? "within" : "OVER"}`);
  }

  console.log(`time: median of ${runs} runs; the module from bytes to bytes, the CLI from file to file`);
  for (const size of sizes) {
    const { bin, cpr, binBytes, cprBytes } = images(size);
    for (const [name, convert, bytes, file] of [
      ["bin2cpr", banksmith.binToCpr, binBytes, bin],
      ["cpr2bin", banksmith.cprToBin, cprBytes, cpr],
    ]) {
      const coldTimes = [];
      const moduleTimes = [];
      const cliTimes = [];
      const touchTimes = [];
      for (let run = 0; run < runs; run++) {
        coldTimes.push(coldConvert(name, file));
        moduleTimes.push(await moduleConvert(convert, bytes));
        cliTimes.push(cliConvert(name, file));
        touchTimes.push(firstTouch(size));
      }
      const [cold, m, c, touch] = [coldTimes, moduleTimes, cliTimes, touchTimes].map(median);
      const label = size < MiB ? `${size / KiB} KiB` : `${size / MiB} MiB`;
      const ms = (t) => t.toFixed(1).padStart(7);
      console.log(`  ${name} ${label.padStart(7)}  module cold ${ms(cold)} ms, warm ${ms(m)} ms   CLI ${ms(c)} ms   ratio cold ${(cold / c).toFixed(2)}, warm ${(m / c).toFixed(2)}   fresh output ${ms(touch)} ms`);
    }
  }

}

// The resident size of this process's descendants (the browser's processes),
// in bytes.
function browserRss() {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone since the listing
    }
  }
  let total = 0;
  const walk = (pid) => {
    for (const child of children.get(pid) ?? []) {
      try {
        const rss = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${child}/status`, "utf8"));
        if (rss) total += Number(rss[1]) * KiB;
      } catch {
        // gone since the listing
      }
      walk(child);
    }
  };
  walk(process.pid);
  return total;
}

async function benchPage() {
  const { launchChromium } = await import(pathToFileURL(resolve(dirname(fileURLToPath(import.meta.url)), "../tests/web/support.mjs")).href);
  // The page takes files up to 512 MiB: BINs of that size and half, and the
  // CPR of each 1 MiB smaller, which its chunk headers bring just under it.
  const files = {};
  for (const size of smoke ? [4 * MiB, 8 * MiB] : [256 * MiB, 512 * MiB]) {
    const bin = join(work, `page-${size}.bin`);
    writeFileSync(bin, randomFillSync(new Uint8Array(size)));
    const smaller = join(work, "smaller.bin");
    writeFileSync(smaller, readFileSync(bin).subarray(0, size - MiB));
    cliConvert("bin2cpr", smaller);
    rmSync(smaller);
    const cpr = join(work, `page-${size}.cpr`);
    writeFileSync(cpr, readFileSync(join(work, "out")));
    rmSync(join(work, "out"));
    files[size] = { bin, cpr };
  }
  const [small, large] = Object.values(files);
  const runs = [
    ["bin2cpr", "#bin-to-cpr", large.bin, false],
    ["cpr2bin", "#cpr-to-bin", large.cpr, false],
    ["bin2cpr", "#bin-to-cpr", small.bin, false],
    ["cpr2bin", "#cpr-to-bin", small.cpr, false],
    ["cpr2bin, 128k", "#cpr-to-bin", small.cpr, true],
  ];

  console.log(`the page in headless Chromium: the largest gap between frames while a file converts, and the browser's memory`);
  const browser = await launchChromium();
  try {
    for (const [name, button, file, limit128k] of runs) {
      const page = await browser.context.newPage();
      await page.goto(pathToFileURL(pagePath).href);
      await page.getByLabel("Limit output to 128k").setChecked(limit128k);
      await page.waitForTimeout(500); // the worker compiles the module
      await page.evaluate(() => {
        const probe = (window.frameProbe = { largest: 0, frames: 0, last: null });
        const tick = (time) => {
          if (probe.last !== null) probe.largest = Math.max(probe.largest, time - probe.last);
          probe.last = time;
          probe.frames++;
          requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      });
      const before = browserRss();
      let peak = before;
      const sampler = setInterval(() => (peak = Math.max(peak, browserRss())), 100);
      const start = performance.now();
      let downloaded = null;
      const downloading = page.waitForEvent("download", { timeout: 0 }).then((download) => {
        downloaded = performance.now() - start;
        return download;
      });
      const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click(button)]);
      await chooser.setFiles(file);
      await page.waitForFunction(() => ["done", "warning", "error"].includes(document.querySelector("#results > li")?.dataset.kind),
        null, { timeout: 0, polling: 500 });
      const elapsed = performance.now() - start;
      const headline = await page.locator("#results .headline").first().textContent();
      if (downloaded === null) throw new Error(`${name}: no download; the page says: ${headline}`);
      const download = await downloading;
      // The report laid out and the download written count too.
      await page.waitForTimeout(1000);
      clearInterval(sampler);
      peak = Math.max(peak, browserRss());
      const { largest, frames } = await page.evaluate(() => window.frameProbe);
      const output = statSync(await download.path()).size;
      await download.delete();
      const used = peak - before;
      const bound = output + 64 * MiB;
      const scope = await page.locator("#results .scope").count() ? " (the report: only the chunks read)" : "";
      console.log(`  ${name.padEnd(13)} ${mib(statSync(file).size).padStart(5)} MiB  download at ${(downloaded / 1000).toFixed(1)} s, done at ${(elapsed / 1000).toFixed(1)} s, ` +
        `${frames} frames, largest gap ${largest.toFixed(0)} ms   memory +${mib(used)} MiB for ${mib(output)} MiB out ` +
        `(bound ${mib(bound)} MiB, ${used <= bound ? "within" : "OVER"})${scope}`);
      await page.close();
    }
  } finally {
    await browser.close();
  }
}
