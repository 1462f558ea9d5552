
// The page: the dialog program's two buttons and check box, with the file
// chooser for its Open dialog and a download for its Save As, and the CLI's
// `chip` with its five choices. The core runs in a Worker made from the
// module's code inside the page, so the page keeps painting while a large
// file converts, and Cancel ends the worker.
const maxInputBytes = 512 * 1024 * 1024;
// A report's chunk table lists the first chunks only, enough for any
// cartridge of cb00 to cb95: a thousand rows hold the page for half a second
// as they are laid out.
const shownChunks = 128;
// The map of the banks draws the first banks only: a cartridge's most, 512
// banks of an extended file, and room to spare.
const shownBanks = 1024;
const foldedPast = 32; // chunks, a standard cartridge's most: past that the report comes folded
const progressDelay = 300; // ms of work before the progress bar shows

const byId = (id) => document.getElementById(id);
const chooser = byId("chooser");
const limitBox = byId("limit-128k");
const results = byId("results");
const chipButton = byId("chip-image");
const chipSection = byId("chip");
const chipResults = byId("chip-results");
const chipChoices = { slot: byId("chip-slot"), chip: byId("chip-type"), fill: byId("chip-fill"), board: byId("chip-board"), reading: byId("chip-reading") };

const directions = {
  bin2cpr: { button: byId("bin-to-cpr"), name: "BIN TO CPR", to: ".cpr", what: "a CPR" },
  cpr2bin: { button: byId("cpr-to-bin"), name: "CPR TO BIN", to: ".bin", what: "a BIN" },
};

// The readers of info's verdicts, as people know them; the first three are
// Banksmith's own readings, against which the others are judged.
const ownReadings = new Set(["cpr2bin", "by-id", "by-order"]);
const readerNames = {
  mame: "MAME",
  caprice32: "Caprice32",
  "libretro-cap32": "libretro-cap32",
  cpcec: "CPCEC",
  arnold: "Arnold",
  cpccore: "CPCCore",
  1984: "1984",
  cpcsyntaxerror: "CPCSyntaxError",
};

// ---- The worker and its queue ------------------------------------------

const workerUrl = URL.createObjectURL(new Blob([byId("worker-source").textContent], { type: "text/javascript" }));
let worker = null;
let running = null; // the task in the worker
const queue = [];

function startWorker() {
  worker = new Worker(workerUrl, { name: "banksmith" });
  worker.addEventListener("message", ({ data }) => {
    if (!running) return;
    if (data.type === "progress") return running.progress(data);
    const task = running;
    running = null;
    if (data.type === "result") task.done(data.result);
    else task.failed(new Error(data.message));
    next();
  });
  worker.addEventListener("error", (event) => {
    event.preventDefault();
    const task = running;
    running = null;
    // A worker that fails to start fails every task; a new one is tried for the next.
    worker.terminate();
    startWorker();
    task?.failed(new Error(event.message || "the converter could not start"));
    next();
  });
}

// Runs `message` in the worker after the tasks before it; `task` is told
// its progress and its end.
function enqueue(message, task) {
  queue.push(Object.assign(task, { message }));
  next();
}

function next() {
  if (running || queue.length === 0) return;
  running = queue.shift();
  running.started?.();
  worker.postMessage(running.message);
}

// Ends a task: a waiting one leaves the queue, a running one ends with its
// worker, and a new worker takes the tasks after it.
function cancel(task) {
  const waiting = queue.indexOf(task);
  if (waiting >= 0) queue.splice(waiting, 1);
  if (running === task) {
    running = null;
    worker.terminate();
    startWorker();
  }
  task.cancelled();
  next();
}

startWorker();

// ---- Choosing and dropping files ---------------------------------------

let chosen = null; // the direction and the option, or the chip's choices, as they stood at the click
let latestBatch = [];
let latestChip = null;

for (const [key, direction] of Object.entries(directions)) {
  const { button } = direction;
  button.addEventListener("click", () => {
    chosen = { direction: key, limit128k: limitBox.checked };
    chooser.value = "";
    chooser.click();
  });
  button.addEventListener("dragover", (event) => {
    event.preventDefault();
    event.stopPropagation();
    event.dataTransfer.dropEffect = "copy";
    button.classList.add("drop-target");
  });
  button.addEventListener("dragleave", () => button.classList.remove("drop-target"));
  button.addEventListener("drop", (event) => {
    event.preventDefault();
    event.stopPropagation();
    button.classList.remove("drop-target");
    startBatch([...event.dataTransfer.files], key, limitBox.checked);
  });
}

chooser.addEventListener("change", () => {
  if (chosen?.chip) startChip([...chooser.files], chosen.chip);
  else if (chosen) startBatch([...chooser.files], chosen.direction, chosen.limit128k);
});

// The chip's cartridges, chosen or dropped on its section, in slot order.
const chipOptions = () => Object.fromEntries(Object.entries(chipChoices).map(([key, select]) => [key, select.value]));
chipButton.addEventListener("click", () => {
  chosen = { chip: chipOptions() };
  chooser.value = "";
  chooser.click();
});
chipSection.addEventListener("dragover", (event) => {
  event.preventDefault();
  event.stopPropagation();
  event.dataTransfer.dropEffect = "copy";
  chipButton.classList.add("drop-target");
});
chipSection.addEventListener("dragleave", (event) => {
  if (!chipSection.contains(event.relatedTarget)) chipButton.classList.remove("drop-target");
});
chipSection.addEventListener("drop", (event) => {
  event.preventDefault();
  event.stopPropagation();
  chipButton.classList.remove("drop-target");
  startChip([...event.dataTransfer.files], chipOptions());
});

// As the 128k box does, a choice changed after a chip redoes the latest
// chip without downloading it; its link downloads.
for (const select of Object.values(chipChoices)) {
  select.addEventListener("change", () => latestChip?.run({ options: chipOptions() }, { atOnce: false }));
}

function startChip(files, options) {
  if (files.length === 0) return;
  latestChip = new ChipItem(files, options);
  chipResults.prepend(latestChip.node);
  latestChip.run();
}

// Dropped beside the buttons, each file goes the way its bytes call for.
document.addEventListener("dragover", (event) => {
  event.preventDefault();
  document.body.classList.add("drop-target");
});
document.addEventListener("dragleave", (event) => {
  if (!event.relatedTarget) document.body.classList.remove("drop-target");
});
document.addEventListener("drop", (event) => {
  event.preventDefault();
  document.body.classList.remove("drop-target");
  startBatch([...event.dataTransfer.files], null, limitBox.checked);
});

// The box redoes the latest files' conversions as it now stands, without
// downloading them: nobody asked for a file, and a browser that asks where to
// save would open its dialog for a ticked box. Each line's link downloads.
limitBox.addEventListener("change", () => {
  for (const item of latestBatch) {
    if (item.hasOutput) item.run({ limit128k: limitBox.checked }, { atOnce: false });
  }
});

async function startBatch(files, direction, limit128k) {
  const datFlags = await Promise.all(files.map(isDat));
  const dats = files.filter((_, k) => datFlags[k]);
  const cartridges = files.filter((_, k) => !datFlags[k]);
  if (dats.length > 0) await loadDats(dats);
  if (cartridges.length === 0) return;
  latestBatch = cartridges.map((file) => new Item(file, direction, limit128k, cartridges.length === 1));
  results.prepend(...latestBatch.map((item) => item.node));
  for (const item of latestBatch) item.run();
}

// ---- DAT files ----------------------------------------------------------

// DAT files dropped or chosen beside the cartridges: the files converted
// after them are matched against them too, until other DATs come.
let currentDats = null; // { version, dats: [{ name, walked }] }
let datVersion = 0;

// A DAT is told by its first bytes, whatever its name: XML, where a
// cartridge file begins "RIFF" or with a Z80's code ("*.dat" names both).
async function isDat(file) {
  const first = (await file.slice(0, 256).text()).replace(/^\uFEFF?\s*/, "");
  return /^<(\?xml|!DOCTYPE\s+datafile|datafile)\b/.test(first);
}

// Reads the DATs here, as a worker has no XML parser, and has the worker
// check them before the cartridges after them are converted; a refusal is
// shown, and those files are converted without them.
async function loadDats(files) {
  const names = files.map((file) => file.name).join(", ");
  const node = element("li", { className: "result" });
  const shown = (kind, label, text) => {
    node.dataset.kind = kind;
    node.replaceChildren(element("p", { className: "headline" }, element("span", { className: "label" }, label), " ", text));
  };
  shown("working", "Reading", `${names}…`);
  results.prepend(node);
  let read;
  try {
    read = await Promise.all(files.map(async (file) => ({ name: file.name, walked: datTokens(await file.text(), DOMParser) })));
  } catch (error) {
    return shown("error", "Not read:", `${names} could not be read: ${error.message}`);
  }
  const dats = { version: ++datVersion, dats: read };
  currentDats = dats;
  enqueue({ op: "dats", dats }, {
    done: ({ refusal }) => {
      if (!refusal) return shown("done", "Matching against:", `${names}: each file's report names its entry.`);
      if (currentDats === dats) currentDats = null;
      shown("error", "Not a DAT file:", `${refusal}. The files dropped with it are converted without it.`);
    },
    failed: (error) => shown("error", "Not read:", `${names} could not be read: ${error.message}`),
    cancelled: () => shown("error", "Not read:", `${names} was not read.`),
  });
}

// ---- One file's line ----------------------------------------------------

class Item {
  constructor(file, direction, limit128k, open) {
    this.file = file;
    this.job = { direction, limit128k, force: false };
    this.open = open; // the full report shown at once
    this.urls = [];
    this.hasOutput = false;
    this.node = element("li", { className: "result" });
  }

  // Converts the file with these changes to its job; the output downloads
  // at once unless `atOnce` is false.
  run(changes = {}, { atOnce = true } = {}) {
    Object.assign(this.job, changes);
    this.atOnce = atOnce;
    this.hasOutput = false;
    this.clear();
    const { file } = this;
    if (file.size > maxInputBytes) {
      return this.show("error", "Not read:",
        `${file.name} is ${mebibytes(file.size)}, more than the 512 MiB this page converts.`);
    }
    this.node.dataset.kind = "working";
    this.work(this.node, "Converting", { op: "convert", file, shownChunks, shownBanks, dats: currentDats, ...this.job }, (result) => this.converted(result), () =>
      this.show("error", "Cancelled:", `${file.name} was not converted, and nothing was downloaded.`));
  }

  // Fixes the file; `choice` holds the reading and format the user chose.
  fix(choice = {}) {
    this.node.querySelector(".fix")?.remove();
    const box = element("div", { className: "fix" });
    this.node.insertBefore(box, this.node.querySelector(".report"));
    this.work(box, "Fixing", { op: "fix", file: this.file, ...choice }, (result) => this.fixed(box, result), () =>
      box.replaceChildren(element("p", {}, "Fix cancelled: nothing was downloaded.")));
  }

  // Puts the task in the queue, with a line in `box` that shows a progress
  // bar and Cancel once the work has taken long enough to need them.
  work(box, verb, message, done, cancelled) {
    const bar = element("progress", { max: 1, value: 0, ariaLabel: "Progress" });
    const label = element("span", {}, "Waiting…");
    const stop = element("button", { type: "button", className: "cancel" }, "Cancel");
    const row = element("div", { className: "working", hidden: true }, label, bar, stop);
    const headline = element("p", { className: "headline" }, `${verb} ${this.file.name}…`);
    box.append(headline, row);
    const timer = setTimeout(() => (row.hidden = false), progressDelay);
    const end = () => {
      clearTimeout(timer);
      headline.remove();
      row.remove();
    };
    const task = {
      started: () => (label.textContent = `${verb}…`),
      progress: ({ phase, done: at, total }) => {
        row.hidden = false;
        bar.value = total ? at / total : 0;
        label.textContent = `${capitalised(phase)}: ${Math.floor((100 * at) / (total || 1))} %`;
      },
      done: (result) => {
        end();
        done(result);
      },
      failed: (error) => {
        end();
        this.show("error", "Not converted:", `${this.file.name} could not be read or converted: ${error.message}`);
      },
      cancelled: () => {
        end();
        cancelled();
      },
    };
    stop.addEventListener("click", () => cancel(task));
    enqueue(message, task);
  }

  clear() {
    for (const url of this.urls) URL.revokeObjectURL(url);
    this.urls = [];
    this.node.replaceChildren();
  }

  // Replaces the line; the links made for it stay valid.
  show(kind, label, text, ...more) {
    this.node.replaceChildren();
    this.node.dataset.kind = kind;
    this.node.append(element("p", { className: "headline" }, element("span", { className: "label" }, label), " ", text), ...more);
  }

  // A link that downloads `blob` as `name`; clicked once at once if `atOnce`.
  download(blob, name, text, atOnce = true) {
    const url = URL.createObjectURL(blob);
    this.urls.push(url);
    const link = element("a", { href: url, download: name, className: "download" }, text);
    link.addEventListener("click", (event) => event.stopPropagation());
    if (!atOnce) return link;
    const once = element("a", { href: url, download: name, hidden: true });
    document.body.append(once);
    once.click();
    once.remove();
    return link;
  }

  converted(result) {
    const { file } = this;
    if (result.kind === "empty") {
      return this.show("error", "Not converted:", `${file.name} is empty (0 bytes): there is nothing to convert.`);
    }
    if (result.kind === "not-cpr") {
      return this.show("error", "Not converted:",
        // What makes it no CPR in the library's words, as info says it.
        `${file.name} is not a CPR file: it begins ${shownBytes(result.firstBytes.slice(0, 8))}` +
          (result.report?.form_text ? `. ${result.report.form_text}.` : "."),
        this.actions(
          this.button("Convert it to CPR instead (BIN TO CPR)", () => this.run({ direction: "bin2cpr", force: false })),
          this.button("Convert it to BIN anyway", () => this.run({ direction: "cpr2bin", force: true }))),
        ...(result.report?.form === "bin" ? [binReportDetails(result.report, file.name)] : []));
    }
    if (result.kind === "is-cpr") {
      return this.show("error", "Not converted:",
        `${file.name} is already a CPR file (it begins as a CPR does); wrapping it again would give a CPR of a CPR.`,
        this.actions(
          this.button("Convert it to BIN instead (CPR TO BIN)", () => this.run({ direction: "cpr2bin", force: false })),
          this.button("Wrap it in a CPR anyway", () => this.run({ direction: "bin2cpr", force: true }))));
    }
    this.showConversion(result);
  }

  showConversion(result) {
    const { file } = this;
    const direction = directions[result.direction];
    const outputName = outputNameFor(file.name, direction.to);
    const limited = this.job.limit128k ? " (limited to 128k)" : "";
    const guessed = result.guessed
      ? `${file.name} ${result.isCpr ? "begins as a CPR does" : "does not begin as a CPR does"}, so it went ${direction.name}: `
      : "";
    if (result.outcome !== "Done") {
      const link = result.output.size > 0
        ? this.download(result.output, outputName, `Download what was written of ${outputName}`, this.atOnce)
        : null;
      return this.show("error", "Failed:", `${guessed}${result.message} (${result.outcome}).`, this.actions(link));
    }
    this.hasOutput = true;
    // Not yet downloaded, the link says which output it gives.
    const linkText = this.atOnce ? `Download ${outputName} again` : `Download ${outputName}${limited}`;
    const link = this.download(result.output, outputName, linkText, this.atOnce);
    const conversion = `${guessed}${file.name} → ${outputName}, ${decimal(result.output.size)} bytes${limited}.`;
    const report = result.report;
    const cprName = direction === directions.cpr2bin ? file.name : outputName;
    const judged = judge(report, cprName);
    const reportNode = report ? reportDetails(report, cprName, result, this.job.limit128k, this.open) : null;
    if (judged.clean) {
      this.show("done", "Done:", conversion, element("p", {}, `Every modelled CPR reader loads ${cprName} alike.`),
        this.actions(link), reportNode);
      return;
    }
    const canFix = direction === directions.cpr2bin;
    const advice = canFix ? " \u201cFix\u201d writes one they all load alike." : "";
    this.show("warning", "Converted, but check it:", conversion,
      element("p", { className: "summary" }, `${judged.summary}${advice}`),
      element("ul", { className: "warnings" }, ...report.warnings.map((warning) => element("li", {}, capitalised(warning.message), "."))),
      this.actions(link, canFix ? this.button("Fix", () => this.fix()) : null),
      reportNode);
  }

  fixed(line, result) {
    const fixedName = outputNameFor(this.file.name, "-fixed.cpr");
    if (result.kind === "fixed") {
      const link = this.download(result.output, fixedName, `Download ${fixedName} again`);
      const more = result.changes_not_listed > 0 ? [`and ${decimal(result.changes_not_listed)} more changes`] : [];
      line.append(element("p", {}, element("strong", {}, "Fixed: "), `${fixedName}, ${decimal(result.output.size)} bytes, which every modelled reader that takes its format loads alike.`),
        element("ul", { className: "warnings" }, ...[...result.changes, ...more].map((change) => element("li", {}, capitalised(change), "."))),
        this.actions(link));
    } else {
      const labels = {
        "by-id": "Fix: banks as the chunk ids name them",
        "by-order": "Fix: banks in file order",
        legacy: "Fix as a legacy file (\u201ccb00\u201d to \u201ccb95\u201d)",
        extended: "Fix as an extended file (\u201cCXME\u201d)",
      };
      const choose = result.choices.map((choice) =>
        this.button(labels[choice.format] ?? labels[choice.reading], () => this.fix(choice)));
      line.append(element("p", {}, element("strong", {}, "Not fixed: "), `${capitalised(result.refusal)}.`), this.actions(...choose));
    }
  }

  actions(...children) {
    return element("div", { className: "actions" }, ...children);
  }

  button(text, action) {
    const button = element("button", { type: "button" }, text);
    button.addEventListener("click", action);
    return button;
  }
}

// ---- The chip's line ---------------------------------------------------

class ChipItem extends Item {
  constructor(files, options) {
    super({ name: files.length === 1 ? files[0].name : `${files.length} cartridges` }, null, false, true);
    this.files = files;
    this.options = options;
    this.runs = 0; // a run that a later one overtook shows nothing
  }

  // Makes the image with these changes to its choices; it downloads at once
  // unless `atOnce` is false.
  run(changes = {}, { atOnce = true } = {}) {
    Object.assign(this, changes);
    this.atOnce = atOnce;
    this.clear();
    const big = this.files.find((file) => file.size > maxInputBytes);
    if (big) {
      return this.show("error", "Not read:", `${big.name} is ${mebibytes(big.size)}, more than the 512 MiB this page reads.`);
    }
    // One cartridge names the image; several make a multicart.
    const stem = this.files.length === 1 ? outputNameFor(this.files[0].name, "") : "multicart";
    const run = ++this.runs;
    this.node.dataset.kind = "working";
    this.work(this.node, "Making the chip image of", { op: "chip", files: this.files, options: this.options, stem, shownBanks },
      (result) => run === this.runs && this.made(result), () =>
        this.show("error", "Cancelled:", `the chip image of ${this.file.name} was not made, and nothing was downloaded.`));
  }

  made(result) {
    if (result.refusal) {
      // The command's words, whose options are this page's choices.
      const named = [];
      if (/--(slot|chip)\b/.test(result.refusal)) named.push(element("p", {}, "Here --slot is \u201cSlot size\u201d and --chip is \u201cChip\u201d."));
      if (/--by-(id|order)\b/.test(result.refusal)) named.push(element("p", {}, "Here --by-id and --by-order are \u201cReading\u201d."));
      return this.show("error", "Not made:", `${result.refusal}; nothing was downloaded.`, ...named);
    }
    if (result.outcome !== "Done") {
      return this.show("error", "Not made:", `a cartridge could not be read (${result.outcome}); nothing was downloaded.`);
    }
    const { outputName, table } = result;
    const tableName = outputNameFor(outputName, ".txt");
    const image = this.download(result.output, outputName,
      this.atOnce ? `Download ${outputName} again` : `Download ${outputName}`, this.atOnce);
    const text = this.download(new Blob([result.report], { type: "text/plain" }), tableName,
      `Download the slot table, ${tableName}`, false);
    const [first, ...lines] = result.report.trimEnd().split("\n");
    const setup = table.board ? lines.at(-1) : null;
    // Moving a cartridge makes the chip again, as a changed choice does.
    const move = this.files.length < 2 ? null : (from, to) => {
      const files = [...this.files];
      [files[from], files[to]] = [files[to], files[from]];
      this.run({ files }, { atOnce: false });
    };
    this.show("done", "Done:", `${first} (${decimal(result.output.size)} bytes).`,
      slotTable(table, move),
      ...(setup ? [element("p", { className: "board-setup" }, setup)] : []),
      this.actions(image, text),
      bankMap(result.imageInfo, `Banks of ${outputName}, a slot a box`));
    requestAnimationFrame(markScrolling);
  }
}

// The slot table of `chip --json`, a row a slot; with `move(from, to)`,
// buttons beside each cartridge's slot move it up or down a slot.
function slotTable(chip, move) {
  const headings = [["slot"], ["offset", "text"], ["cartridge", "text"], ["known", "text"], ["size", "text"], ["CRC-32", "text"]];
  if (chip.board) headings.push(["choose", "text"]);
  const digits = chip.chip.bytes > 0x80000 ? 6 : 5;
  const used = chip.slots.filter((slot) => slot.file !== null).length;
  const rows = chip.slots.map((slot) => {
    const cells = [[slot.slot], [`0x${slot.offset.toString(16).toUpperCase().padStart(digits, "0")}`, "text"]];
    if (slot.file === null) cells.push(["empty (0xFF)", "text wrap"], ["", "text"], ["", "text"]);
    else cells.push([slot.file, "text wrap"], [slot.known, "text wrap"], [`${sizeText(slot.bytes)} (${slot.banks} banks)`, "text"]);
    cells.push([slot.crc32, "text"]);
    if (chip.board) cells.push([slot.choose, "text wrap"]);
    const line = row("td", cells, headings);
    if (move && slot.file !== null) {
      // Both places kept, so that the numbers stand in line.
      const mover = (to, text, label) => {
        const button = element("button", { type: "button", className: "move", ariaLabel: `${label} ${slot.file}` }, text);
        if (to < 0 || to >= used) Object.assign(button, { disabled: true, className: "move unused" });
        button.addEventListener("click", () => move(slot.slot, to));
        return button;
      };
      line.firstChild.prepend(mover(slot.slot - 1, "\u2191", "Move up"), mover(slot.slot + 1, "\u2193", "Move down"), " ");
    }
    return line;
  });
  return table("Slots", "slots", headings, rows);
}

// Whether every modelled reader loads the CPR `name` alike, and if not, who
// does what with it, in one sentence.
function judge(report, name) {
  if (!report) return { clean: true };
  const byResult = { crashes: [], "may-crash": [], refuses: [], differs: [] };
  for (const verdict of report.verdicts ?? []) {
    if (!ownReadings.has(verdict.reader) && byResult[verdict.result]) {
      byResult[verdict.result].push(readerNames[verdict.reader] ?? verdict.reader);
    }
  }
  const names = (list) => (list.length === 1 ? list[0] : `${list.slice(0, -1).join(", ")} and ${list.at(-1)}`);
  const clauses = [
    ["crashes", "crashes on", "crash on"],
    ["may-crash", "may crash on", "may crash on"],
    ["refuses", "refuses", "refuse"],
    ["differs", "loads other banks from", "load other banks from"],
  ].filter(([result]) => byResult[result].length > 0)
    .map(([result, one, many], k) => {
      const readers = byResult[result];
      return `${names(readers)} ${readers.length === 1 ? one : many} ${k === 0 ? name : "it"}`;
    });
  const clean = clauses.length === 0 && report.warnings.length === 0;
  const summary = clauses.length ? `${clauses.join("; ")}.` : `Banksmith's own readings of ${name} disagree.`;
  return { clean, summary };
}

// ---- The report ----------------------------------------------------------

function reportDetails(facts, name, result, limit128k, open) {
  const read = result.direction === "cpr2bin";
  const summary = element("summary", {}, `Full report: ${name}, the CPR ${read ? "read" : "written"}`);
  const contents = () => {
    const parts = [];
    if (result.reportedBytes !== null) {
      parts.push(element("p", { className: "scope" },
        `This report describes only the first ${decimal(result.reportedBytes)} bytes of ${name}: the header and the ` +
        `${decimal(facts.chunk_count)} chunks that the 128k limit reads, taken as a file of their own (the RIFF size shown counts ` +
        `only them). The ${decimal(result.unreadBytes)} bytes after them were not read. The BIN's CRC-32 and SHA-1 are of the download.`));
    } else if (read && limit128k && facts.bin_size > result.output.size) {
      parts.push(element("p", { className: "scope" },
        `This report describes the whole of ${name}, whose image is ${decimal(facts.bin_size)} bytes; ` +
        `the download is its first ${decimal(result.output.size)} bytes (the 128k limit). The BIN's CRC-32 and SHA-1 are of the download.`));
    }
    parts.push(
      factList(facts, result),
      knownLine(facts),
      bankMap(facts, `Banks (${decimal(facts.bank_map_count ?? 0)})`),
      element("h3", {}, `Chunks (${decimal(facts.chunk_count)})`),
      chunkTable(facts),
      ...warningList(facts),
      ...noteList(facts),
      ...verdictTable(facts));
    return parts.filter((part) => part !== null);
  };
  // A long chunk table comes folded, and is built when first opened: built
  // as the result arrives, it held the page for tens of ms, and laid out for
  // a few hundred.
  const folded = facts.chunk_count > foldedPast;
  const details = element("details", { className: "report", open: open && !folded }, summary, ...(folded ? [] : contents()));
  if (folded) {
    details.addEventListener("toggle", () => {
      if (details.open && details.childElementCount === 1) details.append(...contents());
    });
  }
  details.addEventListener("toggle", markScrolling);
  requestAnimationFrame(markScrolling); // once it is laid out
  return details;
}

// info's report of a BIN image, folded: what the file is, when it is not
// the CPR it was given as.
function binReportDetails(facts, name) {
  const entries = [
    ["file length", `${decimal(facts.file_length)} bytes`],
    ["form", facts.form_text],
    ["banks", facts.banks_text],
    ["image CRC-32", facts.crc32],
    ["image SHA-1", facts.sha1],
  ];
  const details = element("details", { className: "report" },
    element("summary", {}, `Full report: ${name}, a BIN image`),
    element("dl", {}, ...entries.flatMap(([term, text]) => [element("dt", {}, term), element("dd", {}, text)])),
    knownLine(facts),
    bankMap(facts, `Banks (${decimal(facts.bank_map_count ?? 0)})`),
    element("p", { className: "bin-readers" }, `As a cartridge file: ${facts.readers_text}.`),
    ...noteList(facts),
    ...verdictTable(facts));
  details.addEventListener("toggle", markScrolling);
  return details;
}

function factList(facts, result) {
  const entries = [
    ["file length", facts.file_length === null ? "unknown" : `${decimal(facts.file_length)} bytes`],
    ["RIFF id", shownText(facts.riff_id)],
    ["RIFF size", facts.riff_size === null ? "missing" : decimal(facts.riff_size)],
    ["form type", shownText(facts.form_type)],
    ["family", facts.family_text],
    ["BIN size", `${decimal(facts.bin_size)} bytes, ${decimal(facts.bin_size_limit_128k)} with the 128k limit`],
  ];
  if (facts.trailing_bytes > 0) entries.push(["trailing", `${facts.trailing_bytes} bytes after the last chunk`]);
  if (result.hashes) {
    entries.push(["BIN downloaded", `${decimal(result.hashes.size)} bytes`]);
    entries.push(["BIN CRC-32", result.hashes.crc32]);
    entries.push(["BIN SHA-1", result.hashes.sha1]);
  } else {
    if (facts.crc32) entries.push(["image CRC-32", facts.crc32]);
    if (facts.sha1) entries.push(["image SHA-1", facts.sha1]);
  }
  return element("dl", {}, ...entries.flatMap(([term, text]) => [element("dt", {}, term), element("dd", {}, text)]));
}

// The map of the banks that info's `bank_map` gives: a cell a bank, with
// the strip's letter of `info --map` in it and its words as its title and
// for screen readers; the banks in eights, or in a chip's slots, a box each.
// Hovering or clicking a bank says what it holds under the map.
function bankMap(facts, caption) {
  if (!facts?.bank_map?.length) return null;
  const map = facts.bank_map;
  const past = facts.bank_map_key.find((key) => key.letter === "~");
  const bankText = (bank) => `bank ${bank.bank}${bank.slot === undefined ? "" : ` (slot ${bank.slot})`}: ${bank.text}` +
    `${bank.rom === undefined ? "" : `; ROM ${shownText(bank.rom)}`}${bank.past_known ? `; ${past.text}` : ""}`;
  // A bank's cell, its letter marked "~" past the known cartridge, or the
  // key's sample of a letter (without `text`).
  const cell = (tag, letter, pastKnown, text = null) => {
    const node = element(tag, { className: "bank", ...(text ? { title: text } : { ariaHidden: "true" }) },
      element("span", { className: "letter", ariaHidden: "true" }, letter),
      pastKnown && text ? element("span", { className: "mark", ariaHidden: "true" }, past.letter) : null,
      text ? element("span", { className: "visually-hidden" }, text) : null);
    node.dataset.letter = letter;
    if (pastKnown) node.dataset.past = "";
    return node;
  };
  // Runs of one slot, or of eight banks.
  const groups = [];
  for (const bank of map) {
    const last = groups.at(-1);
    const apart = bank.slot === undefined ? bank.bank % 8 === 0 : bank.slot !== last?.[0].slot;
    if (!last || apart) groups.push([bank]);
    else last.push(bank);
  }
  const slotted = map[0].slot !== undefined;
  const detail = element("p", { className: "bank-detail", ariaHidden: "true" }, "Point at a bank, or tap it, for what it holds.");
  const list = element("ol", { className: "bank-groups", ariaLabel: caption }, ...groups.map((group) => {
    const first = group[0].bank;
    const label = slotted ? `slot ${group[0].slot} \u00b7 banks ${first}\u2013${group.at(-1).bank}` : String(first);
    return element("li", { className: slotted ? "bank-group slot" : "bank-group" },
      element("span", { className: "group-label", ariaHidden: "true" }, label),
      element("ol", { className: "banks", start: first }, ...group.map((bank) => cell("li", bank.letter, bank.past_known, bankText(bank)))));
  }));
  const show = (event) => {
    const bank = event.target.closest(".bank");
    if (bank) detail.textContent = bank.title;
  };
  list.addEventListener("mouseover", show);
  list.addEventListener("click", show);
  const key = element("ul", { className: "bank-key", ariaLabel: "Key" }, ...facts.bank_map_key.map((entry) =>
    element("li", {}, cell("span", entry.letter, entry === past), ` ${entry.text}`)));
  const roms = map.filter((bank) => bank.rom !== undefined);
  const more = (facts.bank_map_count ?? map.length) - map.length;
  return element("figure", { className: "bank-map" },
    element("figcaption", {}, caption),
    list,
    detail,
    key,
    roms.length ? element("p", { className: "bank-roms" },
      `ROM headers: ${roms.map((bank) => `bank ${bank.bank} ${shownText(bank.rom)}`).join(", ")}.`) : null,
    more > 0 ? element("p", {}, `… and ${decimal(more)} more banks (\u201cbanksmith-cli info --map\u201d maps them all).`) : null);
}

function knownLine(facts) {
  if (!("known_text" in facts)) return null;
  const dats = (facts.dat ?? []).map((match) => element("p", { className: "known" }, `In a DAT: ${match.text}`));
  return element("div", {}, element("p", { className: "known" }, facts.known_text), ...dats);
}

function chunkTable(facts) {
  const withCrc = facts.chunks.some((chunk) => chunk.crc32 !== undefined);
  const headings = [["chunk"], ["offset"], ["id", "text"], ["length"], ["present"]];
  if (withCrc) headings.push(["CRC-32", "text"]);
  const rows = facts.chunks.slice(0, shownChunks).map((chunk) => {
    const cells = [[chunk.index], [decimal(chunk.offset)], [shownText(chunk.id), "text"],
      [decimal(chunk.length)], [decimal(chunk.present)]];
    if (withCrc) cells.push([chunk.crc32 ?? "", "text"]);
    return row("td", cells);
  });
  if (facts.chunk_count > rows.length) {
    const more = `… and ${decimal(facts.chunk_count - rows.length)} more chunks (\u201cbanksmith-cli info\u201d lists them all)`;
    rows.push(element("tr", {}, element("td", { className: "text", colSpan: headings.length }, more)));
  }
  return table("Chunks", "chunks", headings, rows);
}

function warningList(facts) {
  const heading = element("h3", {}, `Warnings (${facts.warnings.length})`);
  if (facts.warnings.length === 0) return [heading, element("p", {}, "None: the file is laid out as CPR readers expect.")];
  return [heading, element("ul", {}, ...facts.warnings.map((warning) => element("li", {},
    warning.message, " ",
    element("span", { className: "kind" }, `[${warning.kind}]`),
    warning.readers?.length ? ` — readers: ${warning.readers.join(", ")}` : "")))];
}

function noteList(facts) {
  if (!facts.notes?.length) return [];
  return [element("h3", {}, "Notes"),
    element("ul", {}, ...facts.notes.map((note) => typeof note === "string"
      ? element("li", {}, note)
      : element("li", {}, note.message, " ", note.kind ? element("span", { className: "kind" }, `[${note.kind}]`) : null)))];
}

function verdictTable(facts) {
  if (!facts.verdicts) return [];
  const headings = [["reader", "text"], ["result", "text"], ["banks that differ", "text"], ["reason", "text"]];
  const rows = facts.verdicts.map((verdict) => row("td", [
    [verdict.reader, "text"],
    [verdict.result, `text result-${verdict.result}`],
    [verdict.bank_ranges || (verdict.result === "same" ? "none" : "\u2014"), "text wrap"],
    [verdict.reason ?? "", "text wrap reason"],
  ], headings));
  return [element("h3", {}, "Readers"), table("Readers", "readers", headings, rows)];
}

// ---- Small helpers -------------------------------------------------------

// The input's name with its last extension, in any case, replaced, or with
// one added; a leading dot starts a name (".bin"), not an extension.
function outputNameFor(name, extension) {
  const dot = name.lastIndexOf(".");
  return (dot > 0 ? name.slice(0, dot) : name) + extension;
}

const decimalFormat = new Intl.NumberFormat("en-US"); // made once: toLocaleString makes one a call
const decimal = (n) => decimalFormat.format(n);
const mebibytes = (n) => `${(n / 1048576).toFixed(1)} MiB`;
// A size as the command's slot table gives it: "128 KiB", "1 MiB", or bytes.
const sizeText = (n) => (n % 1048576 === 0 ? `${n / 1048576} MiB` : n % 1024 === 0 ? `${n / 1024} KiB` : `${n} bytes`);
const capitalised = (text) => text.charAt(0).toUpperCase() + text.slice(1);

// Bytes for people, as info's notes write them: in double quotes, printable
// ASCII as it is and any other byte as \xNN.
function shownBytes(bytes) {
  const shown = bytes.map((byte) => byte >= 0x20 && byte < 0x7f && byte !== 0x22 && byte !== 0x5c
    ? String.fromCharCode(byte)
    : `\\x${byte.toString(16).toUpperCase().padStart(2, "0")}`);
  return `"${shown.join("")}"`;
}

// The same for a field of info's JSON, whose bytes above ASCII are \u00NN.
const shownText = (text) => shownBytes([...text].map((c) => c.charCodeAt(0)));

function element(tag, properties = {}, ...children) {
  const node = Object.assign(document.createElement(tag), properties);
  node.append(...children.filter((child) => child !== null && child !== undefined));
  return node;
}

function row(cellTag, cells, headings = null) {
  return element("tr", {}, ...cells.map(([text, className = ""], k) => {
    const cell = element(cellTag, { className }, String(text));
    if (headings) cell.dataset.label = headings[k][0];
    return cell;
  }));
}

function table(caption, className, headings, rows) {
  return element("div", {},
    element("div", { className: "scroll" },
      element("table", { ariaLabel: caption, className },
        element("thead", {}, row("th", headings)),
        element("tbody", {}, ...rows))),
    element("p", { className: "scroll-hint", ariaHidden: "true" }, "\u2194 The table scrolls sideways."));
}

// Marks the tables wider than their box, whose hint then shows.
function markScrolling() {
  for (const box of document.querySelectorAll(".scroll")) {
    box.classList.toggle("scrolls", box.scrollWidth > box.clientWidth + 1);
  }
}
addEventListener("resize", markScrolling);
