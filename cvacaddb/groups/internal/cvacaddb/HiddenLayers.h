// Which layers hide what lies on them (frozen or off), read once a layer
// while one pass over many entities asks.
#pragma once

#include <unordered_map>

#include "db/AcDbObjectId.h"

class HiddenLayers {
public:
    // Whether the layer is frozen or off; a layer that cannot be opened
    // hides nothing.
    bool IsHidden(const AcDbObjectId& layerId);

private:
    std::unordered_map<AcDbObjectId, bool> m_hidden;
};
