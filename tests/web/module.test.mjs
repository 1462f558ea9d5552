// banksmith.mjs in Node against the native banksmith-cli: the same bytes out
// for the same bytes in, both ways, with and without the 128K option, the
// same `info --json` object, and the same chip image and slot table.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, describe, test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";

import { DOMParser } from "@xmldom/xmldom";

import {
  cliBuild,
  cliChip,
  cliConvert,
  cliFix,
  cliId,
  cliInfo,
  cliInfoWithDats,
  cprOfBlocks,
  cutShortCpr,
  datDocuments,
  datOf,
  datRomBytes,
  inWords,
  inputs,
  mappedImage,
  pattern,
  pngBytes,
  swappedCpr,
  temporaryDir,
  webDir,
} from "./support.mjs";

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
  test("a BIN image read as a CPR when asked equals info --as-cpr", async () => {
    const bytes = pattern(40000);
    assert.equal((await banksmith.info(bytes)).form, "bin");
    const asCpr = await banksmith.info(bytes, null, { asCpr: true });
    assert.equal(asCpr.form, "cpr");
    assert.deepEqual(asCpr, { ...cliInfo(bytes, ["--as-cpr"]), file: null });
  });

  // A 128 KiB game dumped twice over, whose second half mirrors the first;
  // and a chip image of two games in slots of 128 KiB, the last slot erased.
  const overDump = pattern(8 * 16384, 3);
  const chipImage = cliChip([["one.bin", mappedImage(8)], ["two.bin", pattern(3 * 16384, 4)]], ["--slot", "128K"]).bytes;
  const maps = [
    ["a mirror over-dump", Buffer.concat([overDump, overDump]), { map: true }, ["--map"]],
    ["a chip image with its slots", chipImage, { map: true, slot: "128K" }, ["--map", "--slot", "128K"]],
    ["a CPR, its slots named in lower case", cprOfBlocks(3), { map: true, slot: "256k" }, ["--map", "--slot", "256k"]],
  ];
  for (const [name, bytes, options, flags] of maps) {
    test(`the map of ${name} equals info --json ${flags.join(" ")}`, async () => {
      const got = await banksmith.info(bytes, "x", options);
      assert.ok(got.bank_map.length > 0);
      assert.deepEqual(got, { ...cliInfo(bytes, flags), file: "x" });
    });
  }
  const refused = [
    ["a slot without the map", { slot: "128K" }, /it needs map: true$/],
    ["a slot size --slot does not take", { map: true, slot: "1M" }, /^unknown slot size "1M": 128K, 256K or 512K$/],
  ];
  for (const [name, options, message] of refused) {
    test(`${name} is refused`, async () => {
      await assert.rejects(banksmith.info(chipImage, null, options), { name: "TypeError", message });
    });
  }
});

describe("DAT files, as info --dat reads them", () => {
  const cprFile = cprOfBlocks(2);
  const image = cliConvert("cpr2bin", cprFile, false);
  const dats = [{ name: "cprs.dat", text: datOf("game.cpr", cprFile) }];
  const options = { dats, DOMParser };
  test("a BIN, the image of a CPR of the DAT, matches by its banks as the CLI says", async () => {
    const cli = cliInfoWithDats("game.bin", image, dats);
    assert.equal(cli.status, 0, cli.stderr);
    const facts = await banksmith.info(image, "game.bin", options);
    assert.deepEqual(facts, { ...JSON.parse(cli.stdout), file: "game.bin" });
    assert.equal(facts.dat[0].match, "banks");
    // The next call matches against nothing it was not given.
    assert.equal((await banksmith.info(image)).dat, undefined);
  });
  test("a DAT that is not one rejects the call, as the CLI refuses it", async () => {
    const bad = [{ name: "bad.dat", text: '<datafile>\n<game name="g">\n<rom name="a" size="1" crc="zz"/>\n</game>\n</datafile>' }];
    const cli = cliInfoWithDats("game.bin", image, bad);
    assert.equal(cli.status, 2);
    // The DOM keeps no lines: the same words, without the line.
    const words = cli.stderr.split("\n")[0].replace("bad.dat:3: ", "bad.dat: ").replace(/^banksmith-cli: /, "");
    await assert.rejects(banksmith.info(image, null, { dats: bad, DOMParser }), { name: "SyntaxError", message: words });
    // Not well-formed: the parser's line.
    const broken = [{ name: "broken.dat", text: "<datafile>\n<game>\n</datafile>" }];
    await assert.rejects(banksmith.info(image, null, { dats: broken, DOMParser }), { name: "SyntaxError", message: /^not a DAT file: broken\.dat:2: / });
  });
  // The C++ suite's table, on @xmldom/xmldom's parser: "xmldom" marks what
  // it takes that the others refuse.
  const documents = datDocuments();
  for (const row of documents.read) {
    test(`read: ${row.what}`, async () => {
      const facts = await banksmith.info(datRomBytes, "abc.bin", { dats: [{ name: "t.dat", text: row.text }], DOMParser });
      assert.equal(facts.dat[0]?.title, row.title);
    });
  }
  for (const row of documents.refused) {
    test(`refused: ${row.what}`, async () => {
      const info = banksmith.info(datRomBytes, "abc.bin", { dats: [{ name: "t.dat", text: row.text }], DOMParser });
      if (row.xmldom) {
        assert.equal((await info).dat.length, 1, `xmldom no longer ${row.xmldom}`);
        return;
      }
      const where = `not a DAT file: t.dat:${row.line}: `;
      await assert.rejects(info, (error) => {
        assert.equal(error.name, "SyntaxError");
        assert.equal(error.message.slice(0, where.length), where, error.message);
        assert.ok(inWords(error.message.slice(where.length)), error.message);
        return true;
      });
    });
  }
  test("without a DOMParser, as in Node, DATs are refused", async () => {
    await assert.rejects(banksmith.info(image, null, { dats }), TypeError);
  });
});

// Each kind of file (core/file_kind.h) as the CLI knows it: info's object,
// and BIN or CPR as id names it.
describe("each kind of file reads as the CLI reads it", () => {
  const standard = cprOfBlocks(3);
  const withHeader = (bytes, at, field) => {
    const copy = Uint8Array.from(bytes);
    copy.set(Buffer.from(field, "latin1"), at);
    return copy;
  };
  const kinds = [
    ["a BIN image", pattern(3 * 16384)],
    ["a standard CPR", standard],
    ["a legacy CPR", cliBuild("legacy", [[0, pattern(16384)], [40, pattern(16384, 9)]])],
    ["an extended CPR", cliBuild("extended", [[0, pattern(3 * 16384)]])],
    ["a CPR of form type \"AMS \"", withHeader(standard, 8, "AMS ")],
    ["a CPR whose RIFF id is wrong", withHeader(standard, 0, "RIFX")],
    ["an empty file", new Uint8Array(0)],
  ];
  for (const [name, bytes] of kinds) {
    test(name, async () => {
      assert.deepEqual(await banksmith.info(bytes), { ...cliInfo(bytes), file: null });
      assert.equal((await banksmith.cprToBin(bytes)).layout, cliId(bytes).format);
    });
  }
});

describe("conversions carry the warnings of the CPR they involve", () => {
  const cases = [
    ["a clean CPR read", banksmith.cprToBin, cprOfBlocks(2), "cpr"],
    ["a cut-short CPR read", banksmith.cprToBin, cutShortCpr, "cpr"],
    ["a PNG read as a CPR", banksmith.cprToBin, pngBytes, "bin"],
    ["a CPR wrapped again", banksmith.binToCpr, cprOfBlocks(2), "cpr"],
    ["a BIN written as a CPR", banksmith.binToCpr, pattern(40000), "bin"],
    ["an empty file", banksmith.cprToBin, new Uint8Array(0), "bin"],
  ];
  for (const [name, convert, bytes, layout] of cases) {
    test(name, async () => {
      const result = await convert(bytes);
      // The input of cprToBin is judged as the CPR it was read as, whatever it looks like.
      const cpr = convert === banksmith.cprToBin ? bytes : result.bytes;
      const expected = cliInfo(cpr, ["--as-cpr"]);
      assert.equal(result.layout, layout);
      assert.deepEqual(result.warnings, expected.warnings);
      assert.deepEqual(result.verdicts, expected.verdicts ?? []);
    });
  }
});

describe("fix equals the CLI's fix", () => {
  const cases = [
    ["cut short", cutShortCpr, {}, []],
    ["ids swapped, unchosen", swappedCpr, {}, []],
    ["ids swapped, by id", swappedCpr, { reading: "by-id" }, ["--by-id"]],
    ["ids swapped, by order", swappedCpr, { reading: "by-order" }, ["--by-order"]],
    ["41 banks, standard", cprOfBlocks(41), {}, []],
    ["41 banks, legacy", cprOfBlocks(41), { format: "legacy" }, ["--format", "legacy"]],
  ];
  for (const [name, bytes, options, flags] of cases) {
    test(name, async () => {
      const result = await banksmith.fix(bytes, options);
      const expected = cliFix(bytes, flags);
      assert.deepEqual(result.bytes, expected.bytes);
      assert.equal(result.refusal === null, expected.status === 0);
    });
  }
  test("an unknown reading is refused", async () => {
    await assert.rejects(banksmith.fix(swappedCpr, { reading: "by-name" }), TypeError);
  });
});

describe("chip equals the CLI's chip", () => {
  const block = 16384;
  const cases = [
    ["128K, 256K and an odd 3 banks: slots of 256K on a 27C080, repeated, the last slot empty",
      [["a.bin", pattern(8 * block, 3)], ["b.bin", pattern(16 * block, 4)], ["c.bin", pattern(3 * block + 100, 5)]], {}, []],
    ["a CPR of 16 banks and a BIN of 3 on the f1ac0, filled with 0xFF",
      [["big.cpr", cprOfBlocks(16)], ["small.bin", pattern(3 * block, 6)]], { board: "f1ac0", fill: "ff" },
      ["--board", "f1ac0", "--fill", "ff"]],
    ["one CPR in 128K slots of a 27C080 on the etomuc, filled with 0x00",
      [["game.cpr", cprOfBlocks(3)]], { slot: "128K", chip: "27C080", fill: "00", board: "etomuc" },
      ["--slot", "128K", "--chip", "27C080", "--fill", "00", "--board", "etomuc"]],
    ["refused: a cartridge larger than its slot",
      [["small.bin", pattern(8 * block)], ["game.bin", pattern(16 * block)]], { slot: "128K" }, ["--slot", "128K"]],
    ["refused: a CPR that fix refuses", [["swapped.cpr", swappedCpr]], { slot: "auto", board: "none" }, []],
    ["a CPR whose ids and file order disagree, by id", [["swapped.cpr", swappedCpr]], { reading: "by-id" }, ["--by-id"]],
    ["a CPR whose ids and file order disagree, by order", [["swapped.cpr", swappedCpr]], { reading: "by-order", board: "none" },
      ["--by-order", "--board", "none"]],
  ];
  for (const [name, files, options, flags] of cases) {
    test(name, async () => {
      const expected = cliChip(files, flags);
      const result = await banksmith.chip(files.map(([name, bytes]) => ({ name, bytes })), options);
      assert.equal(result.outcome, "Done");
      assert.deepEqual(result.bytes, expected.bytes);
      if (expected.status === 0) {
        assert.equal(result.refusal, null);
        assert.equal(result.report, expected.stderr);
        assert.deepEqual(result.table, expected.json);
      } else {
        assert.equal(expected.status, 9);
        assert.equal(`banksmith-cli: ${result.refusal}; nothing was written\n`, expected.stderr);
        assert.equal(result.report, null);
      }
    });
  }

  test("choices the command does not take are refused", async () => {
    const files = [{ name: "a.bin", bytes: pattern(100) }];
    for (const options of [{ slot: "64K" }, { chip: "27C512" }, { fill: "zero" }, { board: "c4cpc" }, { fill: "toString" },
      { reading: "by-name" }, { reading: "toString" }]) {
      await assert.rejects(banksmith.chip(files, options), TypeError, JSON.stringify(options));
    }
    await assert.rejects(banksmith.chip([], null), TypeError);
    await assert.rejects(banksmith.chip([pattern(100)], null), TypeError);
  });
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

  test("a call takes its input as it stands at the call", async () => {
    const calls = [
      [banksmith.binToCpr, "bin2cpr", pattern(50000, 3)],
      [banksmith.cprToBin, "cpr2bin", cprOfBlocks(3)],
    ];
    for (const [convert, command, bytes] of calls) {
      const expected = cliConvert(command, bytes, false);
      const pending = convert(bytes);
      bytes.fill(0x55);
      assert.deepEqual((await pending).bytes, expected);
    }
    const cpr = cprOfBlocks(2);
    const expected = cliInfo(cpr);
    const pending = banksmith.info(cpr);
    cpr.fill(0);
    assert.equal((await pending).crc32, expected.crc32);
  });

  test("null options are no options", async () => {
    for (const convert of [banksmith.binToCpr, banksmith.cprToBin, banksmith.fix]) {
      assert.deepEqual(await convert(image, null), await convert(image));
    }
  });

  test("calls made together each get their own result", async () => {
    const results = await Promise.all(inputs.map(([, bytes]) => banksmith.cprToBin(bytes)));
    const oneByOne = [];
    for (const [, bytes] of inputs) oneByOne.push(await banksmith.cprToBin(bytes));
    assert.deepEqual(results, oneByOne);
  });
});

const testsDir = dirname(fileURLToPath(import.meta.url));

// The folder as another project would use it: installed under
// node_modules/banksmith, imported by name, its typings checked by tsc.
describe("the npm package", () => {
  const project = temporaryDir();
  after(() => rmSync(project, { recursive: true, force: true }));
  mkdirSync(join(project, "node_modules"));
  symlinkSync(webDir, join(project, "node_modules/banksmith"), "dir");
  writeFileSync(join(project, "package.json"), '{"type": "module"}\n');

  test("packs the notices of what its WebAssembly carries", () => {
    const run = spawnSync("npm", ["pack", "--dry-run", "--json"], { cwd: webDir, encoding: "utf8" });
    assert.equal(run.status, 0, run.stderr);
    const packed = JSON.parse(run.stdout)[0].files.map((f) => f.path);
    assert.ok(packed.includes("NOTICES.txt"), packed.join(", "));
    const notices = readFileSync(join(webDir, "NOTICES.txt"), "utf8");
    for (const component of ["Emscripten", "musl", "libc++", "MAME"]) assert.ok(notices.includes(component), component);
  });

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

  // require() of an ES module needs Node 20.19 or 22.12; before them CommonJS
  // takes it with import(), as the package's README says.
  const requiresModules = process.features.require_module === true;
  test(requiresModules ? "require() gives it to CommonJS" : "import() gives it to CommonJS", () => {
    const load = requiresModules ? 'Promise.resolve(require("banksmith"))' : 'import("banksmith")';
    writeFileSync(
      join(project, "use.cjs"),
      `${load}.then(({ cprToBin }) => cprToBin(new Uint8Array(0), null))\n` +
        "  .then((r) => console.log(r.outcome, r.layout, r.warnings.length > 0));\n",
    );
    const run = spawnSync(process.execPath, ["use.cjs"], { cwd: project, encoding: "utf8" });
    assert.equal(run.stderr, "");
    assert.equal(run.stdout, "Done bin true\n");
  });

  test("a browser bundler takes it whole, with no module of Node's", () => {
    writeFileSync(join(project, "entry.js"), 'import { binToCpr } from "banksmith";\nbinToCpr(new Uint8Array(3));\n');
    const esbuild = join(testsDir, "node_modules/.bin/esbuild");
    const run = spawnSync(esbuild, ["entry.js", "--bundle", "--platform=browser", "--format=esm", "--outfile=bundle.js"], { cwd: project, encoding: "utf8" });
    assert.equal(run.status, 0, run.stderr);
    assert.doesNotMatch(readFileSync(join(project, "bundle.js"), "utf8"), /["']node:/);
  });

  test("its typings describe the interface", () => {
    writeFileSync(
      join(project, "use.ts"),
      'import { binToCpr, chip, cprToBin, fix, info, memoryBytes, type Outcome } from "banksmith";\n' +
        "const done: Outcome = (await binToCpr(new Uint8Array(3))).outcome;\n" +
        "const bytes: Uint8Array = (await cprToBin(new ArrayBuffer(8), { limit128k: true })).bytes;\n" +
        "const report = await info(bytes, null);\n" +
        "const firstId: string | undefined = report.form === \"cpr\" ? report.chunks[0]?.id : undefined;\n" +
        "const banks: number | undefined = report.form === \"bin\" ? report.bank_count : undefined;\n" +
        "const asCpr: string = (await info(bytes, null, { asCpr: true })).form;\n" +
        "const readers: string[] | undefined = report.warnings[0]?.readers;\n" +
        "const mapped = await info(bytes, null, { map: true, slot: \"256K\" });\n" +
        "const letter: string | undefined = mapped.bank_map?.[0]?.letter;\n" +
        "const slot: number | undefined = mapped.bank_map?.[0]?.slot;\n" +
        "// @ts-expect-error a slot size --slot does not take\n" +
        "await info(bytes, null, { map: true, slot: \"1M\" });\n" +
        "const size: number = await memoryBytes();\n" +
        "const suspect: boolean = (await cprToBin(bytes, null)).warnings.length > 0;\n" +
        "const fixed: Uint8Array | null = (await fix(bytes, { reading: \"by-id\" })).bytes;\n" +
        "const chipped = await chip([{ name: \"a.bin\", bytes }], { slot: \"128K\", board: \"etomuc\" });\n" +
        "const crc: string | undefined = chipped.table?.slots[0]?.crc32;\n" +
        "// @ts-expect-error a fill the module does not have\n" +
        "await chip([{ name: \"a.bin\", bytes }], { fill: \"zero\" });\n" +
        "// @ts-expect-error an option the module does not have\n" +
        "await binToCpr(new Uint8Array(3), { limit: true });\n" +
        "export { done, firstId, banks, asCpr, readers, letter, slot, size, suspect, fixed, crc };\n",
    );
    const tsc = join(testsDir, "node_modules/typescript/bin/tsc");
    const run = spawnSync(
      process.execPath,
      [tsc, "--noEmit", "--strict", "--target", "es2022", "--module", "nodenext", "use.ts"],
      { cwd: project, encoding: "utf8" },
    );
    assert.equal(run.stdout + run.stderr, "");
    assert.equal(run.status, 0);
  });
});
