#include "engine/construct/HostCommand.h"

#include "engine/core/EngineUtilities.h"

namespace construct {

ApertureScope::ApertureScope() : m_saved(ShortVar(L"APERTURE", 10)) {
    SetShortVar(L"APERTURE", 1);
}

ApertureScope::~ApertureScope() {
    SetShortVar(L"APERTURE", static_cast<short>(m_saved));
}

} // namespace construct
