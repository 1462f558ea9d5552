// XML by pugixml, Debian's libpugixml. It reads no DTD and expands no entity
// but XML's own five, so a document can make it fetch or grow nothing.
#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

#include "inspect/identify/dat_file.h"

namespace banksmith {

namespace {

// The line of a byte offset, counted once over the document.
std::int64_t LineAt(const std::string& document, std::ptrdiff_t offset)
{
    const std::ptrdiff_t end = std::clamp<std::ptrdiff_t>(offset, 0, document.size());
    return 1 + std::count(document.begin(), document.begin() + end, '\n');
}

class Walker : public pugi::xml_tree_walker {
public:
    Walker(const std::string& document, XmlHandler& handler)
        : document_(document), handler_(handler)
    {
    }

    // depth() is 0 for the document's own children, the root element among them.
    bool for_each(pugi::xml_node& node) override { return Visit(node, depth()); }

    bool end(pugi::xml_node&) override
    {
        Close(0);
        return true;
    }

private:
    // Ends the elements the walk has left: those at `depth` and deeper (the
    // open ones are at depths 0 to open_ - 1).
    void Close(int depth)
    {
        for (; open_ > depth; --open_)
            handler_.EndElement();
    }

    bool Visit(const pugi::xml_node& node, int depth)
    {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            Close(depth);
            handler_.Text(node.value());
            return true;
        }
        if (node.type() != pugi::node_element)
            return true;
        Close(depth);
        XmlAttributes attributes;
        for (const pugi::xml_attribute& attribute : node.attributes())
            attributes.emplace_back(attribute.name(), attribute.value());
        ++open_;
        return handler_.StartElement(node.name(), attributes, LineOf(node.offset_debug()));
    }

    // Elements come in document order: each line is counted from the last.
    std::int64_t LineOf(std::ptrdiff_t offset)
    {
        const std::ptrdiff_t end = std::clamp<std::ptrdiff_t>(
            offset, counted_, static_cast<std::ptrdiff_t>(document_.size()));
        line_ += std::count(document_.begin() + counted_, document_.begin() + end, '\n');
        counted_ = end;
        return line_;
    }

    const std::string& document_;
    XmlHandler& handler_;
    int open_ = 0;               // elements started and not yet ended, by depth
    std::ptrdiff_t counted_ = 0; // the document's bytes whose lines are counted
    std::int64_t line_ = 1;
};

} // namespace

bool ParseXml(const std::string& document, XmlHandler& handler, XmlFault& fault)
{
    pugi::xml_document tree;
    const pugi::xml_parse_result parsed =
        tree.load_buffer(document.data(), document.size(), pugi::parse_default);
    if (!parsed) {
        fault = {LineAt(document, parsed.offset), parsed.description()};
        return false;
    }
    Walker walker(document, handler);
    return tree.traverse(walker);
}

} // namespace banksmith
