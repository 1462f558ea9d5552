// banksmith.mjs in Node against the native banksmith-cli: the same bytes out
// for the same bytes in, both ways, with and without the 128K option, and
// the same `info --json` object.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, describe, test } from "node:test";
import { pathToFileURL } from "node:url";

import { cliConvert, cliInfo, inputs, temporaryDir, webDir } from "./support.mjs";

const banksmith = await import(pathToFileURL(join(webDir, "banksmith.mjs")).href);

const directions = [
  ["BIN to CPR", banksmith.binToCpr, "bin2cpr"],
  ["CPR to BIN", banksmith.cprToBin, "cpr2bin"],
];

describe("conversions equal the CLI's", () => {
  for (const [name, bytes] of inputs) {
    for (const [direction, convert, command] of directions) {
      for (const limit128k of [false, true]) {
        test(`${name}: ${direction}${limit128k ? ", limited to 128k" : ""}`, async () => {
          const result = await convert(bytes, { limit128k });
          assert.equal(result.outcome, "Done");
          assert.equal(result.message, null);
          assert.deepEqual(result.bytes, cliConvert(command, bytes, limit128k));
        });
      }
    }
  }
});

describe("info equals info --json", () => {
  for (const [name, bytes] of inputs) {
    test(name, async () => {
      assert.deepEqual(await banksmith.info(bytes), { ...cliInfo(bytes), file: null });
    });
  }
});

describe("the interface", () => {
  const [, image] = inputs.find(([name]) => name === "one block + 1");

  test("info names the file it is given", async () => {
    const report = await banksmith.info(image, "Game (v1.1).cpr");
    assert.equal(report.file, "Game (v1.1).cpr");
    assert.equal(Object.keys(report)[0], "file");
  });

  test("any view of the bytes converts as a Uint8Array does", async () => {
    const expected = (await banksmith.binToCpr(image)).bytes;
    const padded = new Uint8Array(image.length + 10);
    padded.set(image, 5);
    for (const view of [image.slice().buffer, new DataView(padded.buffer, 5, image.length), Buffer.from(image)]) {
      assert.deepEqual((await banksmith.binToCpr(view)).bytes, expected);
    }
    await assert.rejects(banksmith.binToCpr("not bytes"), TypeError);
  });

  test("calls made together each get their own result", async () => {
    const results = await Promise.all(inputs.map(([, bytes]) => banksmith.cprToBin(bytes)));
    const oneByOne = [];
    for (const [, bytes] of inputs) oneByOne.push(await banksmith.cprToBin(bytes));
    assert.deepEqual(results, oneByOne);
  });
});

// The folder as another project would use it: installed under
// node_modules/banksmith, imported by name, its typings checked by tsc.
describe("the npm package", () => {
  const project = temporaryDir();
  after(() => rmSync(project, { recursive: true, force: true }));
  mkdirSync(join(project, "node_modules"));
  symlinkSync(webDir, join(project, "node_modules/banksmith"), "dir");
  writeFileSync(join(project, "package.json"), '{"type": "module"}\n');

  test("imports by name and converts", () => {
    writeFileSync(
      join(project, "use.mjs"),
      'import { binToCpr } from "banksmith";\n' +
        "const { outcome, bytes } = await binToCpr(new Uint8Array(3), { limit128k: true });\n" +
        "console.log(outcome, bytes.length);\n",
    );
    const run = spawnSync(process.execPath, ["use.mjs"], { cwd: project, encoding: "utf8" });
    assert.equal(run.stderr, "");
    assert.equal(run.stdout, "Done 131148\n");
  });

  test("its typings describe the interface", () => {
    writeFileSync(
      join(project, "use.ts"),
      'import { binToCpr, cprToBin, info, memoryBytes, type Outcome } from "banksmith";\n' +
        "const done: Outcome = (await binToCpr(new Uint8Array(3))).outcome;\n" +
        "const bytes: Uint8Array = (await cprToBin(new ArrayBuffer(8), { limit128k: true })).bytes;\n" +
        "const report = await info(bytes, null);\n" +
        "const firstId: string | undefined = report.chunks[0]?.id;\n" +
        "const readers: string[] | undefined = report.warnings[0]?.readers;\n" +
        "const size: number = await memoryBytes();\n" +
        "// @ts-expect-error an option the module does not have\n" +
        "await binToCpr(new Uint8Array(3), { limit: true });\n" +
        "export { done, firstId, readers, size };\n",
    );
    const tsc = join(import.meta.dirname, "node_modules/typescript/bin/tsc");
    const run = spawnSync(
      process.execPath,
      [tsc, "--noEmit", "--strict", "--target", "es2022", "--module", "nodenext", "use.ts"],
      { cwd: project, encoding: "utf8" },
    );
    assert.equal(run.stdout + run.stderr, "");
    assert.equal(run.status, 0);
  });
});
