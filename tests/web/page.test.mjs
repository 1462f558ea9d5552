// banksmith.html in the system's headless Chromium, opened from file://: the
// downloads and their names against the native CLI, the verdict on each
// file, the checks of direction, several files, Cancel, Fix, the size limit,
// drag and drop, keyboard, zoom, narrow screens and dark mode; the chip
// image against the CLI's `chip`.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { closeSync, ftruncateSync, openSync, rmSync } from "node:fs";
import { join } from "node:path";
import { after, before, beforeEach, describe, test } from "node:test";

import {
  cliBuild,
  cliChip,
  cliConvert,
  cliFix,
  crc32Hex,
  cliInfo,
  cliInfoWithDats,
  convertThroughChooser,
  cpr,
  cprOfBlocks,
  cutShortCpr,
  datDocuments,
  datOf,
  inWords,
  downloadedBytes,
  launchChromium,
  mappedImage,
  pageUrl,
  pattern,
  pngBytes,
  swappedCpr,
  temporaryDir,
} from "./support.mjs";

let browser;
let page;
let requests;
let pageErrors;
let downloads;

before(async () => {
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
});
beforeEach(async () => {
  await page?.close();
  page = await browser.context.newPage();
  requests = [];
  pageErrors = [];
  downloads = [];
  page.on("request", (request) => requests.push(request.url()));
  page.on("pageerror", (error) => pageErrors.push(error.message));
  page.on("console", (message) => message.type() === "error" && pageErrors.push(message.text()));
  page.on("download", (download) => downloads.push(download));
  await page.goto(pageUrl);
});

const tenChunksOf16385 = cprOfBlocks(10, 16385);
const file = (name, bytes) => ({ name, mimeType: "application/octet-stream", buffer: Buffer.from(bytes) });
const results = () => page.locator("#results > li");
const chipResults = () => page.locator("#chip-results > li");
const sha1 = (bytes) => createHash("sha1").update(bytes).digest("hex");

async function setLimit(checked) {
  await page.getByLabel("Limit output to 128k").setChecked(checked);
}

// Chooses files through a button and waits until each has its line's end.
async function choose(button, files) {
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click(button)]);
  await chooser.setFiles(files);
  await settled(files.length);
}

async function settled(count = 1, list = "#results") {
  await page.waitForFunction(
    ([count, list]) => {
      const items = document.querySelectorAll(`${list} > li`);
      return items.length >= count && [...items].every((item) => item.dataset.kind && item.dataset.kind !== "working");
    },
    [count, list],
  );
}

// Drops files on `target` (a button, or the page beside the buttons) and
// waits for `count` lines in `list`.
async function drop(target, files, list = "#results", count = files.length) {
  // The bytes travel to the page as base64: an array of numbers of a few
  // MiB takes the browser's protocol tens of seconds.
  const dataTransfer = await page.evaluateHandle((files) => {
    const transfer = new DataTransfer();
    for (const { name, base64 } of files) {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], name));
    }
    return transfer;
  }, files.map(({ name, buffer }) => ({ name, base64: Buffer.from(buffer).toString("base64") })));
  await page.dispatchEvent(target, "dragover", { dataTransfer });
  await page.dispatchEvent(target, "drop", { dataTransfer });
  await settled(count, list);
}

// Clicks a line's button and resolves to the download it gives.
async function downloadFrom(locator) {
  const [download] = await Promise.all([page.waitForEvent("download"), locator.click()]);
  return download;
}

describe("conversions as the CLI does them", () => {
  const conversions = [
    ["#bin-to-cpr", "game.bin", pattern(20000), "bin2cpr", "game.cpr"],
    ["#bin-to-cpr", "GAME.ROM", pattern(150000), "bin2cpr", "GAME.cpr"],
    ["#bin-to-cpr", "cartridge", pattern(3), "bin2cpr", "cartridge.cpr"],
    ["#cpr-to-bin", "game.cpr", tenChunksOf16385, "cpr2bin", "game.bin"],
    ["#cpr-to-bin", "my.game.v2.cpr", cprOfBlocks(2), "cpr2bin", "my.game.v2.bin"],
    ["#cpr-to-bin", "Burnin' Rubber (1990) é.CPR", cprOfBlocks(1), "cpr2bin", "Burnin' Rubber (1990) é.bin"],
  ];
  for (const [button, name, bytes, command, downloadName] of conversions) {
    for (const limit128k of [false, true]) {
      test(`${button} converts a chosen ${name}${limit128k ? ", limited to 128k," : ""}`, async () => {
        await setLimit(limit128k);
        const download = await convertThroughChooser(page, button, file(name, bytes));
        assert.equal(download.suggestedFilename(), downloadName);
        const got = await downloadedBytes(download);
        assert.deepEqual(got, cliConvert(command, bytes, limit128k));
        await settled();
        // Green only for a CPR that every modelled reader loads alike.
        const cpr = command === "cpr2bin" ? bytes : got;
        const clean = cliInfo(cpr).warnings.length === 0;
        const line = results().first();
        assert.equal(await line.getAttribute("data-kind"), clean ? "done" : "warning");
        const headline = await line.locator(".headline").textContent();
        assert.match(headline, clean ? /^Done: / : /^Converted, but check it: /);
        assert.ok(headline.includes(`→ ${downloadName}, ${got.length.toLocaleString("en-US")} bytes`), headline);
        // The BIN's hashes are the download's, under the limit too.
        if (command === "cpr2bin") {
          const report = await line.locator(".report").textContent();
          assert.ok(report.includes(crc32Hex(got)), "the CRC-32 of the download");
          assert.ok(report.includes(sha1(got)), "the SHA-1 of the download");
        }
        // Every line keeps its link for another download.
        const again = await downloadFrom(line.getByRole("link", { name: /again/ }));
        assert.deepEqual(await downloadedBytes(again), got);
      });
    }
  }

  // Under the limit only the chunks the download comes from are read and
  // judged, as the CPR of those chunks alone: a fault in the chunks after
  // them does not reach the report.
  const limited = [
    ["ten chunks of 16385", tenChunksOf16385, cprOfBlocks(8, 16385)],
    ["twelve blocks, the last cut short", cprOfBlocks(12).subarray(0, -20), cprOfBlocks(8)],
  ];
  for (const [name, bytes, read] of limited) {
    test(`under the limit the report covers only what the download comes from: ${name}`, async () => {
      await setLimit(true);
      await choose("#cpr-to-bin", [file("big.cpr", bytes)]);
      const line = results().first();
      const count = (n) => n.toLocaleString("en-US");
      assert.match(await line.locator(".scope").textContent(),
        new RegExp(`only the first ${count(read.length)} bytes of big\\.cpr: the header and the 8 chunks .* The ${count(bytes.length - read.length)} bytes after them were not read`));
      const expected = cliInfo(read);
      assert.equal(await line.getAttribute("data-kind"), expected.warnings.length === 0 ? "done" : "warning");
      assert.match(await line.locator(".report").textContent(), new RegExp(`Warnings \\(${expected.warnings.length}\\)`));
    });
  }

  test("a BIN given to CPR TO BIN is reported as the BIN image it is, as info reports it", async () => {
    const bytes = pattern(8 * 16384, 5);
    await choose("#cpr-to-bin", [file("game.bin", bytes)]);
    const expected = cliInfo(bytes);
    assert.equal(expected.form, "bin");
    const report = results().first().locator(".report");
    assert.equal(await report.locator("summary").textContent(), "Full report: game.bin, a BIN image");
    assert.equal(await report.locator(".known").textContent(), expected.known_text);
    assert.equal(await report.locator(".bin-readers").textContent(), `As a cartridge file: ${expected.readers_text}.`);
    const facts = await report.locator("dd").allTextContents();
    for (const text of [expected.banks_text, expected.crc32, expected.sha1]) assert.ok(facts.includes(text), text);
  });

  test("a report of more chunks than a standard cartridge comes folded and lists them when opened", async () => {
    const bytes = cprOfBlocks(40);
    await choose("#cpr-to-bin", [file("long.cpr", bytes)]);
    const report = results().first().locator(".report");
    assert.equal(await report.evaluate((details) => details.open), false);
    // Built only when asked for, so that the result's arrival stays quick.
    const chunkRows = report.locator("table.chunks tbody tr");
    assert.equal(await chunkRows.count(), 0);
    await report.locator("summary").click();
    await chunkRows.nth(39).waitFor(); // built on the toggle event, which follows the click
    assert.equal(await chunkRows.count(), 40);
    assert.match(await chunkRows.last().textContent(), /^39/);
    assert.ok((await report.textContent()).includes(crc32Hex(cliConvert("cpr2bin", bytes, false))), "the CRC-32 of the download");
  });

  test("the box counts as it stands at the click", async () => {
    await setLimit(false);
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("#cpr-to-bin")]);
    await setLimit(true);
    const [first] = await Promise.all([page.waitForEvent("download"), chooser.setFiles(file("game.cpr", tenChunksOf16385))]);
    assert.deepEqual(await downloadedBytes(first), cliConvert("cpr2bin", tenChunksOf16385, false));
    await settled();
    assert.equal(downloads.length, 1);
  });

  // A browser that asks where to save would open its dialog for a ticked box.
  test("changing the box updates the line and its link, and downloads nothing until the link is clicked", async () => {
    const whole = cliConvert("cpr2bin", tenChunksOf16385, false);
    const limited = cliConvert("cpr2bin", tenChunksOf16385, true);
    assert.ok(limited.length < whole.length, "the limit changes the output");
    await setLimit(false);
    const first = await convertThroughChooser(page, "#cpr-to-bin", file("game.cpr", tenChunksOf16385));
    assert.deepEqual(await downloadedBytes(first), whole);
    await settled();
    const line = results().first();
    let clicks = 0;
    for (const [limit128k, bytes, linkText] of [
      [true, limited, "Download game.bin (limited to 128k)"],
      [false, whole, "Download game.bin"],
    ]) {
      await setLimit(limit128k);
      await settled();
      await page.waitForTimeout(2000); // a download started by the change would have come by now
      assert.equal(downloads.length, 1 + clicks, "no download without a click");
      const size = bytes.length.toLocaleString("en-US");
      assert.ok((await line.locator(".headline").textContent()).includes(`→ game.bin, ${size} bytes`));
      const clicked = await downloadFrom(line.getByRole("link", { name: linkText, exact: true }));
      clicks += 1;
      assert.equal(clicked.suggestedFilename(), "game.bin");
      assert.deepEqual(await downloadedBytes(clicked), bytes);
    }
    assert.equal(await results().count(), 1);
  });
});

// What a person meets, on a desktop and on a phone.
for (const [device, viewport] of [["1280x800", { width: 1280, height: 800 }], ["390x844", { width: 390, height: 844 }]]) {
  describe(`at ${device}`, () => {
    beforeEach(() => page.setViewportSize(viewport));

    // The line's first words and what it must not say, above the fold.
    async function assertVerdict(pattern) {
      const line = results().first();
      const headline = line.locator(".headline");
      assert.match(await headline.textContent(), pattern);
      const box = await headline.boundingBox();
      assert.ok(box.y + box.height <= viewport.height, "the verdict shows without scrolling");
    }

    const refusals = [
      // The rule that makes it a BIN in info's own words, not the page's.
      ["a PNG named .cpr", "#cpr-to-bin", "screenshot.cpr", pngBytes, new RegExp(
        '^Not converted: screenshot\\.cpr is not a CPR file: it begins "\\\\x89PNG\\\\x0D\\\\x0A\\\\x1A\\\\x0A"\\. ' +
        cliInfo(pngBytes).form_text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"))],
      ["an empty file, as a CPR", "#cpr-to-bin", "empty.cpr", new Uint8Array(0), /^Not converted: empty\.cpr is empty/],
      ["an empty file, as a BIN", "#bin-to-cpr", "empty.bin", new Uint8Array(0), /^Not converted: empty\.bin is empty/],
      ["a CPR given to BIN TO CPR", "#bin-to-cpr", "cart.cpr", cprOfBlocks(3), /^Not converted: cart\.cpr is already a CPR file/],
      ["a BIN given to CPR TO BIN", "#cpr-to-bin", "game.bin", pattern(19980), /^Not converted: game\.bin is not a CPR file/],
      // Every kind of CPR is one to the page, as to every command.
      ["an extended CPR given to BIN TO CPR", "#bin-to-cpr", "ext.cpr", cliBuild("extended", [[0, pattern(16384)]]),
        /^Not converted: ext\.cpr is already a CPR file/],
      ["a CPR of form type \"AMS \" given to BIN TO CPR", "#bin-to-cpr", "ams.cpr", cpr(Buffer.alloc(0), "AMS "),
        /^Not converted: ams\.cpr is already a CPR file/],
    ];
    for (const [name, button, fileName, bytes, verdict] of refusals) {
      test(`${name} is not converted`, async () => {
        await choose(button, [file(fileName, bytes)]);
        await assertVerdict(verdict);
        assert.equal(await results().first().getAttribute("data-kind"), "error");
        assert.equal(downloads.length, 0);
      });
    }

    const otherWays = [
      ["a CPR given to BIN TO CPR goes to BIN", "#bin-to-cpr", cprOfBlocks(3), /to BIN instead/, "cpr2bin"],
      ["a CPR given to BIN TO CPR is wrapped when asked", "#bin-to-cpr", cprOfBlocks(3), /Wrap it in a CPR anyway/, "bin2cpr"],
      ["a BIN given to CPR TO BIN goes to CPR", "#cpr-to-bin", pattern(19980), /to CPR instead/, "bin2cpr"],
      ["a BIN given to CPR TO BIN is read as a CPR when asked", "#cpr-to-bin", pattern(19980), /to BIN anyway/, "cpr2bin"],
    ];
    for (const [name, button, bytes, offer, command] of otherWays) {
      test(name, async () => {
        await choose(button, [file("input.dat", bytes)]);
        const download = await downloadFrom(results().first().getByRole("button", { name: offer }));
        assert.deepEqual(await downloadedBytes(download), cliConvert(command, bytes, false));
      });
    }

    test("a CPR cut inside a chunk header: the reader that may crash on it is named with those that fail it", async () => {
      const cutInHeader = cprOfBlocks(2).subarray(0, 12 + 8 + 16384 + 2);
      await convertThroughChooser(page, "#cpr-to-bin", file("header.cpr", cutInHeader));
      await settled();
      const summary = await results().first().locator(".summary").textContent();
      assert.match(summary, /^MAME crashes on header\.cpr; libretro-cap32 may crash on it; Caprice32, Arnold and 1984 refuse it\./);
    });

    test("a cut-short CPR: the readers that fail it first, its warnings, the download, and Fix", async () => {
      const expected = cliInfo(cutShortCpr);
      const download = await convertThroughChooser(page, "#cpr-to-bin", file("cut.cpr", cutShortCpr));
      assert.deepEqual(await downloadedBytes(download), cliConvert("cpr2bin", cutShortCpr, false));
      await settled();
      const line = results().first();
      assert.equal(await line.getAttribute("data-kind"), "warning");
      await assertVerdict(/^Converted, but check it: cut\.cpr → cut\.bin/);
      const summary = await line.locator(".summary").textContent();
      assert.match(summary, /^MAME and CPCCore crash on cut\.cpr; Caprice32, Arnold, 1984 and CPCSyntaxError refuse it; .*load other banks from it\. “Fix” writes/);
      const warnings = line.locator(".warnings li");
      assert.equal(await warnings.count(), expected.warnings.length);
      const firstWarning = await warnings.first().boundingBox();
      assert.ok(firstWarning.y + firstWarning.height <= viewport.height, "the first warning shows without scrolling");

      const fixed = await downloadFrom(line.getByRole("button", { name: "Fix" }));
      assert.equal(fixed.suggestedFilename(), "cut-fixed.cpr");
      assert.deepEqual(await downloadedBytes(fixed), cliFix(cutShortCpr).bytes);
    });

    test("the report shows the texts that info writes", async () => {
      const expected = cliInfo(swappedCpr);
      await choose("#cpr-to-bin", [file("swapped.cpr", swappedCpr)]);
      const report = results().first().locator(".report");
      assert.equal(await report.locator(".known").textContent(), expected.known_text);
      assert.ok((await report.locator("dd").allTextContents()).includes(expected.family_text));
      const banks = await report.locator('table.readers td[data-label="banks that differ"]').allTextContents();
      const differing = expected.verdicts.map((verdict) => verdict.bank_ranges).filter(Boolean);
      assert.ok(differing.includes("0-1"), "readers that load banks 0 and 1 otherwise");
      assert.deepEqual(banks.filter((text) => /\d/.test(text)), differing);
    });

    test("three files dropped beside the buttons go each the way its bytes call for", async () => {
      const files = [file("a.cpr", cprOfBlocks(2)), file("b.rom", pattern(40000)), file("c.bin", cutShortCpr)];
      await drop("main", files);
      assert.equal(await results().count(), 3);
      const commands = ["cpr2bin", "bin2cpr", "cpr2bin"];
      const names = ["a.bin", "b.cpr", "c.bin"];
      for (let k = 0; k < 3; k++) {
        const line = results().nth(k);
        assert.match(await line.locator(".headline").textContent(), new RegExp(names[k].replace(".", "\\.")));
        const download = await downloadFrom(line.getByRole("link", { name: /again/ }));
        assert.equal(download.suggestedFilename(), names[k]);
        assert.deepEqual(await downloadedBytes(download), cliConvert(commands[k], files[k].buffer, false));
      }
    });

    test("three files dropped on a button all go its way, the wrong one held back", async () => {
      const files = [file("a.cpr", cprOfBlocks(2)), file("b.cpr", pngBytes), file("c.cpr", cprOfBlocks(1))];
      await drop("#cpr-to-bin", files);
      const kinds = await results().evaluateAll((items) => items.map((item) => item.dataset.kind));
      assert.deepEqual(kinds, ["done", "error", "done"]);
      assert.match(await results().nth(1).textContent(), /b\.cpr is not a CPR file/);
    });

    test("Cancel ends a long conversion; nothing downloads and the next file converts", async () => {
      const dir = temporaryDir();
      try {
        const big = join(dir, "big.bin");
        const fd = openSync(big, "w");
        ftruncateSync(fd, 400 * 1024 * 1024); // sparse: takes no disk
        closeSync(fd);
        const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("#bin-to-cpr")]);
        await chooser.setFiles(big);
        const cancel = results().first().getByRole("button", { name: "Cancel" });
        await cancel.click();
        await settled();
        assert.match(await results().first().textContent(), /^Cancelled: big\.bin was not converted/);
        const download = await convertThroughChooser(page, "#bin-to-cpr", file("small.bin", pattern(10)));
        assert.equal(download.suggestedFilename(), "small.cpr");
        assert.equal(downloads.length, 1);
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    });
  });
}

describe("the chip image", () => {
  const block = 16384;

  test("several cartridges chosen with a board give the CLI's image, its slot table shown and downloaded, at 320 px; a cartridge moved", async () => {
    await page.setViewportSize({ width: 320, height: 640 });
    const files = [["copter.cpr", cprOfBlocks(8)], ["big.bin", pattern(16 * block, 4)], ["small.bin", pattern(3 * block + 7, 5)]];
    await page.getByLabel("Board").selectOption("etomuc");
    await page.getByLabel("Fill").selectOption("ff");
    const expected = cliChip(files, ["--board", "etomuc", "--fill", "ff"], "multicart-27C080.bin");
    const download = await convertThroughChooser(page, "#chip-image", files.map(([name, bytes]) => file(name, bytes)));
    assert.equal(download.suggestedFilename(), "multicart-27C080.bin");
    assert.deepEqual(await downloadedBytes(download), expected.bytes);
    await settled(1, "#chip-results");
    const line = chipResults().first();
    assert.equal(await line.getAttribute("data-kind"), "done");
    assert.equal(await line.locator(".headline").textContent(),
      `Done: ${expected.stderr.split("\n")[0]} (${expected.bytes.length.toLocaleString("en-US")} bytes).`);
    const crcs = await line.locator('table.slots td[data-label="CRC-32"]').allTextContents();
    assert.deepEqual(crcs, expected.json.slots.map((slot) => slot.crc32));
    assert.equal(await line.locator(".board-setup").textContent(), `board etomuc: ${expected.json.board.setup}`);
    const table = await downloadFrom(line.getByRole("link", { name: /slot table/ }));
    assert.equal(table.suggestedFilename(), "multicart-27C080.txt");
    assert.equal(Buffer.from(await downloadedBytes(table)).toString("utf8"), expected.stderr);
    assert.equal(downloads.length, 2);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= document.documentElement.clientWidth));

    // A cartridge moved up a slot makes the chip again, downloaded only from its link.
    await line.getByRole("button", { name: "Move up big.bin" }).click();
    await settled(1, "#chip-results");
    const moved = [files[1], files[0], files[2]];
    const again = await downloadFrom(line.getByRole("link", { name: "Download multicart-27C080.bin", exact: true }));
    assert.deepEqual(await downloadedBytes(again), cliChip(moved, ["--board", "etomuc", "--fill", "ff"]).bytes);
    assert.equal(downloads.length, 3);
    assert.deepEqual(await line.locator('table.slots td[data-label="cartridge"]').allTextContents(),
      ["big.bin", "copter.cpr", "small.bin", "empty (0xFF)"]);
  });

  test("files dropped on the section: a refusal says what the CLI says and downloads nothing; a changed choice offers the image without downloading it", async () => {
    const files = [["small.bin", pattern(8 * block)], ["game.bin", pattern(16 * block)]];
    const refused = cliChip(files, ["--slot", "128K"]);
    await page.getByLabel("Slot size").selectOption("128K");
    await drop("#chip", files.map(([name, bytes]) => file(name, bytes)), "#chip-results", 1); // one line for all the files
    assert.equal(await results().count(), 0, "nothing converted");
    const line = chipResults().first();
    assert.equal(await line.getAttribute("data-kind"), "error");
    const refusal = refused.stderr.replace(/^banksmith-cli: /, "").replace(/; nothing was written\n$/, "");
    assert.equal(await line.locator(".headline").textContent(), `Not made: ${refusal}; nothing was downloaded.`);
    assert.equal(refusal, "game.bin is 256 KiB: use --slot 256K or a larger chip");

    await page.getByLabel("Slot size").selectOption("256K");
    await settled(1, "#chip-results");
    const link = line.getByRole("link", { name: "Download multicart-27C040.bin", exact: true });
    const download = await downloadFrom(link);
    assert.deepEqual(await downloadedBytes(download), cliChip(files, ["--slot", "256K"]).bytes);
    assert.equal(downloads.length, 1, "only the link's download");
    assert.equal(await chipResults().count(), 1);
  });

  test("a CPR whose ids and file order disagree: the advice names Reading, whose by-id and by-order give the CLI's images", async () => {
    const files = [["swapped.cpr", swappedCpr]];
    await drop("#chip", files.map(([name, bytes]) => file(name, bytes)), "#chip-results", 1);
    const line = chipResults().first();
    assert.equal(await line.getAttribute("data-kind"), "error");
    assert.match(await line.textContent(), /--by-id or --by-order.*Here --by-id and --by-order are \u201cReading\u201d\./);
    for (const reading of ["by-id", "by-order"]) {
      await page.getByLabel("Reading").selectOption(reading);
      await settled(1, "#chip-results");
      const download = await downloadFrom(line.getByRole("link", { name: "Download swapped-27C010.bin", exact: true }));
      assert.deepEqual(await downloadedBytes(download), cliChip(files, [`--${reading}`]).bytes, reading);
    }
  });

  test("its button and choices work from the keyboard", async () => {
    await page.focus("#limit-128k");
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "chip-image");
    const choices = ["chip-slot", "chip-type", "chip-fill", "chip-board", "chip-reading"];
    for (const id of choices) {
      await page.keyboard.press("Tab");
      assert.equal(await page.evaluate(() => document.activeElement.id), id);
    }
    const chooserShown = page.waitForEvent("filechooser"); // waited for before the keys, as above
    for (let k = 0; k < choices.length; k++) await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Enter");
    const chooser = await chooserShown;
    const files = [["one.bin", pattern(3 * block, 7)]];
    const [download] = await Promise.all([page.waitForEvent("download"), chooser.setFiles(file(...files[0]))]);
    assert.equal(download.suggestedFilename(), "one-27C010.bin");
    assert.deepEqual(await downloadedBytes(download), cliChip(files).bytes);
  });
});

// The map of the banks, as info --json --map gives it: a cell a bank whose
// letter and words say what it holds without colour; the groups of banks
// whole on their line, and nothing wider than the screen.
async function assertMapped(map, expected) {
  // evaluateAll waits for nothing: a large report's cells may still be coming.
  if (expected.length > 0) await map.locator(".banks .bank").nth(expected.length - 1).waitFor();
  const cells = await map.locator(".banks .bank").evaluateAll((nodes) => nodes.map((node) => ({
    letter: node.querySelector(".letter").textContent,
    words: node.querySelector(".visually-hidden").textContent,
    title: node.title,
  })));
  assert.equal(cells.length, expected.length);
  cells.forEach((cell, k) => {
    const bank = expected[k];
    assert.equal(cell.letter, bank.letter, `bank ${k}`);
    assert.ok(cell.words.startsWith(`bank ${k}${bank.slot === undefined ? "" : ` (slot ${bank.slot})`}: ${bank.text}`), cell.words);
    if (bank.rom !== undefined) assert.ok(cell.words.includes(`"${bank.rom}"`), cell.words);
    assert.equal(cell.title, cell.words);
  });
  const split = await map.locator(".banks").evaluateAll((groups) =>
    groups.filter((group) => new Set([...group.children].map((cell) => cell.getBoundingClientRect().top)).size > 1).length);
  assert.equal(split, 0, "each group of banks on one line");
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= document.documentElement.clientWidth));
}

describe("the map of the banks", () => {
  const block = 16384;
  const sizes = [
    ["16 banks", 16, { width: 1280, height: 800 }],
    ["256 banks at 320 px", 256, { width: 320, height: 640 }],
  ];
  for (const [name, banks, viewport] of sizes) {
    test(`a dropped file's report maps ${name}, as info --map does, its key in the CLI's words`, async () => {
      await page.setViewportSize(viewport);
      const bytes = mappedImage(banks);
      await drop("main", [file("mapped.bin", bytes)]);
      const expected = cliInfo(cliConvert("bin2cpr", bytes, false), ["--map"]);
      const report = results().first().locator(".report");
      if (!(await report.evaluate((details) => details.open))) await report.locator("summary").click();
      const map = report.locator(".bank-map");
      await assertMapped(map, expected.bank_map);
      assert.deepEqual(await map.locator(".bank-key li").allTextContents(),
        expected.bank_map_key.map((entry) => `${entry.letter} ${entry.text}`));
      // Pointed at or tapped, a bank says what it holds.
      const mirror = map.locator('.bank[data-letter="M"]').first();
      await mirror.click();
      assert.equal(await map.locator(".bank-detail").textContent(), await mirror.getAttribute("title"));
    });
  }

  test("the chip image's map marks its slots, a box each, as info --map --slot does", async () => {
    await page.setViewportSize({ width: 320, height: 640 });
    const files = [["one.bin", mappedImage(8)], ["two.bin", pattern(3 * block, 4)]];
    await page.getByLabel("Slot size").selectOption("128K");
    const download = await convertThroughChooser(page, "#chip-image", files.map(([name, bytes]) => file(name, bytes)));
    await settled(1, "#chip-results");
    const expected = cliInfo(await downloadedBytes(download), ["--map", "--slot", "128K"]).bank_map;
    const map = chipResults().first().locator(".bank-map");
    await assertMapped(map, expected);
    const slots = map.locator(".bank-group.slot");
    assert.equal(await slots.count(), new Set(expected.map((bank) => bank.slot)).size);
    for (const [k, slot] of (await slots.all()).entries()) {
      assert.match(await slot.locator(".group-label").textContent(), new RegExp(`^slot ${k} `));
      assert.equal(await slot.locator(".bank").count(), expected.filter((bank) => bank.slot === k).length);
    }
  });
});

describe("DAT files dropped beside the cartridges", () => {
  const cprFile = cprOfBlocks(2);
  const dats = [{ name: "cprs.dat", text: datOf("game.cpr", cprFile) }];
  const datFile = ({ name, text }) => file(name, Buffer.from(text));

  test("each file's report names its entry as info --dat does", async () => {
    const expected = JSON.parse(cliInfoWithDats("game.cpr", cprFile, dats).stdout).dat[0].text;
    await drop("body", [datFile(dats[0]), file("game.cpr", cprFile)], "#results", 2);
    const line = results().first();
    const report = line.locator(".report");
    if (!(await report.getAttribute("open"))) await report.locator("summary").click();
    const known = await report.locator(".known").allTextContents();
    assert.ok(known.includes(`In a DAT: ${expected}`), known.join(" | "));
    assert.match(await results().nth(1).textContent(), /^Matching against: cprs\.dat/);
  });

  // The C++ suite's table, on the browser's own parser: one drop of a DAT at a time.
  test("every DAT of the table is read or refused with its line, as by the CLI", async () => {
    const { read, refused } = datDocuments();
    const rows = [...read, ...refused];
    for (const [k, row] of rows.entries()) {
      await drop("body", [file("t.dat", Buffer.from(row.text))], "#results", k + 1);
      const said = await results().first().textContent();
      if (row.line === undefined) {
        assert.match(said, /^Matching against: t\.dat/, row.what);
        continue;
      }
      const where = `Not a DAT file: t.dat:${row.line}: `;
      assert.equal(said.slice(0, where.length), where, `${row.what}: ${said}`);
      assert.ok(inWords(said.slice(where.length)), `${row.what}: ${said}`);
    }
  });

  test("a DAT that is not one is refused with its line, and the file is converted without it", async () => {
    await drop("body", [file("broken.dat", Buffer.from("<datafile>\n<game>\n</datafile>\n")), file("game.cpr", cprFile)], "#results", 2);
    assert.match(await results().nth(1).textContent(), /^Not a DAT file: broken\.dat:3: .*converted without it/);
    const known = await results().first().locator(".known").allTextContents();
    assert.ok(!known.some((text) => text.startsWith("In a DAT")), known.join(" | "));
  });
});

describe("the page", () => {
  // Where fix needs a choice, the page offers each that gives a file.
  const choices = [
    ["ids and file order disagree", swappedCpr, /ids name/, ["--by-id"]],
    ["ids and file order disagree", swappedCpr, /file order/, ["--by-order"]],
    ["41 banks", cprOfBlocks(41), /legacy/, ["--format", "legacy"]],
    ["41 banks", cprOfBlocks(41), /extended/, ["--format", "extended"]],
  ];
  for (const [name, bytes, offer, flags] of choices) {
    test(`${name}: Fix offers ${flags.join(" ")}`, async () => {
      assert.equal(cliFix(bytes).bytes, null, "the CLI's fix refuses it unasked");
      await choose("#cpr-to-bin", [file("input.cpr", bytes)]);
      const line = results().first();
      await line.getByRole("button", { name: "Fix" }).click();
      const download = await downloadFrom(line.getByRole("button", { name: offer }));
      assert.equal(download.suggestedFilename(), "input-fixed.cpr");
      assert.deepEqual(await downloadedBytes(download), cliFix(bytes, flags).bytes);
    });
  }

  test("About this page names what it carries besides Banksmith", async () => {
    await page.getByText("About this page").click();
    const about = page.locator("#about");
    for (const component of ["Emscripten", "musl libc", "LLVM's libc++", "CC0-1.0", "NOTICES.txt"]) {
      assert.ok((await about.innerText()).includes(component), component);
    }
  });

  test("a file over 512 MiB is refused unread, and the page still converts", async () => {
    const dir = temporaryDir();
    try {
      const huge = join(dir, "huge.bin");
      const fd = openSync(huge, "w");
      ftruncateSync(fd, 512 * 1024 * 1024 + 1);
      closeSync(fd);
      await choose("#bin-to-cpr", [huge]);
      assert.match(await results().first().textContent(), /^Not read: huge\.bin .*512 MiB/);
      const download = await convertThroughChooser(page, "#bin-to-cpr", file("small.bin", pattern(10)));
      assert.equal(download.suggestedFilename(), "small.cpr");
      assert.equal(downloads.length, 1);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test("the chooser takes several files of any name", async () => {
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("#bin-to-cpr")]);
    assert.equal(chooser.isMultiple(), true);
    assert.equal(await page.locator("#chooser").getAttribute("accept"), null);
  });

  test("works from the keyboard", async () => {
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "bin-to-cpr");
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "cpr-to-bin");
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "limit-128k");
    await page.keyboard.press("Space");
    assert.equal(await page.getByLabel("Limit output to 128k").isChecked(), true);
    // Waited for before the keys that lead to it: Playwright takes over the
    // chooser only some messages after the wait begins.
    const chooserShown = page.waitForEvent("filechooser");
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Enter");
    const chooser = await chooserShown;
    const [download] = await Promise.all([page.waitForEvent("download"), chooser.setFiles(file("keys.cpr", tenChunksOf16385))]);
    assert.deepEqual(await downloadedBytes(download), cliConvert("cpr2bin", tenChunksOf16385, true));
  });

  // The narrowest phones, and 1280 by 800 at 200 %.
  for (const viewport of [{ width: 320, height: 640 }, { width: 640, height: 400 }]) {
    test(`at ${viewport.width} px nothing scrolls sideways, no reason is cut, and a conversion moves no control`, async () => {
      await page.setViewportSize(viewport);
      const controls = ["#bin-to-cpr", "#cpr-to-bin", "#limit-128k"];
      const boxes = () => Promise.all(controls.map((control) => page.locator(control).boundingBox()));
      const before = await boxes();
      await choose("#cpr-to-bin", [file("a rather long name for an odd cartridge image.cpr", cutShortCpr)]);
      assert.deepEqual(await boxes(), before);
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= document.documentElement.clientWidth));
      const cut = await page.locator("td.reason").evaluateAll((cells) =>
        cells.filter((cell) => cell.scrollWidth > cell.clientWidth || cell.getBoundingClientRect().right > innerWidth).length);
      assert.equal(cut, 0);
      // A table wider than the screen says that it scrolls, once laid out.
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      for (const box of await page.locator(".scroll").all()) {
        const scrolls = await box.evaluate((node) => node.scrollWidth > node.clientWidth + 1);
        assert.equal(await box.locator("xpath=following-sibling::p[1]").isVisible(), scrolls);
      }
    });
  }

  test("follows a dark colour scheme", async () => {
    const background = () => page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);
    const light = await background();
    await page.emulateMedia({ colorScheme: "dark" });
    const dark = await background();
    const lightness = (rgb) => rgb.match(/\d+/g).slice(0, 3).reduce((sum, n) => sum + Number(n), 0);
    assert.ok(lightness(dark) < lightness(light) / 3, `${dark} against ${light}`);
  });

  test("its policy allows the page's own script and worker and nothing else, and it asks for nothing", async () => {
    const policy = await page.locator('meta[http-equiv="Content-Security-Policy"]').getAttribute("content");
    assert.match(policy, /default-src 'none'/);
    assert.doesNotMatch(policy, /'unsafe-inline'|'unsafe-eval'|https?:|\*/);
    await choose("#cpr-to-bin", [file("cut.cpr", cutShortCpr)]);
    await choose("#bin-to-cpr", [file("game.bin", pattern(20000))]);
    assert.deepEqual(requests.filter((url) => !url.startsWith("blob:")), [pageUrl]);
    assert.deepEqual(pageErrors, []);
    // A script that is not the page's does not run.
    const injected = await page.evaluate(() => {
      const script = document.createElement("script");
      script.textContent = "window.injected = true";
      document.body.append(script);
      return window.injected === true;
    });
    assert.equal(injected, false);
  });
});
