// The engine fixture with what the point input tests share: Acquire with
// queued answers until the input is final, lines in the drawing and what
// became of them, and the drawing's last point and unit factor.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "EngineFixture.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/GetPointBase.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/InputData.h"
#include "db/AcDbLine.h"
#include "db/AcDbXline.h"

class PointInputTest : public EngineTest {
protected:
    // Queues the answers, then calls Acquire until it gives something final
    // (at most `calls` times); the codes in order.
    std::vector<int> Acquire(GetPointBase& getter, InputData& record,
                             std::initializer_list<std::wstring> answers, int calls = 4) {
        QueueAnswers(answers);
        std::vector<int> codes;
        for (int i = 0; i < calls; ++i) {
            codes.push_back(getter.Acquire(&record));
            if (codes.back() != GetPointBase::kAskAgain) break;
        }
        return codes;
    }

    static AcDbObjectId Line(const AcGePoint3d& a, const AcGePoint3d& b) {
        return Append(new AcDbLine(a, b));
    }
    // A line drawn at the given scale (as a drawing may hold it).
    static AcDbObjectId ScaledLine(const AcGePoint3d& a, const AcGePoint3d& b, double scale) {
        const AcDbObjectId id = Line(a, b);
        AcDbEntity* ent = nullptr;
        EXPECT_EQ(acdbOpenObject(ent, id, AcDb::kForWrite), Acad::eOk);
        EngineProtocolsOf(ent)->SetEntityScale(ent, scale);
        ent->close();
        return id;
    }
    // Start and end of a line, or of a construction line its base point and
    // base point + direction; (-999, -999, -999) twice for anything else.
    static std::pair<AcGePoint3d, AcGePoint3d> EndsOf(AcDbObjectId id) {
        AcDbEntity* ent = nullptr;
        std::pair<AcGePoint3d, AcGePoint3d> ends{AcGePoint3d(-999, -999, -999),
                                                 AcGePoint3d(-999, -999, -999)};
        if (acdbOpenObject(ent, id, AcDb::kForRead, true) != Acad::eOk) return ends;
        if (AcDbLine* line = AcDbLine::cast(ent)) ends = {line->startPoint(), line->endPoint()};
        if (AcDbXline* xline = AcDbXline::cast(ent)) ends = {xline->basePoint(), xline->secondPoint()};
        ent->close();
        return ends;
    }
    // Whether the group manager lists the entity as new.
    static bool IsNew(AcDbObjectId id) {
        AcDbObjectIdArray ids;
        TheGroupMgr()->GetNewEntities(ids);
        for (int i = 0; i < ids.length(); ++i)
            if (ids[i] == id) return true;
        return false;
    }

    static void SetLast(const AcGePoint3d& p) { TheAcadDb()->SetLastPoint(p); }
    static AcGePoint3d LastPoint() { return TheAcadDb()->GetLastPoint(); }
    static void SetUnitFactor(double scale, double dimlfac) {
        TheCorvaneVars(AcDb::kForWrite)->SetScale(scale, true);
        TheAcadDb()->GetAcDbDatabase()->setDimlfac(dimlfac);
    }
    static double DrawingScale() { return TheCorvaneVars(AcDb::kForRead)->GetScale(true); }
};
