// A list of the words a user chooses from for one option, each entry with
// its name, its value and one line of help: the one place each list is
// written. The front ends' option checks, help, completion scripts and menus
// are built from it, or checked against it by a test.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace banksmith {

// An entry of most vocabularies; others have fields of their own beside
// `name` and `help`.
template <typename Value> struct Choice {
    const char* name; // as the user writes it
    Value value;
    const char* help; // one line, in the user's words
};

// Whether `word` is `name`, in any case when `anyCase`.
bool SameWord(const std::string& word, const char* name, bool anyCase);

// "a, b or c" of `names`; `last` joins the last two.
std::string NamesText(const std::vector<std::string>& names, const char* last = " or ");

template <typename Entry> class Vocabulary {
public:
    template <std::size_t N>
    constexpr Vocabulary(const Entry (&entries)[N], bool anyCase = false)
        : first_(entries), count_(N), anyCase_(anyCase)
    {
    }

    constexpr const Entry* begin() const { return first_; }
    constexpr const Entry* end() const { return first_ + count_; }
    constexpr std::size_t size() const { return count_; }
    constexpr const Entry& operator[](std::size_t i) const { return first_[i]; }
    // Whether a name is taken in any case ("512k").
    constexpr bool AnyCase() const { return anyCase_; }

    // The entry called `name`; null for none.
    const Entry* Named(const std::string& name) const
    {
        for (const Entry& entry : *this)
            if (SameWord(name, entry.name, anyCase_))
                return &entry;
        return nullptr;
    }

    // The entry of `value`; null for none.
    template <typename Value> const Entry* Of(const Value& value) const
    {
        for (const Entry& entry : *this)
            if (entry.value == value)
                return &entry;
        return nullptr;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Entry& entry : *this)
            names.emplace_back(entry.name);
        return names;
    }

private:
    const Entry* first_;
    std::size_t count_;
    bool anyCase_;
};

} // namespace banksmith
