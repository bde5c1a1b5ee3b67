// The host jig of a jig point input: it lives for one acquisition, asks the
// host for the cursor and lets the jig entity follow it.
#pragma once

#include <string>

#include "ed/AcEdJig.h"
#include "ge/AcGePoint3d.h"

class JigEntity;

class CRVNJig : public AcEdJig {
public:
    // The jig entity is not owned; the keyword list is copied.
    CRVNJig(JigEntity* jigEntity, const std::wstring& keywords);
    ~CRVNJig() override = default;

    DragStatus sampler() override;
    Adesk::Boolean update() override;
    AcDbEntity* entity() const override;

    const AcGePoint3d& CurrentPoint() const { return m_current; }
    const AcGePoint3d& PreviousPoint() const { return m_previous; }
    // Whether the host gave a cursor position during the drag.
    bool HasCursor() const { return m_hasCursor; }

private:
    JigEntity* m_jigEntity = nullptr;
    std::wstring m_keywords;
    AcGePoint3d m_current;
    AcGePoint3d m_previous;
    bool m_hasCursor = false;
};
