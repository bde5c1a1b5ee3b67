/*
 * Tells whether a layer is frozen or off, keeping the first answer per layer for later calls.
 */
#include "cvacaddb/HiddenLayers.h"

#include "db/AcDbSymbolTable.h"

bool HiddenLayers::IsHidden(const AcDbObjectId& layerId) {
    auto known = m_hidden.find(layerId);
    if (known != m_hidden.end()) return known->second;
    AcDbLayerTableRecord* layer = nullptr;
    bool hidden = false;
    if (acdbOpenObject(layer, layerId, AcDb::kForRead) == Acad::eOk) {
        hidden = layer->isFrozen() || layer->isOff();
        layer->close();
    }
    // A layer that failed to open is also remembered, as not hidden.
    return m_hidden.emplace(layerId, hidden).first->second;
}
