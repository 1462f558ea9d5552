// Takes the pictures of the page, in the same headless Chromium as the tests:
// a clean conversion, a malformed CPR, a PNG given as a CPR and a chip image
// of three cartridges for a board, each at 1280 by 800 and at 390 by 844 (a
// phone), above the fold as a person first sees it (the chip's section, or
// on a phone its result, scrolled to the top); and the map of the banks of a
// BIN image and of a chip image, in light and dark, at 1280 and 320 px.
//   node tests/web/screenshot.mjs [FOLDER]    (docs/screenshots by default)
import { mkdirSync } from "node:fs";
import { join, resolve } from "node:path";

import { chunk, cpr, cprOfBlocks, cutShortCpr, launchChromium, mappedImage, pageUrl, pattern, pngBytes } from "./support.mjs";

const folder = resolve(process.argv[2] ?? "docs/screenshots");
mkdirSync(folder, { recursive: true });

// Six whole blocks and a short last one, as cartridges are often passed
// around: one that every reader loads alike once BIN TO CPR has written it.
const bin = pattern(6 * 16384 + 5000, 11);
const clean = cpr(Buffer.concat([0, 1, 2, 3, 4, 5, 6].map((k) => chunk(`cb0${k}`, 16384, pattern(16384, k + 1)))));

// Three games for the 8-slot multi-cartridge, one of them 256 KiB.
const games = [["copter.cpr", cprOfBlocks(8)], ["racer.bin", pattern(16 * 16384, 12)], ["puzzle.cpr", cprOfBlocks(3)]];
const onBoard = async (page) => page.getByLabel("Board").selectOption("etomuc");

// name, button, files ([name, bytes]), what is set first
const shots = [
  ["clean", "#bin-to-cpr", [["demo.bin", bin]]],
  ["clean-cpr", "#cpr-to-bin", [["demo.cpr", clean]]],
  ["malformed", "#cpr-to-bin", [["cut-short.cpr", cutShortCpr]]],
  ["png", "#cpr-to-bin", [["screenshot.cpr", pngBytes]]],
  ["chip", "#chip-image", games, onBoard],
];
const sizes = [["1280", { width: 1280, height: 800 }], ["390", { width: 390, height: 844 }]];

// The maps: a BIN image of 48 banks given to CPR TO BIN, its report opened,
// and the chip image of three games in slots of 128 KiB.
const mapShots = [
  ["file", "#cpr-to-bin", [["mapped.bin", mappedImage(48)]]],
  ["chip", "#chip-image", [["copter.cpr", cprOfBlocks(8)], ["racer.bin", mappedImage(8)], ["puzzle.bin", mappedImage(5)]],
    async (page) => page.getByLabel("Slot size").selectOption("128K")],
];
const mapSizes = [["1280", { width: 1280, height: 800 }], ["320", { width: 320, height: 640 }]];

// A page of `viewport` in `scheme`, after `setUp`, with `files` chosen through `button`.
async function pageWith(browser, viewport, scheme, setUp, button, files) {
  const page = await browser.context.newPage();
  await page.setViewportSize(viewport);
  await page.emulateMedia({ colorScheme: scheme });
  await page.goto(pageUrl);
  await setUp?.(page);
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click(button)]);
  await chooser.setFiles(files.map(([fileName, bytes]) => ({ name: fileName, mimeType: "application/octet-stream", buffer: Buffer.from(bytes) })));
  const list = button === "#chip-image" ? "#chip-results" : "#results";
  await page.waitForFunction((list) => {
    const item = document.querySelector(`${list} > li`);
    return item && item.dataset.kind && item.dataset.kind !== "working";
  }, list);
  await page.locator("body").click({ position: { x: 2, y: 2 } }); // no button left in its hover state
  return { page, list };
}

const browser = await launchChromium();
try {
  for (const [name, button, files, setUp] of mapShots) {
    for (const [size, viewport] of mapSizes) {
      for (const scheme of ["light", "dark"]) {
        const { page } = await pageWith(browser, viewport, scheme, setUp, button, files);
        const report = page.locator("#results .report");
        if (name === "file") await report.locator("summary").click();
        const path = join(folder, `web-map-${name}-${size}-${scheme}.png`);
        await page.locator(".bank-map").screenshot({ path });
        console.log(`wrote ${path}`);
        await page.close();
      }
    }
  }
  for (const [name, button, files, setUp] of shots) {
    for (const [size, viewport] of sizes) {
      const { page, list } = await pageWith(browser, viewport, "light", setUp, button, files);
      // The chip's section at its top; on a phone, its result.
      if (list === "#chip-results") {
        await page.evaluate(() => document.getElementById(innerWidth < 600 ? "chip-results" : "chip").scrollIntoView());
      }
      const path = join(folder, `web-${name}-${size}.png`);
      await page.screenshot({ path });
      console.log(`wrote ${path}`);
      await page.close();
    }
  }
} finally {
  await browser.close();
}
