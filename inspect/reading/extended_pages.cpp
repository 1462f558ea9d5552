/*
 * Runs the pages model over one walk to learn where each page's bytes stand, then reads a page
 * back from the input by those places.
 */
#include "inspect/reading/extended_pages.h"

#include <istream>
#include <memory>

#include "inspect/readers/bank_contents.h"
#include "inspect/reading/record_walk.h"

namespace banksmith {

ExtendedPages FindExtendedPages(std::istream& input)
{
    ExtendedPages pages;
    std::unique_ptr<ReaderModel> model = MakeReaderModel("pages");
    pages.outcome = WalkCpr(input, *model);
    pages.load = model->Load();
    pages.count = static_cast<std::int64_t>(pages.load.banks.size());
    // The walk leaves the stream at its end, and clearing its state lets it be read again.
    input.clear();
    return pages;
}

ConversionResult ReadExtendedPage(std::istream& input, const ExtendedPages& pages,
                                  std::int64_t index, char* block)
{
    static const BankContents none;
    const auto& contents =
        index < pages.count ? pages.load.banks[static_cast<std::size_t>(index)] : std::nullopt;
    return ReadBank(input, contents ? *contents : none, 0, block);
}

} // namespace banksmith
