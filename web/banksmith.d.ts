// Banksmith's core in WebAssembly: the conversions between BIN and CPR
// cartridge images and `info`'s report, for Node and browsers.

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
}

export function binToCpr(bytes: Bytes, options?: ConversionOptions): Promise<Conversion>;
export function cprToBin(bytes: Bytes, options?: ConversionOptions): Promise<Conversion>;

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
  [field: string]: unknown;
}

export interface ReaderVerdict {
  reader: string;
  result: "same" | "differs" | "refuses" | "crashes";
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

/** The object that `banksmith-cli info --json` prints. */
export interface CprInfo {
  file: string | null;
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
  [field: string]: unknown;
}

/** Inspects a CPR image; `file` in the report is `name`. */
export function info(bytes: Bytes, name?: string | null): Promise<CprInfo>;

/** Size in bytes of the core's WebAssembly memory, which grows to the
 * largest input and output held at once and does not shrink. */
export function memoryBytes(): Promise<number>;
