// A DAT file's elements for the core, which reads DATs from a browser's own
// XML parser: the document parsed by `Parser` (a DOMParser) and walked into
// the tokens that banksmith_dat_add takes, each ended by a zero byte, which
// XML cannot hold: "S", an element's name, its number of attributes and
// each one's name and value; "T" and a text; "E" at an element's end.
// Gives { tokens } or, for a document that is not well-formed, { error,
// line } (line 0 where the parser does not say).
function datTokens(text, Parser) {
  let document;
  try {
    // A parser that reports a fault and reads on, such as @xmldom/xmldom's,
    // is stopped at its first report; a browser's takes no options.
    const stop = (level, message) => {
      throw new SyntaxError(message);
    };
    document = new Parser({ onError: stop }).parseFromString(text, "application/xml");
  } catch (error) {
    // A parser that throws rather than reports, such as @xmldom/xmldom's,
    // which tells the line in its error's locator.
    return { error: String(error?.message ?? error).trim(), line: Number(error?.locator?.lineNumber ?? 0) };
  }
  const fault = document.getElementsByTagName("parsererror")[0];
  if (fault) {
    const said = fault.textContent.replace(/\s+/g, " ").trim();
    const at = /line (\d+) at column \d+: ([^]*?)(?: Below is a rendering.*)?$/.exec(said);
    return at ? { error: at[2], line: Number(at[1]) } : { error: said, line: 0 };
  }
  const tokens = [];
  // Depth first, without recursion: a document may nest deeper than the stack.
  const pending = [...document.childNodes].reverse();
  while (pending.length > 0) {
    const node = pending.pop();
    if (node === null) {
      tokens.push("E");
    } else if (node.nodeType === 1) {
      tokens.push("S", node.localName ?? node.nodeName, String(node.attributes.length));
      for (const attribute of node.attributes) tokens.push(attribute.localName ?? attribute.name, attribute.value);
      pending.push(null, ...[...node.childNodes].reverse());
    } else if (node.nodeType === 3 || node.nodeType === 4) {
      tokens.push("T", node.data);
    }
  }
  return { tokens: tokens.map((token) => token + "\0").join("") };
}
