/*
 * Turns the element stream of a Logiqx DAT into DatFile entries. ReadDat resets the DatFile, runs
 * the XML walk with a DatBuilder as its handler, and settles the error: the builder's own fault if
 * it set one, otherwise the parser's; a DAT with no usable entry is refused too. The builder
 * tracks the chain of open elements to know its depth, records each game's name at its start,
 * appends one entry per valid <rom>, and gives the game's entries their title at the game's end.
 */
#include "inspect/identify/dat_file.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "inspect/report/quoted.h"

namespace banksmith {

namespace {

const std::string* Attribute(const XmlAttributes& attributes, const char* name)
{
    for (const auto& [key, value] : attributes) {
        if (key == name)
            return &value;
    }
    return nullptr;
}

bool IsDecimal(const std::string& text)
{
    // At most 19 digits, so std::stoull cannot overflow: the largest such value,
    // 9999999999999999999, is below 2^64.
    return !text.empty() && text.size() <= 19 && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// `digits` hexadecimal digits in either case, given back in lower case.
bool LowerHex(const std::string& text, std::size_t digits, std::string& lower)
{
    if (text.size() != digits)
        return false;
    // On failure `lower` holds the digits read so far; AddRom then fails and drops the whole entry
    // anyway.
    lower.clear();
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0)
            return false;
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return true;
}

// Builds the entries as the elements arrive; stops at the first thing that
// is not as a DAT has it.
class DatBuilder : public XmlHandler {
public:
    explicit DatBuilder(DatFile& dat) : dat_(dat) {}

    bool StartElement(const std::string& name, const XmlAttributes& attributes,
                      std::int64_t line) override
    {
        // The element is pushed before any check so that the depth seen by EndElement matches this
        // start.
        open_.push_back(name);
        // Text is collected afresh within each element, so at an element's end text_ holds only
        // what followed its last child; for a leaf such as <name> that is all its text.
        text_.clear();
        line_ = line;
        if (open_.size() == 1 && name != "datafile")
            return Fail("not a Logiqx DAT: the document is <" + name + ">, not <datafile>");
        // Depth 2 is a child of <datafile>; at depth 3 under a game only <rom> is read; anything
        // else is passed over.
        if (open_.size() == 2 && (name == "game" || name == "machine"))
            return StartGame(name, attributes);
        if (open_.size() == 3 && name == "rom" && InGame())
            return AddRom(attributes);
        return true;
    }

    // A parser may hand one element's text over in several pieces.
    void Text(const std::string& text) override { text_ += text; }

    void EndElement() override
    {
        if (open_.size() == 3 && open_[1] == "header" && open_[2] == "name")
            dat_.name = text_;
        if (open_.size() == 3 && open_[2] == "description" && InGame())
            title_ = text_;
        // At a game's end its entries get their title, since <description> may come before or
        // after the <rom>s; a game with no description takes its name.
        if (open_.size() == 2 && InGame()) {
            for (std::size_t i = gameStart_; i < dat_.entries.size(); ++i)
                dat_.entries[i].title = title_.empty() ? game_ : title_;
        }
        open_.pop_back();
        text_.clear();
    }

private:
    // Callers check the depth first, so open_ holds at least two elements here.
    bool InGame() const { return open_[1] == "game" || open_[1] == "machine"; }

    bool StartGame(const std::string& element, const XmlAttributes& attributes)
    {
        const std::string* name = Attribute(attributes, "name");
        if (name == nullptr || name->empty())
            return Fail("a <" + element + "> with no name");
        game_ = *name;
        title_.clear();
        gameStart_ = dat_.entries.size();
        return true;
    }

    bool AddRom(const XmlAttributes& attributes)
    {
        DatEntry entry;
        entry.game = game_;
        const std::string* name = Attribute(attributes, "name");
        if (name == nullptr || name->empty())
            return Fail("a <rom> of " + Quoted(game_) + " with no name");
        entry.rom = *name;
        const std::string where = "the <rom> " + Quoted(entry.rom) + " of " + Quoted(game_);
        const std::string* size = Attribute(attributes, "size");
        // A size is required and must be plain decimal: "0x10" or "-1" fails.
        if (size == nullptr || !IsDecimal(*size))
            return Fail(where + " has no size in bytes" +
                        (size == nullptr ? "" : ": " + Quoted(*size)));
        entry.size = std::stoull(*size);
        const std::string* crc = Attribute(attributes, "crc");
        std::string hex;
        // crc may be absent, but one that is given must be exactly 8 hex digits.
        if (crc != nullptr && !LowerHex(*crc, 8, hex))
            return Fail(where + " has a crc that is not 8 hexadecimal digits: " + Quoted(*crc));
        // Checks sha1 and md5 alike, writing each in lower case straight into the entry's own
        // field.
        for (const auto& [key, digits, field] : {std::tuple{"sha1", std::size_t{40}, &entry.sha1},
                                                 std::tuple{"md5", std::size_t{32}, &entry.md5}}) {
            const std::string* value = Attribute(attributes, key);
            if (value != nullptr && !LowerHex(*value, digits, *field))
                return Fail(where + " has a " + key + " that is not " + std::to_string(digits) +
                            " hexadecimal digits: " + Quoted(*value));
        }
        // An entry without a crc is still checked but not kept.
        if (crc == nullptr)
            return true;
        // Eight hex digits fit the 32 bits an unsigned long has at least.
        entry.crc32 = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
        dat_.entries.push_back(std::move(entry));
        return true;
    }

    bool Fail(std::string message)
    {
        // The line is that of the most recent element start.
        fault_ = {line_, std::move(message)};
        return false;
    }

    DatFile& dat_;
    std::vector<std::string> open_; // the elements open, outermost first
    std::string text_;              // within the innermost
    std::int64_t line_ = 0;
    std::string game_;
    std::string title_;
    std::size_t gameStart_ = 0; // the game's first entry
};

} // namespace

bool ReadDat(const XmlWalk& walk, const std::string& file, DatFile& dat, std::string& error)
{
    // Starts empty apart from the file name, so entries from an earlier read do not survive.
    dat = DatFile{file, {}, {}};
    DatBuilder builder(dat);
    XmlFault fault;
    if (!walk(builder, fault)) {
        // A parse the builder stopped reports the builder's message; otherwise the parser's fault
        // stands.
        if (!builder.Fault().message.empty())
            fault = builder.Fault();
    } else if (dat.entries.empty()) {
        fault = {0, "no <rom> with a size and a crc to match files against"};
    } else {
        return true;
    }
    // For example "games.dat:12: a <game> with no name", or "games.dat: …" when the line is 0.
    error = file + (fault.line > 0 ? ":" + std::to_string(fault.line) : "") + ": " + fault.message;
    return false;
}

} // namespace banksmith
