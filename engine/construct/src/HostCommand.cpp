/*
 * Holds host system variables for the length of a scope: the constructors keep a value, read or
 * handed in, and the destructors write it back on leaving.
 */
#include "engine/construct/HostCommand.h"

#include "engine/core/EngineUtilities.h"

namespace construct {

ApertureScope::ApertureScope() : m_saved(ShortVar(L"APERTURE", 10)) {
    SetShortVar(L"APERTURE", 1);
}

ApertureScope::~ApertureScope() {
    SetShortVar(L"APERTURE", static_cast<short>(m_saved));
}

RealVarScope::RealVarScope(const wchar_t* name) : m_name(name), m_saved(RealVar(name, 0.0)) {}

RealVarScope::RealVarScope(const wchar_t* name, double restore) : m_name(name), m_saved(restore) {}

RealVarScope::~RealVarScope() {
    SetRealVar(m_name, m_saved);
}

} // namespace construct
