// XML by XmlLite, part of Windows since XP SP3 (and of Wine). Loaded from
// the system folder, as no import library for it comes with MinGW. External
// entities are never resolved (no resolver is set), and entity expansion is
// capped, so a document can make it fetch or grow nothing.
#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <xmllite.h>

#include <string>

#include "inspect/identify/dat_file.h"

namespace banksmith {

namespace {

// Converts by calling WideCharToMultiByte twice: with no buffer it gives the byte count, then it
// fills a string of that size. length bounds the text, so no terminator is read or written. Zero
// is handled first, because a zero count is also what the call returns on failure.
std::string Utf8(const wchar_t* text, UINT length)
{
    if (length == 0)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), size, nullptr,
                        nullptr);
    return utf8;
}

// Calls Release when the scope ends, so every early return in ParseXml frees the reader and the
// stream it holds.
template <typename Interface> struct Released {
    Interface* pointer = nullptr;
    ~Released()
    {
        if (pointer != nullptr)
            pointer->Release();
    }
};

using CreateXmlReaderFunction = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

CreateXmlReaderFunction LoadCreateXmlReader()
{
    // Looked up once per process. LOAD_LIBRARY_SEARCH_SYSTEM32 takes the DLL from the system
    // folder only, never from beside the program. The module is never freed, so the pointer stays
    // valid; it is null when either the load or the lookup fails.
    static const CreateXmlReaderFunction create = [] {
        const HMODULE xmllite =
            LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return xmllite == nullptr
                   ? nullptr
                   : reinterpret_cast<CreateXmlReaderFunction>(
                         reinterpret_cast<void*>(GetProcAddress(xmllite, "CreateXmlReader")));
    }();
    return create;
}

// What XmlLite's reader says is wrong, in words: each error it can give
// while reading a document (its MX_, WC_, NC_, SC_ and XML_E_ codes).
struct ReaderError {
    unsigned long code;
    const char* text;
};

// ErrorText searches this table from front to back; the order carries no meaning.
const ReaderError kReaderErrors[] = {
    {MX_E_INPUTEND, "the document ends before its elements do"},
    {MX_E_ENCODING, "an encoding that is not known"},
    {MX_E_ENCODINGSWITCH, "the encoding cannot be switched to the one declared"},
    {MX_E_ENCODINGSIGNATURE, "the byte order mark is not one of a known encoding"},
    {WC_E_WHITESPACE, "a space is missing"},
    {WC_E_SEMICOLON, "a ';' is missing after an entity or character reference"},
    {WC_E_GREATERTHAN, "a '>' is missing"},
    {WC_E_QUOTE, "a quote is missing around an attribute's value"},
    {WC_E_EQUAL, "a '=' is missing after an attribute's name"},
    {WC_E_LESSTHAN, "a '<' within an attribute's value"},
    {WC_E_HEXDIGIT, "a character reference holds a character that is not a hexadecimal digit"},
    {WC_E_DIGIT, "a character reference holds a character that is not a digit"},
    {WC_E_LEFTBRACKET, "a '[' is missing"},
    {WC_E_LEFTPAREN, "a '(' is missing"},
    {WC_E_XMLCHARACTER, "a character that XML does not allow"},
    {WC_E_NAMECHARACTER, "a character that cannot be part of a name here (a '&' or '<' in text is "
                         "written &amp; or &lt;)"},
    {WC_E_SYNTAX, "not XML"},
    {WC_E_CDSECT, "a CDATA section that is not written as one"},
    {WC_E_COMMENT, "a comment that is not written as one"},
    {WC_E_CONDSECT, "a conditional section that is not written as one"},
    {WC_E_DECLATTLIST, "an ATTLIST declaration that is not written as one"},
    {WC_E_DECLDOCTYPE, "a DOCTYPE declaration that is not written as one"},
    {WC_E_DECLELEMENT, "an ELEMENT declaration that is not written as one"},
    {WC_E_DECLENTITY, "an ENTITY declaration that is not written as one"},
    {WC_E_DECLNOTATION, "a NOTATION declaration that is not written as one"},
    {WC_E_NDATA, "NDATA is missing"},
    {WC_E_PUBLIC, "PUBLIC is missing"},
    {WC_E_SYSTEM, "SYSTEM is missing"},
    {WC_E_NAME, "a name is missing"},
    {WC_E_ROOTELEMENT, "the document has no one element that holds the rest"},
    {WC_E_ELEMENTMATCH, "an end tag does not match its start tag"},
    {WC_E_UNIQUEATTRIBUTE, "an element has two attributes of one name"},
    {WC_E_TEXTXMLDECL, "an XML declaration that is not at the document's start"},
    {WC_E_LEADINGXML, "a processing instruction named \"xml\" that is not the declaration"},
    {WC_E_TEXTDECL, "a text declaration that is not written as one"},
    {WC_E_XMLDECL, "an XML declaration that is not written as one"},
    {WC_E_ENCNAME, "an encoding name that is not written as one"},
    {WC_E_PUBLICID, "a public identifier that is not written as one"},
    {WC_E_PESINTERNALSUBSET, "a parameter entity within a declaration of the internal subset"},
    {WC_E_PESBETWEENDECLS, "a parameter entity that does not hold whole declarations"},
    {WC_E_NORECURSION, "an entity that refers to itself"},
    {WC_E_ENTITYCONTENT, "an entity whose text is not well-formed"},
    {WC_E_UNDECLAREDENTITY, "an entity that is declared nowhere in the document"},
    {WC_E_PARSEDENTITY, "a reference to an entity that is not text"},
    {WC_E_NOEXTERNALENTITYREF, "a reference to an external entity within an attribute's value"},
    {WC_E_PI, "a processing instruction that is not written as one"},
    {WC_E_SYSTEMID, "a system identifier that is not written as one"},
    {WC_E_QUESTIONMARK, "a '?' is missing"},
    {WC_E_CDSECTEND, "\"]]>\" in text, which only ends a CDATA section"},
    {WC_E_MOREDATA, "a value that is read only in part"},
    {WC_E_DTDPROHIBITED, "a DTD, which is not taken"},
    {WC_E_INVALIDXMLSPACE, "an xml:space that is neither \"default\" nor \"preserve\""},
    {NC_E_QNAMECHARACTER, "a character that a qualified name cannot hold"},
    {NC_E_QNAMECOLON, "a qualified name of more than one ':'"},
    {NC_E_NAMECOLON, "a ':' in a name that cannot hold one"},
    {NC_E_DECLAREDPREFIX, "a namespace prefix that cannot be declared"},
    {NC_E_UNDECLAREDPREFIX, "a namespace prefix that no xmlns declares"},
    {NC_E_EMPTYURI, "a namespace prefix declared with no URI"},
    {NC_E_XMLPREFIXRESERVED, "the prefix \"xml\" bound to another namespace than its own"},
    {NC_E_XMLNSPREFIXRESERVED, "the prefix \"xmlns\" declared"},
    {NC_E_XMLURIRESERVED, "the namespace of \"xml\" bound to another prefix"},
    {NC_E_XMLNSURIRESERVED, "the namespace of \"xmlns\" bound to a prefix"},
    {SC_E_MAXELEMENTDEPTH, "elements nested deeper than the reader takes"},
    {SC_E_MAXENTITYEXPANSION, "entities that grow past the 10,000 expansions taken"},
    {XML_E_INVALID_DECIMAL, "a decimal character reference that is not written as one"},
    {XML_E_INVALID_HEXIDECIMAL, "a hexadecimal character reference that is not written as one"},
    {XML_E_INVALID_UNICODE, "a character reference to a character that XML does not allow"},
    {XML_E_INVALIDENCODING, "bytes that are not text in the document's encoding"},
};

std::string ErrorText(HRESULT error)
{
    for (const ReaderError& known : kReaderErrors) {
        // Failure HRESULTs have the severity bit set and so are negative. Both sides are therefore
        // compared as unsigned long, the type the table keeps its codes in.
        if (known.code == static_cast<unsigned long>(error))
            return known.text;
    }
    // A code outside the table, other than running out of memory, is reported only as not
    // well-formed.
    return error == E_OUTOFMEMORY ? "out of memory" : "not well-formed XML";
}

// The element the reader stands on, with its attributes.
bool StartElement(IXmlReader& reader, XmlHandler& handler)
{
    const wchar_t* text = nullptr;
    UINT length = 0;
    // The element's name and line are taken before the attribute loop. That loop moves the reader
    // onto each attribute in turn, which changes what GetLocalName reports.
    reader.GetLocalName(&text, &length);
    const std::string name = Utf8(text, length);
    UINT line = 0;
    reader.GetLineNumber(&line);
    XmlAttributes attributes;
    for (HRESULT at = reader.MoveToFirstAttribute(); at == S_OK;
         at = reader.MoveToNextAttribute()) {
        // Local names only, so a prefix such as the one in xml:lang is dropped. Attributes keep
        // the order they have in the document.
        reader.GetLocalName(&text, &length);
        std::string key = Utf8(text, length);
        reader.GetValue(&text, &length);
        attributes.emplace_back(std::move(key), Utf8(text, length));
    }
    // Moves back onto the element, so the next Read goes on after it rather than from its last
    // attribute.
    reader.MoveToElement();
    // A false from the handler ends ParseXml with false, and fault stays as the handler set it or
    // left it.
    return handler.StartElement(name, attributes, line);
}

} // namespace

bool ParseXml(const std::string& document, XmlHandler& handler, XmlFault& fault)
{
    const CreateXmlReaderFunction create = LoadCreateXmlReader();
    Released<IXmlReader> reader;
    if (create == nullptr ||
        FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader.pointer), nullptr))) {
        fault = {0, "Windows' XML reader (xmllite.dll) cannot be loaded"};
        return false;
    }
    // IStream::Write takes its size as a 32-bit ULONG, so a longer document could not be passed in
    // one call.
    if (document.size() > 0xFFFFFFFFu) {
        fault = {0, "larger than 4 GiB, more than Windows' XML reader takes"};
        return false;
    }
    // A stream of ole32's over a copy of the document.
    Released<IStream> stream;
    const LARGE_INTEGER start = {};
    // With no memory handle given, the stream allocates its own memory and, because of TRUE, frees
    // it on Release. Write leaves the position at the end, so the Seek back to the start is
    // needed, or the reader would find no input.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream.pointer)) ||
        FAILED(
            stream.pointer->Write(document.data(), static_cast<ULONG>(document.size()), nullptr)) ||
        FAILED(stream.pointer->Seek(start, STREAM_SEEK_SET, nullptr))) {
        fault = {0, "out of memory"};
        return false;
    }
    // A DAT's <!DOCTYPE> names Logiqx's DTD, which is read no further.
    reader.pointer->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Parse);
    // The cap matches the 10,000 named in the SC_E_MAXENTITYEXPANSION message above.
    reader.pointer->SetProperty(XmlReaderProperty_MaxEntityExpansion, 10000);
    reader.pointer->SetInput(stream.pointer);
    XmlNodeType type;
    for (;;) {
        const HRESULT read = reader.pointer->Read(&type);
        // S_FALSE is the end of input with no error. ParseXml returns success and makes no further
        // call to the handler.
        if (read == S_FALSE)
            return true;
        // The fault carries the line the reader stopped at and the error in words.
        if (FAILED(read)) {
            UINT line = 0;
            reader.pointer->GetLineNumber(&line);
            fault = {line, ErrorText(read)};
            return false;
        }
        const wchar_t* text = nullptr;
        UINT length = 0;
        switch (type) {
        case XmlNodeType_Element: {
            // IsEmptyElement is asked before StartElement walks the attributes. A self-closing
            // element such as <rom/> gives no EndElement node, so EndElement is called here to
            // keep the handler's starts and ends paired.
            const bool empty = reader.pointer->IsEmptyElement() != FALSE;
            if (!StartElement(*reader.pointer, handler))
                return false;
            if (empty)
                handler.EndElement();
            break;
        }
        case XmlNodeType_EndElement: handler.EndElement(); break;
        case XmlNodeType_Text:
        case XmlNodeType_CDATA:
        case XmlNodeType_Whitespace:
            // Whitespace between elements reaches the handler as Text, just as character data
            // does.
            reader.pointer->GetValue(&text, &length);
            // Only a CDATA section may be empty. Wine's reader, at the
            // input's end within an element, gives empty space on and on
            // where Windows' says the input ended.
            if (length == 0 && type != XmlNodeType_CDATA) {
                UINT line = 0;
                reader.pointer->GetLineNumber(&line);
                fault = {line, ErrorText(MX_E_INPUTEND)};
                return false;
            }
            handler.Text(Utf8(text, length));
            break;
        // Comments, processing instructions, the DOCTYPE and the XML declaration are passed over.
        default: break;
        }
    }
}

} // namespace banksmith
