// A DAT read from its text by the platform's XML parser, where the program
// has one of its own (not in the browser).
#include "inspect/identify/dat_file.h"

namespace banksmith {

bool ReadDat(const std::string& document, const std::string& file, DatFile& dat, std::string& error)
{
    return ReadDat([&document](XmlHandler& handler,
                               XmlFault& fault) { return ParseXml(document, handler, fault); },
                   file, dat, error);
}

} // namespace banksmith
