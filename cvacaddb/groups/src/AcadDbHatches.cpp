// AcadDb: associative hatches. A hatch is made by the host's own hatch
// editing: an empty carrier block's reference gets the "ACAD" data of an
// associative hatch naming the pattern and the boundaries, "_-hatchedit" on
// it makes the real hatch, and carrier reference and block go again. The
// boundaries are made invisible and point back to the hatch data, so that
// CleanBoundaryList can later erase those whose hatches are gone.
#include <memory>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "Conversions.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvHatchXData.h"
#include "cvacaddb/CvMessages.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHatch.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"

namespace {

constexpr const ACHAR* kAcadApp = L"ACAD";
// Status of a hatch not made (engine callers read any non-zero as "no hatch").
constexpr Acad::ErrorStatus kNoHatch = Acad::eInvalidInput;
// Catalogue text printed before the first boundary CleanBoundaryList erases.
constexpr int kMsgErasingBoundaries = 4;

// A boundary as this call found it, to put it back when no hatch comes of it.
struct BoundaryBefore {
    AcDbObjectId id;
    resbuf* acadData = nullptr; // its "ACAD" group, null when it had none
    bool changedData = false;
    bool hidden = false; // made invisible by this call
};

std::wstring TextVar(const ACHAR* name, bool& ok) {
    resbuf* rb = acutNewRb(RTSHORT);
    std::wstring value;
    ok = acedGetVar(name, rb) == RTNORM && rb->restype == RTSTR && rb->resval.rstring;
    if (ok) value = rb->resval.rstring;
    acutRelRb(rb);
    return value;
}

bool SetTextVar(const ACHAR* name, const std::wstring& value) {
    resbuf* rb = acutBuildList(RTSTR, value.c_str(), 0);
    const bool ok = rb && acedSetVar(name, rb) == RTNORM;
    acutRelRb(rb);
    return ok;
}

void AppendChain(resbuf*& head, resbuf* more) {
    if (!head) {
        head = more;
        return;
    }
    resbuf* tail = head;
    while (tail->rbnext)
        tail = tail->rbnext;
    tail->rbnext = more;
}

// The last entity of model space (null when empty or not readable).
AcDbObjectId LastModelSpaceEntity(AcDbObjectId modelSpace) {
    AcDbBlockTableRecord* space = nullptr;
    AcDbObjectId last;
    if (acdbOpenObject(space, modelSpace, AcDb::kForRead) != Acad::eOk) return last;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (space->newIterator(it, false) == Acad::eOk) {
        if (!it->done()) it->getEntityId(last);
        delete it;
    }
    space->close();
    return last;
}

void EraseObject(AcDbObjectId id) {
    AcDbObject* obj = nullptr;
    if (id.isNull() || acdbOpenObject(obj, id, AcDb::kForWrite) != Acad::eOk) return;
    obj->erase();
    obj->close();
}

} // namespace

int AcadDb::AppendAssocObjIds(AcDbObjectIdArray& ids) {
    const int given = ids.length();
    for (int i = 0; i < given; ++i) {
        AcDbHatch* hatch = nullptr;
        if (acdbOpenObject(hatch, ids[i], AcDb::kForRead) != Acad::eOk) continue;
        AcDbObjectIdArray bounds;
        if (hatch->getAssocObjIds(bounds) == Acad::eOk) ids.append(bounds);
        hatch->close();
    }
    return ids.length() - given;
}

Acad::ErrorStatus AcadDb::CreateHatch(AcDbObjectIdArray& boundaries, const ACHAR* pattern, double first,
                                      double second, int value) {
    if (!m_database) return kNoDatabase;
    // The host decides which names are patterns: try the name on HPNAME and
    // put the old value back. A refused name makes no hatch.
    bool haveName = false;
    const std::wstring oldName = TextVar(L"HPNAME", haveName);
    if (!pattern || !SetTextVar(L"HPNAME", pattern)) return kNoHatch;
    if (haveName) SetTextVar(L"HPNAME", oldName);

    AcDbObjectId blockId;
    Acad::ErrorStatus es = CreateBlock(blockId, AcGePoint3d::kOrigin);
    if (es != Acad::eOk) return es;
    auto* carrier = new AcDbBlockReference(AcGePoint3d::kOrigin, blockId);
    carrier->setDatabaseDefaults(m_database);
    carrier->setNormal(GetUcsNormal());
    AcDbObjectId refId;
    es = AppendEntity(refId, carrier, true);
    if (es != Acad::eOk) {
        delete carrier;
        EraseObject(blockId);
        return es;
    }
    AcDbBlockReference* ref = nullptr;
    es = acdbOpenObject(ref, refId, AcDb::kForWrite);
    if (es != Acad::eOk) {
        EraseEntity(refId, false);
        EraseObject(blockId);
        return es;
    }
    const std::wstring refHandle = HandleText(refId);

    resbuf* data = CvHatchCarrierHead(pattern, first, second, value, boundaries.length());
    if (!data) {
        EraseEntity(ref, false);
        ref->close();
        EraseObject(blockId);
        return kNoHatch;
    }
    std::vector<BoundaryBefore> before;
    for (const AcDbObjectId& id : boundaries) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
        AppendChain(data, acutBuildList(1005, HandleText(id).c_str(), 0));
        BoundaryBefore was;
        was.id = id;
        was.acadData = ent->xData(kAcadApp);
        if (!CvHasAscBounds(was.acadData)) {
            resbuf* backRef = CvAppendBoundsBackRef(was.acadData, refHandle.c_str());
            was.changedData = backRef && ent->setXData(backRef) == Acad::eOk;
            acutRelRb(backRef);
        }
        if (ent->visibility() != AcDb::kInvisible) {
            ent->setVisibility(AcDb::kInvisible);
            was.hidden = true;
        }
        ent->close();
        before.push_back(was);
    }
    AppendChain(data, CvHatchCarrierTail());
    if (ref->setXData(data) != Acad::eOk) EraseEntity(ref, false);
    acutRelRb(data);
    ref->close();

    // What the host makes is the newest new entity afterwards.
    GroupManager* groups = m_document ? TheGroupMgr(m_document) : nullptr;
    const AcDbObjectId newestBefore = groups ? groups->GetLastNewEntity() : AcDbObjectId();
    const AcDbObjectId lastBefore = LastModelSpaceEntity(GetModelBlockId());
    UpdateHatch(refId, boundaries, CvIsUserPattern(pattern) ? 0 : 1);
    const AcDbObjectId newest = groups ? groups->GetLastNewEntity() : AcDbObjectId();
    bool made = !newest.isNull() && newest != refId && newest != newestBefore;
    if (!made) {
        // Entities the database reactor diverted elsewhere: the hatch is
        // still the last entity of model space.
        const AcDbObjectId last = LastModelSpaceEntity(GetModelBlockId());
        AcDbHatch* hatch = nullptr;
        if (last != lastBefore && last != refId && acdbOpenObject(hatch, last, AcDb::kForRead) == Acad::eOk) {
            made = true;
            hatch->close();
        }
    }

    // The carrier has done its work either way.
    AcDbEntity* still = nullptr;
    if (acdbOpenObject(still, refId, AcDb::kForWrite) == Acad::eOk) {
        EraseEntity(still, false);
        still->close();
    }
    EraseObject(blockId);

    if (!made) {
        // No hatch: the boundaries are shown again and lose the back
        // reference to a carrier that is gone.
        for (BoundaryBefore& was : before) {
            AcDbEntity* ent = nullptr;
            if ((was.changedData || was.hidden) &&
                acdbOpenObject(ent, was.id, AcDb::kForWrite) == Acad::eOk) {
                if (was.changedData) {
                    if (was.acadData) {
                        ent->setXData(was.acadData);
                    } else {
                        resbuf* none = acutBuildList(1001, kAcadApp, 0);
                        ent->setXData(none);
                        acutRelRb(none);
                    }
                }
                if (was.hidden) ent->setVisibility(AcDb::kVisible);
                ent->close();
            }
        }
    }
    for (BoundaryBefore& was : before)
        acutRelRb(was.acadData);
    return made ? Acad::eOk : kNoHatch;
}

Acad::ErrorStatus AcadDb::UpdateHatch(AcDbObjectId refId, AcDbObjectIdArray& boundaries, int notUserDefined) {
    // Boundaries on layers that are off are hatched too: their layers are on
    // for the hatch editing.
    AcDbObjectIdArray layersSeen;
    AcDbObjectIdArray layersOn;
    for (const AcDbObjectId& id : boundaries) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        const AcDbObjectId layerId = ent->layerId();
        ent->close();
        if (layersSeen.contains(layerId)) continue;
        layersSeen.append(layerId);
        AcDbLayerTableRecord* layer = nullptr;
        if (acdbOpenObject(layer, layerId, AcDb::kForWrite) != Acad::eOk) continue;
        if (layer->isOff()) {
            layer->setIsOff(false);
            layersOn.append(layerId);
        }
        layer->close();
    }

    bool haveLinetype = false;
    const std::wstring oldLinetype = TextVar(L"CELTYPE", haveLinetype);
    double scale = 1.0;
    AcDbBlockReference* ref = nullptr;
    if (acdbOpenObject(ref, refId, AcDb::kForRead) == Acad::eOk) {
        SetTextVar(L"CELTYPE", ref->linetypeName());
        if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ref)) scale = proto->GetEntityScale(ref);
        ref->close();
    }

    ads_name name;
    const Acad::ErrorStatus es = acdbGetAdsName(name, refId);
    if (es == Acad::eOk) {
        // Enter for the option, then the pattern prompts take their values
        // from the carrier: one more for the crossing question of user lines.
        if (notUserDefined == 0)
            acedCommandS(RTSTR, L"_-hatchedit", RTENAME, name, RTSTR, L"", RTSTR, L"", RTSTR, L"", RTSTR, L"",
                         RTSTR, L"", RTNONE);
        else
            acedCommandS(RTSTR, L"_-hatchedit", RTENAME, name, RTSTR, L"", RTSTR, L"", RTSTR, L"", RTSTR, L"",
                         RTNONE);
    }
    if (haveLinetype) SetTextVar(L"CELTYPE", oldLinetype);

    if (m_document) {
        AcDbBlockReference* made = nullptr;
        if (acdbOpenObject(made, TheGroupMgr(m_document)->GetLastNewEntity(), AcDb::kForWrite) == Acad::eOk) {
            if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(made)) proto->SetEntityScale(made, scale);
            made->close();
        }
    }

    for (const AcDbObjectId& layerId : layersOn) {
        AcDbLayerTableRecord* layer = nullptr;
        if (acdbOpenObject(layer, layerId, AcDb::kForWrite) != Acad::eOk) continue;
        layer->setIsOff(true);
        layer->close();
    }
    return es;
}

void AcadDb::CleanBoundaryList() {
    AcDbBlockTableRecord* space = nullptr;
    if (!m_database || acdbOpenObject(space, GetModelBlockId(), AcDb::kForRead) != Acad::eOk) return;
    AcDbBlockTableRecordIterator* it = nullptr;
    bool told = false;
    if (space->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbEntity* ent = nullptr;
            if (it->getEntity(ent, AcDb::kForRead) != Acad::eOk) continue;
            if (ent->visibility() == AcDb::kInvisible) {
                CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent);
                int pen = ent->colorIndex();
                int ownPen = 0;
                if (proto && proto->GetEntityPen(ent, ownPen)) pen = ownPen;
                // An odd thousands digit hides an entity by its pen: not a boundary.
                AcDbObjectIdArray hatches;
                if ((pen / 1000) % 2 == 0 && proto && proto->GetErasedAssocHatches(ent, hatches) &&
                    ent->upgradeOpen() == Acad::eOk) {
                    if (!told) {
                        acutPrintf(L"\n%ls", CvMessageText(kMsgErasingBoundaries).c_str());
                        told = true;
                    }
                    ent->erase();
                }
            }
            ent->close();
        }
        delete it;
    }
    space->close();
}

void AcadDb::AddTmpEntitiesToBoundaryList() {
    if (m_tmpEntities) m_tmpEntities->setLogicalLength(0);
}
