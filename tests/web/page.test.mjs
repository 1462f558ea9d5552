// banksmith.html in the system's headless Chromium, opened from file://: the
// downloads and their names against the native CLI, the report beside a
// malformed CPR, the size limit, drag and drop, keyboard and zoom.
import assert from "node:assert/strict";
import { closeSync, openSync, rmSync, ftruncateSync } from "node:fs";
import { join } from "node:path";
import { after, before, beforeEach, describe, test } from "node:test";

import {
  cliConvert,
  cliInfo,
  convertThroughChooser,
  cprOfBlocks,
  downloadedBytes,
  inputs,
  launchChromium,
  pageUrl,
  pattern,
  temporaryDir,
} from "./support.mjs";

let browser;
let page;
let requests;
let pageErrors;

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
  page.on("request", (request) => requests.push(request.url()));
  page.on("pageerror", (error) => pageErrors.push(error.message));
  await page.goto(pageUrl);
});

const malformed = inputs.find(([name]) => name === "CPR, odd length")[1];
const tenChunksOf16385 = cprOfBlocks(10, 16385);

async function setLimit(checked) {
  await page.getByLabel("Limit output to 128k").setChecked(checked);
}

const status = () => page.locator("#status").textContent();

describe("the page", () => {
  const conversions = [
    ["#bin-to-cpr", "game.bin", pattern(20000), "bin2cpr", "game.cpr"],
    ["#bin-to-cpr", "GAME.BIN", pattern(150000), "bin2cpr", "GAME.cpr"],
    ["#bin-to-cpr", "cartridge", pattern(3), "bin2cpr", "cartridge.cpr"],
    ["#cpr-to-bin", "game.cpr", tenChunksOf16385, "cpr2bin", "game.bin"],
    ["#cpr-to-bin", "Game.Cpr", tenChunksOf16385, "cpr2bin", "Game.bin"],
    ["#cpr-to-bin", "my.game.v2.cpr", cprOfBlocks(2), "cpr2bin", "my.game.v2.bin"],
    ["#cpr-to-bin", "Burnin' Rubber (1990) é.CPR", cprOfBlocks(1), "cpr2bin", "Burnin' Rubber (1990) é.bin"],
  ];
  for (const [button, name, bytes, command, downloadName] of conversions) {
    for (const limit128k of [false, true]) {
      test(`${button} converts a chosen ${name}${limit128k ? ", limited to 128k," : ""} as the CLI does`, async () => {
        await setLimit(limit128k);
        const download = await convertThroughChooser(page, button, { name, mimeType: "application/octet-stream", buffer: Buffer.from(bytes) });
        assert.equal(download.suggestedFilename(), downloadName);
        assert.deepEqual(await downloadedBytes(download), cliConvert(command, bytes, limit128k));
        assert.ok((await status()).includes(downloadName));
      });
    }
  }

  test("the box counts as it stands at the click", async () => {
    await setLimit(false);
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("#cpr-to-bin")]);
    await setLimit(true);
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      chooser.setFiles({ name: "game.cpr", mimeType: "application/octet-stream", buffer: Buffer.from(tenChunksOf16385) }),
    ]);
    assert.deepEqual(await downloadedBytes(download), cliConvert("cpr2bin", tenChunksOf16385, false));
  });

  test("a malformed CPR converts as the core reads it, with info's report beside it", async () => {
    const download = await convertThroughChooser(page, "#cpr-to-bin", { name: "odd.cpr", mimeType: "application/octet-stream", buffer: Buffer.from(malformed) });
    assert.deepEqual(await downloadedBytes(download), cliConvert("cpr2bin", malformed, false));
    const expected = cliInfo(malformed);
    assert.ok(expected.warnings.length > 0);
    const report = page.locator("#report");
    await report.waitFor();
    const text = await report.textContent();
    for (const warning of expected.warnings) {
      assert.ok(text.includes(warning.message), `the report shows "${warning.message}"`);
      assert.ok(text.includes(`[${warning.kind}]`));
    }
    assert.equal(await report.locator("table").first().locator("tbody tr").count(), expected.chunk_count);
    // Fields that info's JSON has only lately: shown whenever it has them.
    for (const verdict of expected.verdicts ?? []) assert.ok(text.includes(verdict.reader));
    for (const note of expected.notes ?? []) assert.ok(text.includes(note.message ?? note));
    if ("known" in expected) assert.match(text, expected.known ? /known as: / : /not in the list of known cartridges/);
    assert.match(text, new RegExp(`${expected.family}: ${expected.pages} bank`));
  });

  test("a file over 512 MiB is refused unread, nothing downloads, and the page still converts", async () => {
    const dir = temporaryDir();
    try {
      const huge = join(dir, "huge.bin");
      const fd = openSync(huge, "w");
      ftruncateSync(fd, 512 * 1024 * 1024 + 1); // sparse: takes no disk
      closeSync(fd);
      const downloads = [];
      page.on("download", (download) => downloads.push(download));

      const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("#bin-to-cpr")]);
      await chooser.setFiles(huge);
      await page.waitForFunction(() => document.getElementById("status").dataset.kind === "error");
      assert.match(await status(), /huge\.bin .*512 MiB/);
      assert.equal(await page.locator("#report").isHidden(), true);

      const download = await convertThroughChooser(page, "#bin-to-cpr", { name: "small.bin", mimeType: "application/octet-stream", buffer: Buffer.from(pattern(10)) });
      assert.equal(download.suggestedFilename(), "small.cpr");
      assert.equal(downloads.length, 1);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test("a file dropped on a button converts in that button's direction", async () => {
    await setLimit(true);
    const dataTransfer = await page.evaluateHandle((bytes) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], "dropped.cpr"));
      return transfer;
    }, Array.from(tenChunksOf16385));
    await page.dispatchEvent("#cpr-to-bin", "dragover", { dataTransfer });
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.dispatchEvent("#cpr-to-bin", "drop", { dataTransfer }),
    ]);
    assert.equal(download.suggestedFilename(), "dropped.bin");
    assert.deepEqual(await downloadedBytes(download), cliConvert("cpr2bin", tenChunksOf16385, true));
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
    assert.equal(await page.evaluate(() => document.activeElement.id), "cpr-to-bin");
    await page.keyboard.press("Enter");
    const chooser = await chooserShown;
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      chooser.setFiles({ name: "keys.cpr", mimeType: "application/octet-stream", buffer: Buffer.from(tenChunksOf16385) }),
    ]);
    assert.deepEqual(await downloadedBytes(download), cliConvert("cpr2bin", tenChunksOf16385, true));
  });

  test("at 200 % zoom nothing scrolls sideways and a conversion moves no control", async () => {
    await page.setViewportSize({ width: 640, height: 400 }); // 1280 by 800 at 200 %
    const controls = ["#bin-to-cpr", "#cpr-to-bin", "#limit-128k"];
    const boxes = () => Promise.all(controls.map((control) => page.locator(control).boundingBox()));
    const before = await boxes();
    await convertThroughChooser(page, "#cpr-to-bin", { name: "a rather long name for an odd cartridge image.cpr", mimeType: "application/octet-stream", buffer: Buffer.from(malformed) });
    await page.locator("#report").waitFor();
    assert.deepEqual(await boxes(), before);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= document.documentElement.clientWidth));
  });

  test("asks for nothing but the page, and raises no error", async () => {
    await convertThroughChooser(page, "#bin-to-cpr", { name: "game.bin", mimeType: "application/octet-stream", buffer: Buffer.from(pattern(20000)) });
    await page.locator("#report").waitFor();
    assert.deepEqual(requests.filter((url) => !url.startsWith("blob:")), [pageUrl]);
    assert.deepEqual(pageErrors, []);
  });
});
