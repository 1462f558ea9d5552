// XML by Expat, Debian's libexpat: a parser that refuses every document that
// is not well-formed XML, as XmlLite and the browsers do. It reads no DTD
// outside the document (a DAT's <!DOCTYPE> names Logiqx's, which is read no
// further) and caps the growth of entities, so a document can make it fetch
// or grow nothing.
#include <expat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "inspect/identify/dat_file.h"

namespace banksmith {

namespace {

// Namespaces are read, as XmlLite and the browsers read them, so a prefix
// that no xmlns declares is refused; a name in a namespace comes as the
// namespace, this separator, and its local name.
constexpr XML_Char kNamespaceEnd = '\n';

std::string LocalName(const XML_Char* name)
{
    const XML_Char* local = std::strrchr(name, kNamespaceEnd);
    return local == nullptr ? name : local + 1;
}

struct Parse {
    XML_Parser parser;
    XmlHandler& handler;
    XmlFault fault; // where the parse itself stopped it

    std::int64_t Line() const
    {
        return static_cast<std::int64_t>(XML_GetCurrentLineNumber(parser));
    }

    void Stop(XmlFault why)
    {
        fault = std::move(why);
        XML_StopParser(parser, XML_FALSE);
    }
};

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes)
{
    Parse& parse = *static_cast<Parse*>(data);
    XmlAttributes taken;
    for (const XML_Char** at = attributes; *at != nullptr; at += 2)
        taken.emplace_back(LocalName(at[0]), at[1]);
    // A handler that stops says why itself.
    if (!parse.handler.StartElement(LocalName(name), taken, parse.Line()))
        XML_StopParser(parse.parser, XML_FALSE);
}

void XMLCALL EndElement(void* data, const XML_Char*)
{
    static_cast<Parse*>(data)->handler.EndElement();
}

void XMLCALL Text(void* data, const XML_Char* text, int length)
{
    static_cast<Parse*>(data)->handler.Text(std::string(text, static_cast<std::size_t>(length)));
}

// An entity the document refers to but does not declare, where its DTD
// outside the document might: its text cannot be known.
void XMLCALL SkippedEntity(void* data, const XML_Char* name, int)
{
    Parse& parse = *static_cast<Parse*>(data);
    parse.Stop({parse.Line(),
                "the entity &" + std::string(name) + "; is declared nowhere in the document"});
}

struct ParserFree {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

} // namespace

bool ParseXml(const std::string& document, XmlHandler& handler, XmlFault& fault)
{
    const std::unique_ptr<XML_ParserStruct, ParserFree> parser(
        XML_ParserCreateNS(nullptr, kNamespaceEnd));
    if (!parser) {
        fault = {0, "out of memory"};
        return false;
    }
    Parse parse{parser.get(), handler, {}};
    XML_SetUserData(parser.get(), &parse);
    XML_SetElementHandler(parser.get(), StartElement, EndElement);
    XML_SetCharacterDataHandler(parser.get(), Text);
    XML_SetSkippedEntityHandler(parser.get(), SkippedEntity);
    // In pieces, as Expat counts a piece's bytes in an int.
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    std::size_t at = 0;
    do {
        const std::size_t size = std::min(kPiece, document.size() - at);
        const bool last = at + size == document.size();
        if (XML_Parse(parser.get(), document.data() + at, static_cast<int>(size), last) !=
            XML_STATUS_OK) {
            fault = parse.fault.message.empty()
                        ? XmlFault{parse.Line(), XML_ErrorString(XML_GetErrorCode(parser.get()))}
                        : parse.fault;
            return false;
        }
        at += size;
    } while (at < document.size());
    return true;
}

} // namespace banksmith
