// Banksmith's core in WebAssembly: the conversions between BIN and CPR
// cartridge images, `info`'s report, `fix` and `chip`, for Node and browsers.

/** The core's outcome of a conversion. Bytes in memory give Done, ReadFailed,
 * WriteFailed or InputTooLarge; the others belong to files. */
export type Outcome =
  | "Done"
  | "InputOpenFailed"
  | "OutputOpenFailed"
  | "SameFile"
  | "ReadFailed"
  | "WriteFailed"
  | "InputTooLarge";

export type Bytes = Uint8Array | ArrayBufferView | ArrayBuffer;

export interface ConversionOptions {
  /** BIN to CPR: exactly eight chunks; CPR to BIN: stop at 128 KiB. */
  limit128k?: boolean;
}

export interface Conversion {
  outcome: Outcome;
  /** The output; for another outcome than Done, what was written before it. */
  bytes: Uint8Array;
  /** The Windows program's warning for the outcome; null for Done. */
  message: string | null;
  /** What the input's first bytes are, as `id` and every command tell:
   * "cpr" when they have "RIFF" at 0 or a CPR's form type ("AMS!" or
   * "CXME") at 8, damaged as the other may be. A "cpr" given to binToCpr, or
   * a "bin" given to cprToBin, is most likely the wrong direction. */
  layout: "cpr" | "bin";
  /** info's warnings for the CPR the conversion involves: the one read
   * (cprToBin) or the one written (binToCpr). Empty for a clean file. */
  warnings: CprWarning[];
  /** info's verdicts of the same CPR, one per modelled reader. */
  verdicts: ReaderVerdict[];
}

/** The input is read, or copied, before the call returns: the caller may reuse it. */
export function binToCpr(bytes: Bytes, options?: ConversionOptions | null): Promise<Conversion>;
export function cprToBin(bytes: Bytes, options?: ConversionOptions | null): Promise<Conversion>;

export interface FixOptions {
  /** Where chunk ids and file order disagree: the banks the ids name, or
   * the chunks in file order. Unset, such a file is refused. */
  reading?: "by-id" | "by-order";
  /** The layout to write: banks 0 to 31, "AMS!" up to "cb95", or "CXME". */
  format?: "standard" | "legacy" | "extended";
}

export interface Fix {
  outcome: Outcome;
  /** The canonical CPR; null when the plan is refused. */
  bytes: Uint8Array | null;
  /** Why nothing was written, as `fix` says it; null when it was. */
  refusal: string | null;
  /** What writing the file changes, one line each. */
  changes: string[];
  changesNotListed: number;
}

/** `banksmith-cli fix`: the file of the same cartridge that every modelled
 * reader loads alike. */
export function fix(bytes: Bytes, options?: FixOptions | null): Promise<Fix>;

export interface CprChunk {
  index: number;
  offset: number;
  /** Four bytes from the file; bytes above ASCII as \u00NN. */
  id: string;
  length: number;
  present: number;
  crc32?: string;
  [field: string]: unknown;
}

export interface CprWarning {
  /** Such as "id-order" or "cut-short". */
  kind: string;
  count: number;
  message: string;
  readers?: string[];
  /** A "mirror" note's runs, longest first: banks [first, last] repeat banks `of`. */
  runs?: { banks: [number, number]; of: [number, number] }[];
  [field: string]: unknown;
}

export interface ReaderVerdict {
  reader: string;
  result: "same" | "differs" | "refuses" | "crashes" | "may-crash";
  banks: number[];
  reason: string;
  [field: string]: unknown;
}

export interface KnownCartridge {
  name: string;
  title: string;
  year: number | string;
  publisher: string;
  [field: string]: unknown;
}

/** One bank of `info --map`'s map, as `info --json --map` gives it. */
export interface BankMapEntry {
  bank: number;
  /** code or data, only 0x00, only 0xFF, or the bytes of an earlier bank. */
  holds: "code" | "00" | "ff" | "mirror";
  /** The bank's letter in the map's strip: R for a ROM header, else C, 0, F or M as it holds. */
  letter: "R" | "C" | "0" | "F" | "M";
  /** The bank it repeats; with "mirror". */
  mirror_of?: number;
  /** The name in the ROM header the bank begins with. */
  rom?: string;
  /** The bank lies past the known cartridge the image begins with. */
  past_known: boolean;
  /** Its slot of a chip image; with the `slot` option. */
  slot?: number;
  /** What it holds in words: "code/data", "mirror of bank 2"… */
  text: string;
}

/** A letter of the map's strip and what it means; "~" marks the banks past
 * the known cartridge. */
export interface BankMapKey {
  letter: string;
  text: string;
}

/** What `info --json --map` adds to a report: with the `map` option. */
export interface BankMapFacts {
  bank_map?: BankMapEntry[];
  bank_map_key?: BankMapKey[];
}

/** The object that `banksmith-cli info --json` prints for a CPR. */
export interface CprInfo extends BankMapFacts {
  file: string | null;
  form: "cpr";
  file_length: number | null;
  header_bytes: number;
  riff_id: string;
  riff_size: number | null;
  form_type: string;
  chunks: CprChunk[];
  /** The layout: up to 32 banks, a legacy "AMS!" file past them, or "CXME". */
  family: "standard" | "legacy" | "extended";
  /** 16 KiB pages (banks) the cartridge holds. */
  pages: number;
  /** An extended file's "NBBK" count; -1 without one. Only for "extended". */
  pages_per_slot?: number;
  chunk_count: number;
  trailing_bytes: number;
  bin_size: number;
  bin_size_limit_128k: number;
  warnings: CprWarning[];
  verdicts?: ReaderVerdict[];
  notes?: (string | { message: string; [field: string]: unknown })[];
  crc32?: string;
  sha1?: string;
  known?: KnownCartridge | null;
  /** With `dats`: each DAT's match, as `info --dat` gives them. */
  dat?: DatMatch[];
  [field: string]: unknown;
}

/** How a file matches an entry of a DAT: as it is ("file"), by its banks
 * ("banks": its image, or the CPR bin2cpr writes of it, is the entry), or
 * by its leading bytes ("prefix", an over-dump). */
export interface DatMatch {
  dat: string;
  game: string;
  title: string;
  rom: string;
  match: "file" | "banks" | "prefix";
  /** "banks" and "prefix": through the CPR that bin2cpr writes. */
  rewrapped?: boolean;
  /** "prefix": the image's leading bytes that match. */
  prefix_size?: number;
}

/** The object that `banksmith-cli info --json` prints for a BIN image: a
 * file of at least one byte that neither begins with "RIFF" nor has "AMS!"
 * or "CXME" at byte 8. It has no warning. */
export interface BinInfo extends BankMapFacts {
  file: string | null;
  form: "bin";
  file_length: number | null;
  form_text: string;
  /** 16 KiB banks, the last perhaps cut short. */
  bank_count: number;
  banks_text: string;
  crc32?: string;
  sha1?: string;
  known?: KnownCartridge | null;
  known_text?: string;
  dat?: DatMatch[];
  /** What each modelled reader loads when given the file as a cartridge
   * file, against the file as it stands. */
  verdicts: ReaderVerdict[];
  /** The same in one sentence, as the text report gives it. */
  readers_text: string;
  warnings: CprWarning[];
  notes: CprWarning[];
  [field: string]: unknown;
}

export interface InfoOptions {
  /** Read a file that looks like a BIN image as a CPR all the same, as
   * `info --as-cpr` does. */
  asCpr?: boolean;
  /** Add the map of the banks, `bank_map` and `bank_map_key`, as
   * `info --json --map` does. */
  map?: boolean;
  /** With `map`, mark a chip image's slots of this size, as `--slot` does. */
  slot?: "128K" | "256K" | "512K" | null;
  /** DAT files (Logiqx XML) to match the file against, as `info --dat`
   * does; a malformed one rejects the call with a SyntaxError naming it. */
  dats?: { name: string; text: string }[];
  /** The XML parser for `dats` where there is no global DOMParser (Node):
   * a DOMParser class, such as @xmldom/xmldom's, which is stopped at its
   * first report of a fault (it takes a bare "&" before a space, which a
   * browser refuses). */
  DOMParser?: new (options?: { onError?: (level: string, message: string) => void }) => {
    parseFromString(text: string, type: string): unknown;
  };
}

/** Inspects a CPR or BIN image; `file` in the report is `name`. */
export function info(bytes: Bytes, name?: string | null, options?: InfoOptions | null): Promise<CprInfo | BinInfo>;

export interface ChipFile {
  /** The file's name, as the slot table and the refusals give it. */
  name: string;
  /** A BIN image, or a CPR, read as `fix` reads it. */
  bytes: Bytes;
}

export interface ChipOptions {
  /** The size of every slot; "auto" or unset: the smallest that holds the
   * largest cartridge. */
  slot?: "auto" | "128K" | "256K" | "512K" | null;
  /** The chip, by type or size; "auto" or unset: the smallest that holds
   * every slot. */
  chip?: "auto" | "27C010" | "27C020" | "27C040" | "27C080" | "128K" | "256K" | "512K" | "1M" | null;
  /** What fills a slot past its cartridge: the cartridge again, as its own
   * board shows it (the default); 0xFF, the erased state; or 0x00. */
  fill?: "repeat" | "ff" | "00" | null;
  /** The board whose settings the slot table gives. */
  board?: "none" | "etomuc" | "f1ac0" | null;
  /** Where a CPR's chunk ids and file order disagree: the banks the ids
   * name, or the chunks in file order, as `fix` takes them; "auto" or
   * unset: such a file is refused. */
  reading?: "auto" | "by-id" | "by-order" | null;
  /** The image's name in the slot table; "chip.bin" by default. */
  output?: string | null;
}

/** One slot, as `chip --json` gives it. */
export interface ChipSlot {
  slot: number;
  offset: number;
  /** null for a slot past the last cartridge, 0xFF throughout. */
  file: string | null;
  known?: string;
  bytes?: number;
  banks?: number;
  /** Of the whole slot as written. */
  crc32: string;
  /** With a board: how to choose this slot on it. */
  choose?: string;
  [field: string]: unknown;
}

/** The object that `banksmith-cli chip --json` prints. */
export interface ChipTable {
  output: string;
  chip: { type: string; bytes: number; alike: string };
  slot_bytes: number;
  fill: "repeat" | "ff" | "00";
  slots: ChipSlot[];
  board?: { name: "etomuc" | "f1ac0"; setup: string };
  [field: string]: unknown;
}

export interface Chip {
  /** "Done", or "ReadFailed" or "WriteFailed". */
  outcome: Outcome;
  /** Why no image was made, as `chip` says it; null when one was. */
  refusal: string | null;
  /** The chip's image, every slot of it; null when none was made. */
  bytes: Uint8Array | null;
  /** The slot table as `chip` prints it on stderr; null when no image. */
  report: string | null;
  /** The same as `chip --json` prints it; null when no image. */
  table: ChipTable | null;
}

/** `banksmith-cli chip`: one raw image for an EPROM or flash chip, the
 * cartridges in slot order, slot i at i × the slot size. */
export function chip(files: ChipFile[], options?: ChipOptions | null): Promise<Chip>;

/** Size in bytes of the core's WebAssembly memory, which grows to the
 * largest input and output held at once and does not shrink. */
export function memoryBytes(): Promise<number>;
