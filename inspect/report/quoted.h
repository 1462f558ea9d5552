// A file name as messages and reports show it.
#pragma once

#include <string>

namespace banksmith {

// 'name', so that a name with spaces or none at all reads as one.
inline std::string Quoted(const std::string& name)
{
    return "'" + name + "'";
}

} // namespace banksmith
