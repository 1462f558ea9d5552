// XML by XmlLite, part of Windows since XP SP3 (and of Wine). Loaded from
// the system folder, as no import library for it comes with MinGW. External
// entities are never resolved (no resolver is set), and entity expansion is
// capped, so a document can make it fetch or grow nothing.
#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <xmllite.h>

#include <cstdio>
#include <string>

#include "inspect/identify/dat_file.h"

namespace banksmith {

namespace {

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

std::string ErrorText(HRESULT error)
{
    switch (static_cast<unsigned long>(error)) {
    case MX_E_INPUTEND: return "the document ends before its elements do";
    case WC_E_ELEMENTMATCH: return "an end tag does not match its start tag";
    case WC_E_ROOTELEMENT:
    case MX_E_ENCODING:
    case WC_E_SYNTAX: return "not XML";
    default: break;
    }
    char text[64];
    (void)std::snprintf(text, sizeof text, "not well-formed XML (XmlLite error 0x%08lX)",
                        static_cast<unsigned long>(error));
    return text;
}

// The element the reader stands on, with its attributes.
bool StartElement(IXmlReader& reader, XmlHandler& handler)
{
    const wchar_t* text = nullptr;
    UINT length = 0;
    reader.GetLocalName(&text, &length);
    const std::string name = Utf8(text, length);
    UINT line = 0;
    reader.GetLineNumber(&line);
    XmlAttributes attributes;
    for (HRESULT at = reader.MoveToFirstAttribute(); at == S_OK;
         at = reader.MoveToNextAttribute()) {
        reader.GetLocalName(&text, &length);
        std::string key = Utf8(text, length);
        reader.GetValue(&text, &length);
        attributes.emplace_back(std::move(key), Utf8(text, length));
    }
    reader.MoveToElement();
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
    if (document.size() > 0xFFFFFFFFu) {
        fault = {0, "larger than 4 GiB, more than Windows' XML reader takes"};
        return false;
    }
    // A stream of ole32's over a copy of the document.
    Released<IStream> stream;
    const LARGE_INTEGER start = {};
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream.pointer)) ||
        FAILED(
            stream.pointer->Write(document.data(), static_cast<ULONG>(document.size()), nullptr)) ||
        FAILED(stream.pointer->Seek(start, STREAM_SEEK_SET, nullptr))) {
        fault = {0, "out of memory"};
        return false;
    }
    // A DAT's <!DOCTYPE> names Logiqx's DTD, which is read no further.
    reader.pointer->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Parse);
    reader.pointer->SetProperty(XmlReaderProperty_MaxEntityExpansion, 10000);
    reader.pointer->SetInput(stream.pointer);
    XmlNodeType type;
    for (;;) {
        const HRESULT read = reader.pointer->Read(&type);
        if (read == S_FALSE)
            return true;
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
            reader.pointer->GetValue(&text, &length);
            handler.Text(Utf8(text, length));
            break;
        default: break;
        }
    }
}

} // namespace banksmith
