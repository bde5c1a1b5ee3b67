// Objects that cross processes of one root: an interface handed to another
// process (a running object table entry, a VT_DISPATCH or VT_UNKNOWN value)
// is exported here and becomes a proxy there. A proxy asks QueryInterface in
// the owner, sends its last Release, and forwards IDispatch (GetIDsOfNames,
// Invoke); VARIANTs cross by value (EMPTY, NULL, I2, I4, R8, BOOL, BSTR,
// ERROR, DISPATCH, UNKNOWN, arrays of VARIANT, R8 or BSTR, and BYREF values, which
// are copied back after the call). A call whose owner has gone gives
// RPC_E_DISCONNECTED.
#pragma once

#include <cstdint>

#include "com/OleAuto.h"
#include "win/IpcRecord.h"

namespace com::remote {

inline constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);
// Arrays inside arrays deeper than this are refused.
inline constexpr int kMaxVariantDepth = 8;

// Starts the peer service if needed and serves the object methods; false
// when the service cannot run.
bool EnsureServing();

// Writes a value for process `to`; its interfaces are exported (held until
// that process's proxy is released, or the process goes).
// DISP_E_BADVARTYPE for a type that does not cross.
HRESULT WriteVariant(win::ipc::Writer& out, const VARIANT& value, std::uint32_t to);
// Reads a value written by process `from`; its interfaces become proxies.
// False (and `value` empty) when the bytes break a bound.
bool ReadVariant(win::ipc::Reader& in, std::uint32_t from, VARIANT& value);

// An exported reference to `object` (AddRef'd) for process `to`.
void WriteObject(win::ipc::Writer& out, IUnknown* object, std::uint32_t to);
// The proxy of an exported reference (null for a null one); false when the
// bytes break a bound.
bool ReadObject(win::ipc::Reader& in, std::uint32_t from, IUnknown** object);

// Objects this process exports now (tests).
std::size_t ExportedObjects();

} // namespace com::remote
