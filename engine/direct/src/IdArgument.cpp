/*
 * Turns id text into a number by hexadecimal stream extraction: "1F" gives 31.
 */
#include "IdArgument.h"

#include <sstream>

namespace svcsteps {

unsigned long long ParseHexToken(const wchar_t* text) {
    if (!text || !*text) return 0;
    std::wistringstream in(text);
    unsigned long long value = 0;
    in >> std::hex >> value;
    return in.fail() ? 0 : value;
}

} // namespace svcsteps
