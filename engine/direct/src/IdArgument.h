// The number of an object-id argument as the group editor writes it: the
// hexadecimal of the id's old value.
#pragma once

namespace svcsteps {

// The value of the hexadecimal token (read as a stream reads it: leading
// blanks skipped, the number up to the first other character), or 0 when
// the text holds none or it is too long for 64 bits.
unsigned long long ParseHexToken(const wchar_t* text);

} // namespace svcsteps
