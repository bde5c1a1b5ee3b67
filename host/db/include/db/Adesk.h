#pragma once

#include <cstdint>

// Basic types of the host's interfaces. Texts are wide, as on the host.
using ACHAR = wchar_t;

namespace Adesk {
using Int8 = std::int8_t;
using Int16 = std::int16_t;
using Int32 = std::int32_t;
using Int64 = std::int64_t;
using UInt8 = std::uint8_t;
using UInt16 = std::uint16_t;
using UInt32 = std::uint32_t;
using UInt64 = std::uint64_t;
using Boolean = bool;
using Byte = std::uint8_t;
using IntDbId = std::int64_t;   // the 64-bit value of an object id
using GsMarker = std::intptr_t; // graphics sub-entity marker
using ULongPtr = std::uintptr_t;
using LongPtr = std::intptr_t;
inline constexpr bool kTrue = true;
inline constexpr bool kFalse = false;
} // namespace Adesk
