/*
 * Feeds the host's drag loop: sampler reads the cursor and reports whether it moved, update takes
 * the jig entity's preview there, and entity hands the host what to draw.
 */
#include "CRVNJig.h"

#include "engine/input/JigEntity.h"
#include "ge/AcGeTol.h"

CRVNJig::CRVNJig(JigEntity* jigEntity, const std::wstring& keywords)
    : m_jigEntity(jigEntity), m_keywords(keywords) {}

AcEdJig::DragStatus CRVNJig::sampler() {
    if (!m_jigEntity) return kNoChange;
    int controls = kAccept3dCoordinates | kNullResponseAccepted;
    if (m_jigEntity->IsOrthoGoverned()) controls |= kGovernedByOrthoMode;
    setUserInputControls(static_cast<UserInputControls>(controls));
    if (!m_keywords.empty()) setKeywordList(m_keywords.c_str());
    // Saved before asking, so after a sample without movement both points are equal.
    m_previous = m_current;
    // A keyword leaves the point where it was.
    AcGePoint3d point = m_current;
    const DragStatus status = acquirePoint(point);
    if (status == kNull) return status;
    if (status == kNormal || status == kNoChange) m_hasCursor = true;
    // Movement below the tolerance counts as no change and spares a redraw.
    if (point.distanceTo(m_current) < AcGeContext::gTol.equalPoint())
        return status == kNormal ? kNoChange : status;
    m_current = point;
    return status;
}

Adesk::Boolean CRVNJig::update() {
    if (m_jigEntity) m_jigEntity->UpdatePreview(m_current);
    return true;
}

AcDbEntity* CRVNJig::entity() const {
    return m_jigEntity;
}
