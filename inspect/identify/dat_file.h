// DAT files: the Logiqx XML in which archivists and ROM managers list good
// files, one <rom> per file within a <game> (or <machine>) of a <datafile>:
//   <datafile><header><name>…</name></header>
//     <game name="…"><description>…</description>
//       <rom name="…" size="524556" crc="…" md5="…" sha1="…"/></game>
//   </datafile>
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace banksmith {

struct DatEntry {
    std::string game;  // the game's name
    std::string title; // its description, or its name where it has none
    std::string rom;   // the file's name
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    std::string sha1; // lower-case hex; empty where the entry gives none
    std::string md5;
};

struct DatFile {
    std::string file; // as it was named to the program
    std::string name; // the header's, or empty
    std::vector<DatEntry> entries;
};

// Where an XML document is not what was expected; line 0 where the parser
// cannot tell the line.
struct XmlFault {
    std::int64_t line = 0;
    std::string message;
};

using XmlAttributes = std::vector<std::pair<std::string, std::string>>;

// What an XML parser finds, in document order: each element's start with its
// attributes and its line (0 where unknown), the text within it, its end.
// A handler that returns false stops the parse; its fault says why.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual bool StartElement(const std::string& name, const XmlAttributes& attributes,
                              std::int64_t line) = 0;
    virtual void Text(const std::string& text) = 0;
    virtual void EndElement() = 0;
    const XmlFault& Fault() const { return fault_; }

protected:
    XmlFault fault_;
};

// Hands a document's elements to a handler: false when the document is not
// well-formed XML (`fault` says where) or the handler stopped.
using XmlWalk = std::function<bool(XmlHandler& handler, XmlFault& fault)>;

// Reads a DAT from the walk of its elements. False, with "FILE:LINE: what
// is wrong" (or "FILE: …" where the line is unknown) in `error`, when it is
// not a DAT. Entries with no CRC-32 (a "nodump") are passed over: nothing
// can match them.
bool ReadDat(const XmlWalk& walk, const std::string& file, DatFile& dat, std::string& error);

// The platform's XML parser over a whole document: Expat or Windows'
// XmlLite, each of which refuses a document that is not well-formed XML;
// neither fetches anything a document refers to. The browser's
// DOMParser is walked from JavaScript instead (web/glue.cpp).
bool ParseXml(const std::string& document, XmlHandler& handler, XmlFault& fault);

// ReadDat over ParseXml.
bool ReadDat(const std::string& document, const std::string& file, DatFile& dat,
             std::string& error);

} // namespace banksmith
