// The dimension charts through CV with queued answers: what the tests of
// the dimension families share (the dimensions of model space, the links
// between them and the measured entities, the reactors of an object).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cvacaddb/DimensionReactors.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/RequestTable.h"
#include "PointInputKit.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDimension.h"
#include "ed/EdSession.h"

namespace dimtest {

// One reactor on a measured entity: its kind and extension line index.
struct Link {
    int kind, index;
    bool operator==(const Link&) const = default;
};

class DimChartTest : public PointInputTest {
protected:
    // CV 1000 <subId> with the answers; a cancel ends the chart.
    void Cv(int subId, std::vector<std::wstring> answers) {
        std::vector<std::wstring> all = {std::to_wstring(EngineRequest::kChart), std::to_wstring(subId),
                                         L"x"};
        all.insert(all.end(), answers.begin(), answers.end());
        all.push_back(L"^C");
        QueueAnswers(all);
        ed::session().runCommand(L"CV");
    }
    int Alerts(int number) const { return Count(L"** " + DrafterText(number) + L" **"); }

    // The live dimensions of model space, in drawing order.
    static std::vector<AcDbObjectId> Dimensions() {
        std::vector<AcDbObjectId> out;
        ForEachModelEntity([&](AcDbEntity* ent) {
            if (AcDbDimension::cast(ent) && !ent->isErased()) out.push_back(ent->objectId());
        });
        return out;
    }
    // The links of `entity` to `dim`.
    static std::vector<Link> LinksTo(AcDbObjectId entity, AcDbObjectId dim) {
        std::vector<Link> out;
        for (EntDimReactor* r : Reactors<EntDimReactor>(entity)) {
            if (r->GetDimensionId() == dim) out.push_back({r->GetKind(), r->GetIndex()});
            r->close();
        }
        return out;
    }
    // The entities the dimension's DimEntReactors name; none when it has none.
    static std::vector<std::pair<AcDbObjectId, AcDbObjectId>> DimLinks(AcDbObjectId dim) {
        std::vector<std::pair<AcDbObjectId, AcDbObjectId>> out;
        for (DimEntReactor* r : Reactors<DimEntReactor>(dim)) {
            out.emplace_back(r->GetFirstId(), r->GetSecondId());
            r->close();
        }
        return out;
    }
    template <typename T> static std::vector<T*> Reactors(AcDbObjectId id) {
        std::vector<T*> out;
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return out;
        const AcDbObjectIdArray ids = ent->getPersistentReactors();
        ent->close();
        for (int i = 0; i < ids.length(); ++i) {
            T* r = nullptr;
            if (acdbOpenObject(r, ids[i], AcDb::kForRead) == Acad::eOk) out.push_back(r);
        }
        return out;
    }
    static AcDbObjectId Circle(const AcGePoint3d& c, double r) {
        return Append(new AcDbCircle(c, AcGeVector3d::kZAxis, r));
    }
};

using Links = std::vector<Link>;
using Pair = std::pair<AcDbObjectId, AcDbObjectId>;

} // namespace dimtest
