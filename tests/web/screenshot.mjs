// Takes the pictures of the page, in the same headless Chromium as the tests:
// a clean conversion, a malformed CPR and a PNG given as a CPR, each at
// 1280 by 800 and at 390 by 844 (a phone), above the fold as a person first
// sees it.
//   node tests/web/screenshot.mjs [FOLDER]    (docs/screenshots by default)
import { mkdirSync } from "node:fs";
import { join, resolve } from "node:path";

import { chunk, cpr, cutShortCpr, launchChromium, pageUrl, pattern, pngBytes } from "./support.mjs";

const folder = resolve(process.argv[2] ?? "docs/screenshots");
mkdirSync(folder, { recursive: true });

// Six whole blocks and a short last one, as cartridges are often passed
// around: one that every reader loads alike once BIN TO CPR has written it.
const bin = pattern(6 * 16384 + 5000, 11);
const clean = cpr(Buffer.concat([0, 1, 2, 3, 4, 5, 6].map((k) => chunk(`cb0${k}`, 16384, pattern(16384, k + 1)))));

const shots = [
  ["clean", "#bin-to-cpr", "demo.bin", bin],
  ["clean-cpr", "#cpr-to-bin", "demo.cpr", clean],
  ["malformed", "#cpr-to-bin", "cut-short.cpr", cutShortCpr],
  ["png", "#cpr-to-bin", "screenshot.cpr", pngBytes],
];
const sizes = [["1280", { width: 1280, height: 800 }], ["390", { width: 390, height: 844 }]];

const browser = await launchChromium();
try {
  for (const [name, button, fileName, bytes] of shots) {
    for (const [size, viewport] of sizes) {
      const page = await browser.context.newPage();
      await page.setViewportSize(viewport);
      await page.goto(pageUrl);
      const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click(button)]);
      await chooser.setFiles({ name: fileName, mimeType: "application/octet-stream", buffer: Buffer.from(bytes) });
      await page.waitForFunction(() => {
        const item = document.querySelector("#results > li");
        return item && item.dataset.kind && item.dataset.kind !== "working";
      });
      await page.locator("body").click({ position: { x: 2, y: 2 } }); // no button left in its hover state
      const path = join(folder, `web-${name}-${size}.png`);
      await page.screenshot({ path });
      console.log(`wrote ${path}`);
      await page.close();
    }
  }
} finally {
  await browser.close();
}
