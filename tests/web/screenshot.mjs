// Takes the README's picture of the page after a conversion, in the same
// headless Chromium as the tests:
//   node tests/web/screenshot.mjs [docs/screenshots/web.png]
import { resolve } from "node:path";

import { chunk, convertThroughChooser, cpr, launchChromium, pageUrl, pattern } from "./support.mjs";

const output = resolve(process.argv[2] ?? "docs/screenshots/web.png");

// Six whole blocks and a short last one, as cartridges are often passed around.
const lengths = [16384, 16384, 16384, 16384, 16384, 16384, 5000];
const image = cpr(Buffer.concat(lengths.map((length, k) => chunk(`cb0${k}`, length, pattern(length, k + 1)))));

const browser = await launchChromium();
try {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 900, height: 700 });
  await page.goto(pageUrl);
  await convertThroughChooser(page, "#cpr-to-bin", { name: "demo.cpr", mimeType: "application/octet-stream", buffer: image });
  await page.locator("#report").waitFor();
  await page.locator("body").click({ position: { x: 5, y: 5 } }); // no button left in its hover state
  await page.screenshot({ path: output, fullPage: true });
  console.log(`wrote ${output}`);
} finally {
  await browser.close();
}
