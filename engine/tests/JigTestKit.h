// A small jig entity for the tests of the jig base and the jig point
// input: it previews a line from the record's first point to the cursor
// and counts the calls of its slots.
#pragma once

#include "engine/core/InputData.h"
#include "engine/input/JigEntity.h"
#include "db/AcDbLine.h"

namespace jigtest {

struct Calls {
    int start = 0, end = 0, cancel = 0, finish = 0, update = 0;
};

class LineJig : public JigEntity {
public:
    LineJig(int minPoints, int maxEntities, Calls* calls, bool ortho = false)
        : JigEntity(minPoints, maxEntities), m_calls(calls), m_ortho(ortho) {}

    int Start(InputData* input) override {
        ++m_calls->start;
        return JigEntity::Start(input);
    }
    void End() override {
        ++m_calls->end;
        JigEntity::End();
    }
    void Cancel() override {
        ++m_calls->cancel;
        JigEntity::Cancel();
    }
    void Finish() override { ++m_calls->finish; }
    bool IsOrthoGoverned() override { return m_ortho; }
    AcDbEntity* MakeEntity() override {
        const AcGePoint3d from = m_input->m_points->length() ? (*m_input->m_points)[0] : AcGePoint3d();
        return new AcDbLine(from, from);
    }
    void UpdatePreview(const AcGePoint3d& cursor) override {
        ++m_calls->update;
        const AcGePoint3d p = ConstrainedCursor(cursor);
        AcDbLine* line = nullptr;
        if (acdbOpenObject(line, m_previewId, AcDb::kForWrite) != Acad::eOk) return;
        line->setEndPoint(p);
        line->close();
    }

private:
    Calls* m_calls;
    bool m_ortho;
};

} // namespace jigtest
