// Groups and block references: a group replaced by a reference of a block
// holding copies of its members (nested groups as nested references), a
// block reference replaced by a group of its block's entities, the
// conversion of all groups, and the groups of placed variant parts.
#include <cmath>
#include <cwchar>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvGroup.h"
#include "cvacaddb/CvMessages.h"
#include "cvacaddb/CvXData.h"
#include "cvacaddb/DimensionReactors.h"
#include "CvOpen.h"
#include "LockedMembers.h"
#include "PartLinks.h"
#include "cvacaddb/GroupManager.h"
#include "GroupTrans.h"
#include "cvacaddb/KelmondaNames.h"
#include "cvacaddb/KmdPartName.h"
#include "db/AcDbArc.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbDimension.h"
#include "db/AcDbEntity.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbLine.h"
#include "db/AcDbPolyline.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbXrecord.h"
#include "db/resbuf.h"
#include "ed/aced.h"

namespace {

constexpr int kMsgConvertRootOnly = 132;
constexpr int kMsgDissolving = 133;
constexpr int kMsgToBlock = 134;
constexpr int kMsgToBlockReplacing = 135;
constexpr int kMsgGroupOnLockedLayer = 335;
constexpr int kMsgGroupOnLockedLayers = 336;
constexpr int kMsgBlockRefOnLockedLayer = 337;
constexpr int kMsgGroupOnHiddenLayer = 338;
constexpr int kMsgGroupOnHiddenLayers = 339;
constexpr int kMsgBlockRefOnHiddenLayer = 340;
constexpr const ACHAR* kSharedMarkerBlock = L"CV_GRPBLK";
constexpr const ACHAR* kAttributeBlockPrefix = L"CV_GRPATTBLK";
// Nesting deeper than this is a damaged drawing.
constexpr int kMaxNesting = 1000;

// A drawing scale that something is divided by: 0 and what is not finite
// count as 1.
double Divisor(double scale) {
    return scale == 0.0 || !std::isfinite(scale) ? 1.0 : scale;
}

double ScaleOf(AcDbEntity* ent) {
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent);
    return proto ? proto->GetEntityScale(ent) : 1.0;
}

// Whether the entity holds a scale of its own (the suite's drawing gives
// one; the host's does not).
bool HoldsScale(const AcDbObject* obj) {
    resbuf* stored = nullptr;
    const bool holds = obj && GetXDataPairValue(obj, kCvAppName, kCvTagScale, stored) != 0;
    if (stored) acutRelRb(stored);
    return holds;
}

bool HoldsScale(AcDbObjectId id) {
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (id.isNull() || CvOpen(obj, id, AcDb::kForRead, viaTrans) != Acad::eOk) return false;
    const bool holds = HoldsScale(obj);
    CvClose(obj, viaTrans);
    return holds;
}

void SetScale(AcDbEntity* ent, double scale) {
    if (!std::isfinite(scale)) scale = 1.0;
    if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent)) proto->SetEntityScale(ent, scale);
}

std::wstring BlockNameOf(AcDbObjectId block, bool* anonymous = nullptr) {
    AcDbBlockTableRecord* record = nullptr;
    std::wstring name;
    if (acdbOpenObject(record, block, AcDb::kForRead) != Acad::eOk) return name;
    name = record->getName();
    if (anonymous) *anonymous = record->isAnonymous();
    record->close();
    return name;
}

struct GroupModeOff {
    explicit GroupModeOff(AcApDocument* doc) : m_doc(doc) {
        if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead, m_doc)) m_mode = vars->GetGroupMode(true);
        Set(0);
    }
    ~GroupModeOff() { Set(m_mode); }
    void Set(int mode) {
        CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead, m_doc);
        if (!vars || vars->GetGroupMode(true) == mode) return;
        if (CorvaneVars* w = TheCorvaneVars(AcDb::kForWrite, m_doc))
            w->SetGroupMode(static_cast<Adesk::Int16>(mode), true);
    }
    AcApDocument* m_doc;
    int m_mode = 1;
};

// The variant-part name of a reference ("" when it is none).
std::wstring VariantPartName(AcDbBlockReference* ref) {
    resbuf* xdata = ref->xData(nullptr);
    std::wstring app;
    if (xdata && xdata->restype == 1001 && xdata->resval.rstring) app = xdata->resval.rstring;
    if (xdata) acutRelRb(xdata);
    CvAcadDbConfig* config = TheConfigMgr();
    if (!config) return L"";
    if (app.rfind(kKelmondaJointPrefix, 0) == 0) {
        const wchar_t* joint = config->GetKMDJointName();
        return joint ? joint : L"";
    }
    if (app.rfind(kKelmondaElemPrefix, 0) != 0) return L"";
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    std::unique_ptr<AcDbObjectIterator> it(ref->attributeIterator());
    for (it->start(); !it->done(); it->step()) {
        AcDbAttribute* att = nullptr;
        if (acdbOpenObject(att, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
        ACHAR* tag = att->tag();
        attributes.emplace_back(tag ? tag : L"", att->textStringConst());
        delete[] tag;
        att->close();
    }
    const wchar_t* tmpl = attributes.empty() ? config->GetKMDElementName() : config->GetKMDAttElementName();
    return BuildKmdPartName(tmpl ? tmpl : L"", attributes);
}

constexpr int kMsgLinkDropped = 140;

// The links on the members of a group being made a block, each named by the
// member's place: `place` is the group's, the member's place in its group
// (`places`, side by side with the members) follows.
void KeepPartLinks(std::vector<PartLink>& out, const std::vector<int>& place,
                   const AcDbObjectIdArray& members, const std::vector<int>& places) {
    for (int i = 0; i < members.length(); ++i) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, members[i], AcDb::kForRead) != Acad::eOk) continue;
        if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent)) {
            AcDbVoidPtrArray reactors;
            proto->GetDimReactorObjects(ent, reactors);
            for (void* r : reactors) {
                auto* reactor = static_cast<AcDbObject*>(r);
                const EntDimReactor* edr = EntDimReactor::cast(reactor);
                if (edr && !edr->GetErasedFlag() && !edr->GetDimensionId().isNull()) {
                    PartLink link{edr->GetDimensionId(), members[i], edr->GetKind(),
                                  edr->GetIndex(),       place,      ent->isA()->name()};
                    link.path.push_back(places[static_cast<size_t>(i)]);
                    out.push_back(std::move(link));
                }
                reactor->close();
            }
        }
        ent->close();
    }
}

// The child groups of a group in key order, the order its block is built in.
AcDbObjectIdArray ChildGroups(AcDbDictionary* dict) {
    AcDbObjectIdArray children;
    for (const auto& [folded, entry] : dict->entries()) {
        (void)folded;
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        if (CvOpen(obj, entry.id, AcDb::kForRead, viaTrans) != Acad::eOk) continue;
        if (AcDbDictionary::cast(obj)) children.append(entry.id);
        CvClose(obj, viaTrans);
    }
    return children;
}

// How the layer of an entity protects it from a change.
LayerHold HoldOfLayer(AcDbObjectId id) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return LayerHold::kNone;
    const AcDbObjectId layerId = ent->layerId();
    ent->close();
    return HoldOfLayerRecord(layerId);
}

// Whether a group's origin marker can be read.
bool HasMarker(AcDbObjectId origin) {
    if (origin.isNull()) return false;
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (CvOpen(obj, origin, AcDb::kForRead, viaTrans) != Acad::eOk) return false;
    const bool marker = AcDbBlockReference::cast(obj) != nullptr;
    CvClose(obj, viaTrans);
    return marker;
}

// The placement of the current UCS: from the world's origin and axes to
// the UCS's.
AcGeMatrix3d UcsPlacement(const AcDbDatabase* db) {
    const AcGeVector3d x = db->ucsxdir().normal(), y = db->ucsydir().normal();
    return AcGeMatrix3d::alignCoordSys(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis,
                                       AcGeVector3d::kZAxis, db->ucsorg(), x, y, x.crossProduct(y));
}

bool OnLockedLayer(AcDbObjectId id) {
    return HoldOfLayer(id) == LayerHold::kLocked;
}

// Whether an entity of the block, or of a block it holds, lies on a locked
// layer: its copy in the group made of a reference could not be finished
// there, and the reference's drawing would be lost with the reference.
bool BlockHoldsLockedLayers(AcDbObjectId blockId, int depth = 0) {
    if (depth > kMaxNesting) return false;
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk) return false;
    AcDbBlockTableRecordIterator* it = nullptr;
    std::vector<AcDbObjectId> ids;
    if (block->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbObjectId id;
            if (it->getEntityId(id) == Acad::eOk) ids.push_back(id);
        }
        delete it;
    }
    block->close();
    for (const AcDbObjectId& id : ids) {
        if (OnLockedLayer(id)) return true;
        AcDbBlockReference* inner = nullptr;
        if (acdbOpenObject(inner, id, AcDb::kForRead) != Acad::eOk) continue;
        const AcDbObjectId innerBlock = inner->blockTableRecord();
        inner->close();
        if (innerBlock != blockId && BlockHoldsLockedLayers(innerBlock, depth + 1)) return true;
    }
    return false;
}

// The entities on locked and on hidden layers that a group operation would
// change.
struct HeldMembers {
    int locked = 0;
    int hidden = 0;
};

// What the group block of the group, or its dissolve, would erase or move
// (its members and origin markers, nested groups' included) that lies on a
// locked layer: such an entity cannot be erased, and would stay beside the
// block's copy of it, out of every group. On a frozen or off layer it could
// be, but the user, who does not see it, would lose it unseen.
void HeldForGroupBlock(GroupManager& groups, AcDbDictionary* dict, int depth, bool nested,
                       HeldMembers& held) {
    if (depth > kMaxNesting) return;
    CvGroup* record = nullptr;
    if (groups.GetGroupRecord(dict, record, AcDb::kForRead) == Acad::eOk && record) {
        AcDbObjectIdArray members;
        record->GetMembers(members, false);
        members.append(record->GetOriginId());
        record->close();
        for (const AcDbObjectId& id : members) {
            if (id.isNull()) continue;
            const LayerHold hold = HoldOfLayer(id);
            held.locked += hold == LayerHold::kLocked ? 1 : 0;
            held.hidden += hold == LayerHold::kHidden ? 1 : 0;
        }
    }
    if (!nested) return;
    for (const AcDbObjectId& child : ChildGroups(dict)) {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        if (CvOpen(obj, child, AcDb::kForRead, viaTrans) != Acad::eOk) continue;
        if (auto* inner = AcDbDictionary::cast(obj)) HeldForGroupBlock(groups, inner, depth + 1, true, held);
        CvClose(obj, viaTrans);
    }
}

// Whether the element at a link's place takes the link: one of the linked
// member's class, or a line or arc where the member was the polyline PEDIT
// made of the part's line or arc (it takes the object's handle and place,
// the links on it too, which the part built again gives back to the line or
// arc); a line has no centre to take.
bool TakesLinkOf(const PartLink& link, const AcDbEntity* ent) {
    if (link.type == ent->isA()->name()) return true;
    if (link.type != AcDbPolyline::desc()->name()) return false;
    return AcDbArc::cast(ent) || (AcDbLine::cast(ent) && link.kind != kCvDefCenter);
}

// The member at the link's place in the group tree below group, when it is
// of the member's class; null when the group no longer has that element.
AcDbObjectId MemberAtPlace(GroupManager& groups, AcDbObjectId group, const PartLink& link) {
    for (size_t level = 0; level < link.path.size(); ++level) {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        if (CvOpen(obj, group, AcDb::kForRead, viaTrans) != Acad::eOk) return AcDbObjectId();
        auto* dict = AcDbDictionary::cast(obj);
        AcDbObjectIdArray ids;
        if (dict && level + 1 < link.path.size()) {
            ids = ChildGroups(dict);
        } else if (dict) {
            // The member that has the place, wherever it stands in the list.
            CvGroup* record = nullptr;
            AcDbObjectId member;
            if (groups.GetGroupRecord(dict, record, AcDb::kForRead) == Acad::eOk && record) {
                member = record->MemberAtPlace(link.path[level]);
                record->close();
            }
            CvClose(obj, viaTrans);
            if (member.isNull()) return AcDbObjectId();
            group = member;
            continue;
        }
        CvClose(obj, viaTrans);
        const int at = link.path[level];
        if (at < 0 || at >= ids.length()) return AcDbObjectId();
        group = ids[at];
    }
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, group, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
    const bool same = TakesLinkOf(link, ent);
    ent->close();
    return same ? group : AcDbObjectId();
}

// Points the dimension's link slots that name `from` (a point link its own
// slot, a whole-entity link any) at `to`; a null `to` drops the link, and a
// dimension left without links is no longer marked linked. Also on a locked
// layer: the links are bookkeeping, no edit of the dimension, and one lost
// here would leave it following nothing.
bool RepointLink(const PartLink& link, AcDbObjectId to) {
    EntityOpenedPastLock open(link.dimension);
    AcDbDimension* dim = AcDbDimension::cast(open.get());
    if (!dim) return false;
    bool repointed = false;
    bool linked = false;
    for (const AcDbObjectId& id : dim->getPersistentReactors()) {
        DimEntReactor* der = nullptr;
        if (acdbOpenObject(der, id, AcDb::kForWrite) != Acad::eOk) continue;
        AcDbObjectId first = der->GetFirstId(), second = der->GetSecondId();
        bool changed = false;
        if (first == link.entity && link.index != 2) {
            first = to;
            changed = true;
        }
        if (second == link.entity && link.index != 1) {
            second = to;
            changed = true;
        }
        if (changed) der->SetIds(first, second);
        repointed |= changed;
        linked |= !first.isNull() || !second.isNull();
        der->close();
    }
    if (repointed && !linked)
        if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(dim)) proto->SetDimLinkFlag(dim, false);
    return repointed;
}

// The suite's records in an object's extension dictionary: the links kept
// for a group block's reference and the places of a group block's entities.
// A drawing without them (made before they were kept) keeps no links for a
// block made a group again and gives its entities their block order.
constexpr const ACHAR* kPartLinksKey = L"CV_PARTLINKS";
constexpr const ACHAR* kBlockPlacesKey = L"CV_PARTPLACES";
constexpr Adesk::Int16 kRecordVersion = 1;
// The codes of the records: each link begins with its dimension; a later
// version may add codes, which this one passes over.
constexpr short kCodeVersion = 70;
constexpr short kCodeDimension = 330;
constexpr short kCodeKind = 71;
constexpr short kCodeIndex = 72;
constexpr short kCodeType = 1;
constexpr short kCodePlace = 90;
// Before the links: the place the group made a block had among the child
// groups of its parent group, where the parent's part builds it again.
constexpr short kCodeChild = 91;

AcDbObjectId ExtensionDictionaryOf(AcDbObjectId owner) {
    AcDbObject* obj = nullptr;
    if (acdbOpenObject(obj, owner, AcDb::kForRead, true) != Acad::eOk) return AcDbObjectId();
    const AcDbObjectId ext = obj->extensionDictionary();
    obj->close();
    return ext;
}

// The data of the extension dictionary's record `key` (null when there is
// none); the caller releases it.
resbuf* ReadRecord(AcDbObjectId extId, const ACHAR* key) {
    AcDbDictionary* ext = nullptr;
    if (extId.isNull() || acdbOpenObject(ext, extId, AcDb::kForRead, true) != Acad::eOk) return nullptr;
    // (the record of an erased object is erased with it)
    AcDbObjectId recordId;
    const Acad::ErrorStatus es = ext->getAt(key, recordId);
    const bool has = es == Acad::eOk || es == Acad::eWasErased;
    ext->close();
    AcDbXrecord* record = nullptr;
    if (!has || acdbOpenObject(record, recordId, AcDb::kForRead, true) != Acad::eOk) return nullptr;
    resbuf* data = nullptr;
    if (record->rbChain(&data) != Acad::eOk) data = nullptr;
    record->close();
    return data;
}

// Sets the owner's record `key` to the data; no data removes the record.
void WriteRecord(AcDbObjectId owner, const ACHAR* key, const resbuf* data) {
    AcDbObject* obj = nullptr;
    if (acdbOpenObject(obj, owner, AcDb::kForRead) != Acad::eOk) return;
    AcDbObjectId extId = obj->extensionDictionary();
    const bool entity = AcDbEntity::cast(obj) != nullptr;
    obj->close();
    // The record is bookkeeping, no edit of the user's: a reference on a
    // locked layer (a part drawn on a locked current layer) keeps it too, or
    // the dimension links it carries would be lost.
    if (extId.isNull() && data) {
        AcDbEntity* ent = nullptr;
        const Acad::ErrorStatus es =
            entity ? OpenEntityPastLock(ent, owner) : acdbOpenObject(obj, owner, AcDb::kForWrite);
        if (entity) obj = ent;
        if (es != Acad::eOk) return;
        if (obj->createExtensionDictionary() == Acad::eOk) extId = obj->extensionDictionary();
        obj->close();
    }
    AcDbDictionary* ext = nullptr;
    if (extId.isNull() || acdbOpenObject(ext, extId, AcDb::kForWrite) != Acad::eOk) return;
    AcDbObjectId recordId;
    AcDbXrecord* record = nullptr;
    if (ext->getAt(key, recordId) == Acad::eOk) {
        if (acdbOpenObject(record, recordId, AcDb::kForWrite) == Acad::eOk) {
            if (data) {
                record->setFromRbChain(*data);
            } else {
                ext->remove(key);
                record->erase();
            }
            record->close();
        }
    } else if (data) {
        record = new AcDbXrecord;
        if (ext->setAt(key, record, recordId) == Acad::eOk) {
            record->setFromRbChain(*data);
            record->close();
        } else {
            delete record;
        }
    }
    ext->close();
}

// A chain of one value after the other, built from its end.
class RecordChain {
public:
    RecordChain() { Append(kCodeVersion)->resval.rint = kRecordVersion; }
    ~RecordChain() {
        if (m_head) acutRelRb(m_head);
    }
    RecordChain(const RecordChain&) = delete;
    RecordChain& operator=(const RecordChain&) = delete;
    resbuf* Append(short code) {
        resbuf* rb = acutNewRb(code);
        *m_tail = rb;
        m_tail = &rb->rbnext;
        return rb;
    }
    const resbuf* Data() const { return m_head; }

private:
    resbuf* m_head = nullptr;
    resbuf** m_tail = &m_head;
};

void StorePartLinks(AcDbObjectId ref, const std::vector<PartLink>& links, int child = -1) {
    if (links.empty()) {
        WriteRecord(ref, kPartLinksKey, nullptr);
        return;
    }
    RecordChain chain;
    if (child >= 0) chain.Append(kCodeChild)->resval.rlong = child;
    for (const PartLink& link : links) {
        ads_name name = {0, 0};
        if (acdbGetAdsName(name, link.dimension) != Acad::eOk) continue;
        resbuf* rb = chain.Append(kCodeDimension);
        rb->resval.rlname[0] = name[0];
        rb->resval.rlname[1] = name[1];
        chain.Append(kCodeKind)->resval.rint = static_cast<short>(link.kind);
        chain.Append(kCodeIndex)->resval.rint = static_cast<short>(link.index);
        const std::wstring& type = link.type;
        rb = chain.Append(kCodeType);
        rb->resval.rstring = new ACHAR[type.size() + 1];
        std::wmemcpy(rb->resval.rstring, type.c_str(), type.size() + 1);
        for (int at : link.path)
            chain.Append(kCodePlace)->resval.rlong = at;
    }
    WriteRecord(ref, kPartLinksKey, chain.Data());
}

// The links the reference keeps, each on the reference itself. What a link
// lacks (its dimension, any place) leaves it out.
std::vector<PartLink> KeptPartLinks(AcDbObjectId ref, AcDbObjectId extId) {
    std::vector<PartLink> links;
    resbuf* data = ReadRecord(extId, kPartLinksKey);
    PartLink* link = nullptr;
    for (const resbuf* rb = data; rb; rb = rb->rbnext) {
        if (rb->restype == kCodeDimension) {
            link = &links.emplace_back();
            link->entity = ref;
            ads_name name = {rb->resval.rlname[0], rb->resval.rlname[1]};
            AcDbObjectId id;
            if (acdbGetObjectId(id, name) == Acad::eOk) link->dimension = id;
        } else if (!link) {
            continue;
        } else if (rb->restype == kCodeKind) {
            link->kind = rb->resval.rint >= 1 && rb->resval.rint <= 4 ? rb->resval.rint : 0;
        } else if (rb->restype == kCodeIndex) {
            link->index = rb->resval.rint;
        } else if (rb->restype == kCodeType && rb->resval.rstring) {
            link->type = rb->resval.rstring;
        } else if (rb->restype == kCodePlace && link->path.size() <= static_cast<size_t>(kMaxNesting)) {
            link->path.push_back(static_cast<int>(rb->resval.rlong));
        }
    }
    if (data) acutRelRb(data);
    std::erase_if(links, [](const PartLink& l) { return l.dimension.isNull() || l.path.empty(); });
    return links;
}

// The child place the reference's record keeps (-1 without one).
int KeptChildPlace(AcDbObjectId extId) {
    int child = -1;
    resbuf* data = ReadRecord(extId, kPartLinksKey);
    for (const resbuf* rb = data; rb && rb->restype != kCodeDimension; rb = rb->rbnext)
        if (rb->restype == kCodeChild) child = static_cast<int>(rb->resval.rlong);
    if (data) acutRelRb(data);
    return child;
}

// The links a member that is a group block's reference keeps, carried to
// the group being made a block: the reference is built again as the child
// group at the place its record keeps, and its links lead through it.
std::set<int> KeepReferenceLinks(std::vector<PartLink>& out, const std::vector<int>& place,
                                 const AcDbObjectIdArray& members) {
    std::set<int> claimed;
    for (const AcDbObjectId& id : members) {
        if (AcRxClass* cls = id.objectClass(); !cls || !cls->isDerivedFrom(AcDbBlockReference::desc()))
            continue;
        const AcDbObjectId ext = ExtensionDictionaryOf(id);
        const int child = KeptChildPlace(ext);
        if (child < 0 || !claimed.insert(child).second) continue;
        for (PartLink& link : KeptPartLinks(id, ext)) {
            std::vector<int> path = place;
            path.push_back(child);
            path.insert(path.end(), link.path.begin(), link.path.end());
            if (path.size() > static_cast<size_t>(kMaxNesting) + 1) continue;
            link.path = std::move(path);
            out.push_back(std::move(link));
        }
    }
    return claimed;
}

// The order in which the nested references of a block are made child
// groups, by their places kept (-1 for none): one that keeps a place takes
// it again (the first that claims it), the others fill the free places in
// block order, as the group the block was made of counted its children.
std::vector<size_t> NestedOrder(const std::vector<int>& kept) {
    const size_t n = kept.size();
    std::vector<size_t> order(n, n);
    std::vector<size_t> rest;
    for (size_t k = 0; k < n; ++k) {
        const int c = kept[k];
        if (c >= 0 && static_cast<size_t>(c) < n && order[static_cast<size_t>(c)] == n)
            order[static_cast<size_t>(c)] = k;
        else
            rest.push_back(k);
    }
    size_t next = 0;
    for (size_t& at : order)
        if (at == n) at = rest[next++];
    return order;
}

// The place of the group among the child groups of its parent, when the
// parent is a group other than the root (-1 otherwise).
int ChildPlaceOf(GroupManager& groups, AcDbDictionary* dict) {
    const AcDbObjectId parent = dict->ownerId();
    if (parent.isNull() || parent == groups.GetRootGroupDictId()) return -1;
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (CvOpen(obj, parent, AcDb::kForRead, viaTrans) != Acad::eOk) return -1;
    int child = -1;
    if (auto* owner = AcDbDictionary::cast(obj); owner && groups.IsAGroupDict(owner)) {
        const AcDbObjectIdArray children = ChildGroups(owner);
        for (int i = 0; i < children.length() && child < 0; ++i)
            if (children[i] == dict->objectId()) child = i;
    }
    CvClose(obj, viaTrans);
    return child;
}

// Links each kept dimension point to the same element of the group made of
// the reference, so that the dimension reads the part as it now is; a link
// whose element the group no longer has is dropped, and the user told.
void RestorePartLinks(GroupManager& groups, AcDbObjectId group, const std::vector<PartLink>& links) {
    bool dropped = false;
    for (const PartLink& link : links) {
        const AcDbObjectId entity = MemberAtPlace(groups, group, link);
        if (entity.isNull()) {
            dropped |= RepointLink(link, AcDbObjectId());
            continue;
        }
        if (!RepointLink(link, entity)) continue;
        // The element and the dimension, each also on a locked layer: the
        // reactor is bookkeeping, and a dimension follows its geometry there.
        AcDbEntity* ent = nullptr;
        if (OpenEntityPastLock(ent, entity) != Acad::eOk) continue;
        if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent))
            proto->AttachEntDimReactor(ent, link.dimension, link.kind, link.index);
        ent->downgradeOpen();
        {
            EntityOpenedPastLock open(link.dimension);
            if (auto* dim = AcDbDimension::cast(open.get()))
                if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(dim))
                    proto->UpdateDimFromEntity(dim, ent, link.kind, link.index);
        }
        ent->close();
    }
    if (dropped) acutPrintf(L"\n%s\n", CvMessageText(kMsgLinkDropped).c_str());
}

// The places of a group's members carried over to the block made of them:
// one for each entity of the block that is no reference, in block order.
void KeepBlockPlaces(AcDbObjectId block, const AcDbIdMapping& map, const AcDbObjectIdArray& members,
                     const std::vector<int>& places) {
    std::unordered_map<AcDbObjectId, int> placeOfClone;
    for (int i = 0; i < members.length(); ++i) {
        AcDbIdPair pair(members[i], AcDbObjectId(), false);
        if (map.compute(pair) && pair.isCloned()) placeOfClone[pair.value()] = places[static_cast<size_t>(i)];
    }
    RecordChain chain;
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, block, AcDb::kForRead) != Acad::eOk) return;
    AcDbBlockTableRecordIterator* it = nullptr;
    bool whole = record->newIterator(it) == Acad::eOk;
    for (; whole && !it->done(); it->step()) {
        AcDbObjectId id;
        AcDbEntity* ent = nullptr;
        if (it->getEntityId(id) != Acad::eOk || acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk)
            continue;
        const bool reference = AcDbBlockReference::cast(ent) != nullptr;
        ent->close();
        if (reference) continue;
        auto found = placeOfClone.find(id);
        whole = found != placeOfClone.end();
        if (whole) chain.Append(kCodePlace)->resval.rlong = found->second;
    }
    delete it;
    record->close();
    // A block with an entity that is no member's copy keeps no places.
    WriteRecord(block, kBlockPlacesKey, whole ? chain.Data() : nullptr);
}

// The places the block keeps for its entities that are no references.
std::vector<int> KeptBlockPlaces(AcDbObjectId block) {
    std::vector<int> places;
    resbuf* data = ReadRecord(ExtensionDictionaryOf(block), kBlockPlacesKey);
    for (const resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == kCodePlace) places.push_back(static_cast<int>(rb->resval.rlong));
    if (data) acutRelRb(data);
    return places;
}

} // namespace

// ---------------------------------------------------------------- group to block

Acad::ErrorStatus GroupManager::BuildGroupBlock(AcDbDictionary* dict, AcDbObjectId owner,
                                                const AcGeMatrix3d& parent, int depth, AcDbObjectId* made,
                                                double parentScale) {
    if (depth > kMaxNesting) return Acad::eInvalidInput;
    AcadDb* adb = TheAcadDb(m_document);
    AcDbDatabase* db = m_document->database();
    AcDbObjectIdArray members;
    AcDbObjectId origin;
    ACHAR name[AcadDb::kBlockNameLength] = {};
    AcGeMatrix3d placement;
    resbuf* xdata = nullptr;
    double scale = 1.0;
    std::vector<int> places;
    CvGroup* record = nullptr;
    if (GetGroupRecord(dict, record, AcDb::kForRead) == Acad::eOk && record) {
        record->GetMembers(members, false);
        for (const AcDbObjectId& id : members)
            places.push_back(record->PlaceOfMember(id));
        record->GetOriginData(origin, name, AcadDb::kBlockNameLength, placement, xdata, scale);
        record->SetAttributeDefinitionsVisible(true);
        record->close();
    }
    // A group without an origin marker (a piece of a group copied, which
    // leaves the marker behind) is laid into its block from the current UCS,
    // as a group made in the drawing gets its marker in the UCS: from the
    // world's origin, a block refilled in a UCS off the world's plane would
    // hold its entities in another frame than its other references show.
    if (!HasMarker(origin)) placement = UcsPlacement(db);
    if (depth == 0) {
        m_partLinks->building.clear();
        m_partLinks->place.clear();
    }
    KeepPartLinks(m_partLinks->building, m_partLinks->place, members, places);
    // The child groups take the places the references of parts made blocks
    // leave free.
    const std::set<int> claimed = KeepReferenceLinks(m_partLinks->building, m_partLinks->place, members);
    // A marker scale from the drawing may be 0 or not finite.
    scale = Divisor(scale);
    const bool hadBlockName = name[0] != L'\0';
    if (name[0] == L'\0') {
        if (ACHAR* shown = GetGroupName(dict)) {
            wcsncpy(name, shown, AcadDb::kBlockNameLength - 1);
            delete[] shown;
        }
    }

    AcDbObjectId block;
    AcDbObjectId existing;
    Acad::ErrorStatus es;
    // A group that names the block it was made from but has lost its origin
    // marker (a piece of it copied, which leaves the marker behind) is not
    // that block's whole: refilling the block would change every other
    // reference of it to that piece, so it gets a block of its own.
    const bool whole = !(hadBlockName && origin.isNull());
    if (name[0] != L'\0' && (!adb->BlockExists(name, existing) || (m_replaceBlockMode == 1 && whole))) {
        es = adb->ReplaceBlock(block, name);
    } else {
        adb->GetValidBlockName(name, 1);
        es = adb->CreateBlock(block, AcGePoint3d::kOrigin, name);
    }
    if (es != Acad::eOk) {
        if (xdata) acutRelRb(xdata);
        return es;
    }

    AcDbIdMapping map;
    {
        GroupModeOff off(m_document);
        es = db->deepCloneObjects(members, block, map);
    }
    // The group made of this block again gives its members the places they
    // had here.
    KeepBlockPlaces(block, map, members, places);
    const AcGeMatrix3d toBlock = placement.inverse();
    AcDbIdMappingIter iter(map);
    for (iter.start(); !iter.done(); iter.next()) {
        AcDbIdPair pair;
        iter.getMap(pair);
        if (!pair.isCloned()) continue;
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        if (CvOpen(obj, pair.value(), AcDb::kForWrite, viaTrans) != Acad::eOk) continue;
        auto* ent = AcDbEntity::cast(obj);
        if (ent && ent->ownerId() == block) {
            AcadDb::PlaceBlockCopy(ent, toBlock);
            // An entity the suite did not draw keeps holding no scale.
            if (HoldsScale(ent)) SetScale(ent, ScaleOf(ent) / scale);
        }
        CvClose(obj, viaTrans);
    }

    // Nested groups become nested references.
    {
        const AcDbObjectIdArray children = ChildGroups(dict);
        int slot = 0;
        for (int i = 0; i < children.length(); ++i, ++slot) {
            while (claimed.count(slot))
                ++slot;
            AcDbObject* obj = nullptr;
            bool viaTrans = false;
            es = CvOpen(obj, children[i], AcDb::kForRead, viaTrans);
            if (es != Acad::eOk) continue;
            m_partLinks->place.push_back(slot);
            if (auto* child = AcDbDictionary::cast(obj))
                BuildGroupBlock(child, block, placement, depth + 1, nullptr, scale);
            m_partLinks->place.pop_back();
            CvClose(obj, viaTrans);
        }
    }

    auto* ref = new AcDbBlockReference;
    AcDbObject* markerObj = nullptr;
    bool markerTrans = false;
    auto* marker = origin.isNull() || CvOpen(markerObj, origin, AcDb::kForRead, markerTrans) != Acad::eOk
                       ? nullptr
                       : AcDbBlockReference::cast(markerObj);
    if (marker) {
        ref->setPropertiesFrom(marker);
        ref->setNormal(marker->normal());
    } else {
        ref->setDatabaseDefaults(db);
    }
    CvClose(markerObj, markerTrans);
    ref->setBlockTransform(placement);
    ref->transformBy(parent.inverse());
    ref->setBlockTableRecord(block);
    if (xdata) {
        // The marker's applications are known to the drawing: one copied
        // from a drawing that lacked them (a symbol stored without them)
        // still hands its record on.
        for (const resbuf* rb = xdata; rb; rb = rb->rbnext)
            if (rb->restype == 1001 && rb->resval.rstring) acdbRegApp(rb->resval.rstring);
        ref->setXData(xdata);
        acutRelRb(xdata);
    }
    // Relative to the block it lies in, whose entities were divided by that
    // block's scale: made a group again, the reference's scale is multiplied
    // by it, and a nested part would come back at the square of the scale.
    // A group whose marker holds no scale (made of entities the suite did
    // not draw, whose members were divided by none) gives its reference
    // none either.
    if (HoldsScale(origin)) SetScale(ref, scale / Divisor(parentScale));
    AcDbObjectId refId;
    if (adb->AppendEntity(refId, ref, owner, false) != Acad::eOk) {
        delete ref;
        refId.setNull();
    }
    if (made) *made = refId;
    if (depth == 0) {
        // The dimensions follow the members to the reference, which keeps
        // their links with the drawing.
        std::vector<PartLink> kept;
        for (PartLink& link : m_partLinks->building)
            if (!refId.isNull() && RepointLink(link, refId)) {
                link.entity = refId;
                kept.push_back(std::move(link));
            }
        m_partLinks->building.clear();
        if (!refId.isNull()) StorePartLinks(refId, kept, ChildPlaceOf(*this, dict));
    }
    if (!refId.isNull() && !origin.isNull()) {
        AcDbBlockReference* from = nullptr;
        AcDbBlockReference* to = nullptr;
        if (acdbOpenObject(from, origin, AcDb::kForRead) == Acad::eOk) {
            if (acdbOpenObject(to, refId, AcDb::kForWrite) == Acad::eOk) {
                adb->CloneAttributes(from, to);
                to->close();
            }
            from->close();
        }
    }
    if (!origin.isNull()) adb->EraseDummyBlock(origin);
    for (const AcDbObjectId& id : members) {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        if (CvOpen(obj, id, AcDb::kForWrite, viaTrans) != Acad::eOk) continue;
        obj->erase();
        CvClose(obj, viaTrans);
    }
    return es;
}

bool GroupManager::HeldByLockedLayers(AcDbDictionary* dict, bool nested) {
    HeldMembers held;
    HeldForGroupBlock(*this, dict, 0, nested, held);
    // The conversion at a save converts what the user does not see as well:
    // a group left there would go into the file unconverted.
    if (m_convertingForSave) held.hidden = 0;
    if (held.locked > 0)
        acutPrintf(
            L"\n%d %s.\n", held.locked,
            CvMessageText(held.locked == 1 ? kMsgGroupOnLockedLayer : kMsgGroupOnLockedLayers).c_str());
    if (held.hidden > 0)
        acutPrintf(
            L"\n%d %s.\n", held.hidden,
            CvMessageText(held.hidden == 1 ? kMsgGroupOnHiddenLayer : kMsgGroupOnHiddenLayers).c_str());
    return held.locked > 0 || held.hidden > 0;
}

bool GroupManager::OriginHeldByLayer(AcDbObjectId group) {
    AcDbObjectId marker;
    if (GetGroupBlockRef(group, marker) != Acad::eOk || marker.isNull()) return false;
    const LayerHold hold = HoldOfLayer(marker);
    if (hold == LayerHold::kNone) return false;
    acutPrintf(
        L"\n%s.\n",
        CvMessageText(hold == LayerHold::kLocked ? kMsgGroupOnLockedLayer : kMsgGroupOnHiddenLayer).c_str());
    return true;
}

bool GroupManager::BlockRefOnHiddenLayer(AcDbObjectId ref) {
    if (HoldOfLayer(ref) != LayerHold::kHidden) return false;
    acutPrintf(L"\n%s.\n", CvMessageText(kMsgBlockRefOnHiddenLayer).c_str());
    return true;
}

Acad::ErrorStatus GroupManager::Group2BlockRef(AcDbObjectId group) {
    if (group.isNull()) return Acad::eOk;
    Acad::ErrorStatus es = EnsureRootGroup();
    if (es != Acad::eOk) return es;
    // The root and the groups above the actual group stay in the tree.
    if (group == m_rootGroup || IsAncestorOfActualGroup(group)) return Acad::eInvalidInput;
    AcDbObjectId parent;
    AcDbObjectId made;
    {
        GroupTrans tr(m_document);
        if (!tr) return Acad::eNoActiveTransactions;
        CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead, m_document);
        m_replaceBlockMode = vars && vars->GetReplaceBlock(true) == 1 ? 1 : 0;
        AcDbObject* obj = nullptr;
        tr.get(obj, group, AcDb::kForRead);
        auto* dict = AcDbDictionary::cast(obj);
        if (!dict || !IsAGroupDict(dict)) return Acad::eOk;
        // A group with entities on a locked layer stays a group, whole, and
        // the user is told how many held it back.
        if (HeldByLockedLayers(dict, true)) {
            m_replaceBlockMode = 0;
            return Acad::eOnLockedLayer;
        }
        AcDbObjectId model = TheAcadDb(m_document)->GetModelBlockId();
        es = BuildGroupBlock(dict, model, AcGeMatrix3d::kIdentity, 0, &made);
        if (es != Acad::eOk) {
            m_replaceBlockMode = 0;
            return es;
        }
        parent = dict->ownerId();
    }
    m_replaceBlockMode = 0;
    // The group leaves its parent after the transaction: inside it, opening
    // the parent for write would copy all its entries (the whole root of a
    // large tree) for each group; opened on its own, the removal is recorded
    // as the one entry it changes.
    AcDbObject* ownerObj = nullptr;
    bool viaTrans = false;
    if (CvOpen(ownerObj, parent, AcDb::kForWrite, viaTrans) == Acad::eOk) {
        if (auto* owner = AcDbDictionary::cast(ownerObj)) owner->remove(group);
        CvClose(ownerObj, viaTrans);
    }
    SetGroupChanged(group, kGroupChanged);
    // Out of the tree, the group, its record and its nested groups would stay
    // without owner.
    AcDbObject* obj = nullptr;
    if (acdbOpenObject(obj, group, AcDb::kForWrite) == Acad::eOk) {
        obj->erase();
        obj->close();
    }
    // The reference takes the group's place in a group the user made around
    // it, which would otherwise lose it (and, left empty, itself). In the
    // root it stays a new entity, as every entity there is without a record.
    if (!made.isNull() && !parent.isNull() && parent != m_rootGroup) {
        AcDbObjectIdArray ids;
        ids.append(made);
        AssignEntitiesToGroup(ids, parent);
    }
    return Acad::eOk;
}

// ---------------------------------------------------------------- block to group

Acad::ErrorStatus GroupManager::ConvertBlockRef(AcDbBlockReference* ref, AcDbObjectId& made,
                                                AcDbObjectIdArray& path, const ACHAR* givenName) {
    made.setNull();
    const AcDbObjectId block = ref->blockTableRecord();
    bool anonymous = false;
    const std::wstring blockName = BlockNameOf(block, &anonymous);
    // A reference scaled unevenly stays one: its pieces could not show it.
    // A mirrored one (a negative factor, as a mirror of the group leaves its
    // block) is mirrored pieces, and becomes a group as any other.
    const AcGeScale3d factors = ref->scaleFactors();
    const AcGeScale3d size(std::fabs(factors.sx), std::fabs(factors.sy), std::fabs(factors.sz));
    if (!size.isProportional() || anonymous || blockName == kSharedMarkerBlock ||
        blockName.rfind(kAttributeBlockPrefix, 0) == 0)
        return Acad::eInvalidInput;
    // A block that holds itself (a damaged drawing) is not converted again.
    if (path.contains(block) || path.length() > kMaxNesting) return Acad::eInvalidInput;

    AcadDb* adb = TheAcadDb(m_document);
    AcDbVoidPtrArray pieces;
    {
        GroupModeOff off(m_document);
        adb->ExplodeBlock(block, pieces, true, false, true, true);
    }
    const double refScale = ScaleOf(ref);
    const AcGeMatrix3d placement = ref->blockTransform();
    AcArray<AcDbObject*> entities;
    std::vector<AcDbBlockReference*> nested;
    std::unordered_set<AcDbObjectId> pieceIds;
    for (void* p : pieces) {
        auto* ent = static_cast<AcDbEntity*>(p);
        pieceIds.insert(ent->objectId());
        if (HoldsScale(ent)) SetScale(ent, ScaleOf(ent) * refScale);
        AcadDb::PlaceBlockCopy(ent, placement);
        if (auto* inner = AcDbBlockReference::cast(ent))
            nested.push_back(inner);
        else
            entities.append(ent);
    }
    // The pieces are the new group's, not new entities of the actual group.
    DropFromNewEntities(pieceIds);

    std::wstring name = givenName && *givenName ? givenName : VariantPartName(ref);
    if (name.empty()) {
        name = blockName;
        // The generated prefix and counter; a shorter name is taken whole.
        if (name.rfind(L"$CVB", 0) == 0 && name.size() >= 10) name = name.substr(10);
    }

    Acad::ErrorStatus es = Acad::eOk;
    AcDbObject* actualObj = nullptr;
    bool actualTrans = false;
    es = CvOpen(actualObj, m_actualGroup, AcDb::kForWrite, actualTrans);
    auto* actual = es == Acad::eOk ? AcDbDictionary::cast(actualObj) : nullptr;
    if (!actual) {
        CvClose(actualObj, actualTrans);
        for (AcDbObject* e : entities)
            e->close();
        for (AcDbBlockReference* r : nested)
            r->close();
        return es == Acad::eOk ? Acad::eNotThatKindOfClass : es;
    }
    ACHAR key[kKeyBufferLength] = {};
    name.copy(key, std::min(name.size(), static_cast<size_t>(kKeyBufferLength - 1)));
    AcDbDictionary* newGroup = nullptr;
    CvGroup* newRecord = nullptr;
    es = AddGroupDictionary(actual, key, newGroup, newRecord);
    CvClose(actualObj, actualTrans);
    if (es == Acad::eOk) {
        // Each member has its place among the block's entities (as the group
        // the block was made of had them, when it was).
        AcDbObjectIdArray ids;
        for (AcDbObject* e : entities)
            ids.append(e->objectId());
        std::vector<int> places = KeptBlockPlaces(block);
        if (places.size() != static_cast<size_t>(ids.length())) {
            places.clear();
            for (int i = 0; i < ids.length(); ++i)
                places.push_back(i);
        }
        newRecord->SetMembersFromEntities(entities);
        newRecord->SetPlaces(ids, places);
        newRecord->SetBlockNameAndOrigin(blockName.c_str(), ref);
        newRecord->UpdateOriginAttributes(ref);
        newRecord->SetAttributeDefinitionsVisible(false);
        made = newGroup->objectId();
        newRecord->close();
        newGroup->close();
        SetNewActualGroup(made, false);
    } else {
        // No group (a refused key): the reference stays, so its pieces go.
        for (AcDbObject* e : entities)
            AcadDb::DiscardBlockCopy(AcDbEntity::cast(e));
    }

    std::vector<int> kept;
    for (AcDbBlockReference* inner : nested)
        kept.push_back(KeptChildPlace(inner->extensionDictionary()));
    std::vector<AcDbBlockReference*> ordered;
    for (size_t k : NestedOrder(kept))
        ordered.push_back(nested[k]);
    path.append(block);
    for (AcDbBlockReference* inner : ordered) {
        AcDbObjectId child;
        if (es != Acad::eOk || ConvertBlockRef(inner, child, path) == Acad::eOk) inner->erase();
        inner->close();
    }
    path.removeLast();
    if (!made.isNull()) SetGroupUp(false);
    return es;
}

Acad::ErrorStatus GroupManager::BlockRef2Group(AcDbObjectId refId, const ACHAR* name) {
    Acad::ErrorStatus es = EnsureRootGroup();
    if (es != Acad::eOk) return es;
    GroupTrans tr(m_document);
    if (!tr) return Acad::eNoActiveTransactions;
    AcDbObject* obj = nullptr;
    if (const Acad::ErrorStatus opened = tr.get(obj, refId, AcDb::kForWrite); opened != Acad::eOk) {
        // A reference on a locked layer stays one, and the user is told.
        if (opened == Acad::eOnLockedLayer)
            acutPrintf(L"\n%s.\n", CvMessageText(kMsgBlockRefOnLockedLayer).c_str());
        return Acad::eOk;
    }
    auto* ref = AcDbBlockReference::cast(obj);
    if (!ref) return Acad::eOk;
    // A reference whose block draws on a locked layer stays one as well.
    if (BlockHoldsLockedLayers(ref->blockTableRecord())) {
        acutPrintf(L"\n%s.\n", CvMessageText(kMsgBlockRefOnLockedLayer).c_str());
        ref->unhighlight();
        return Acad::eOk;
    }
    AcDbObjectId made;
    AcDbObjectIdArray path;
    // A reference in a group the user made around it becomes a group there,
    // in its place, rather than below the actual group: that group would
    // lose it (and, left empty, itself).
    const AcDbObjectId actual = m_actualGroup;
    const AcDbObjectId home = GetGroupOfRecord(CvFirstGroupReactor(ref));
    const bool elsewhere = !home.isNull() && home != m_rootGroup && home != actual;
    if (elsewhere) SetNewActualGroup(home, false);
    es = ConvertBlockRef(ref, made, path, name);
    if (elsewhere) SetNewActualGroup(actual, false);
    if (es != Acad::eOk || made.isNull()) {
        ref->unhighlight();
        return Acad::eOk;
    }
    // Only the links kept for this reference are its part's.
    if (const std::vector<PartLink> kept = KeptPartLinks(refId, ref->extensionDictionary()); !kept.empty())
        RestorePartLinks(*this, made, kept);
    SetGroupChanged(made, kGroupCreated);
    ref->erase();
    return Acad::eOk;
}

// ---------------------------------------------------------------- all groups

Acad::ErrorStatus GroupManager::ConvertGroup(AcDbObjectId group) {
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead, m_document);
    if (!vars) return Acad::eOk;
    const int mode = vars->GetGroupConvertMode(false);
    const int replace = vars->GetReplaceBlock(true);
    if (mode == 0) return Acad::eOk;
    acutPrintf(L"\n");
    if (mode == 1) {
        acutPrintf(L"%s", CvMessageText(kMsgDissolving).c_str());
        return ExplodeGroup(group, true);
    }
    const int wanted = mode == 2 ? 0 : 1;
    acutPrintf(L"%s", CvMessageText(mode == 2 ? kMsgToBlock : kMsgToBlockReplacing).c_str());
    auto setReplace = [&](int value) {
        if (CorvaneVars* w = TheCorvaneVars(AcDb::kForWrite, m_document))
            w->SetReplaceBlock(static_cast<Adesk::Int16>(value), true);
    };
    if (replace != wanted) setReplace(wanted);
    const Acad::ErrorStatus es = Group2BlockRef(group);
    if (replace != wanted) setReplace(replace);
    return es;
}

Acad::ErrorStatus GroupManager::ConvertGroups() {
    Acad::ErrorStatus es = EnsureRootGroup();
    if (es != Acad::eOk) return es;
    if (!RootGroupIsActual()) {
        acedAlert(CvMessageText(kMsgConvertRootOnly).c_str());
        return Acad::eOk;
    }
    AcDbObjectIdArray children;
    AcDbDictionary* root = nullptr;
    es = acdbOpenObject(root, m_rootGroup, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    int members = 0;
    GetChildGroups(root, children, members);
    root->close();
    const bool mode = m_editorUpdateMode;
    m_editorUpdateMode = false;
    m_convertingForSave = true;
    for (const AcDbObjectId& child : children)
        es = ConvertGroup(child);
    m_convertingForSave = false;
    m_editorUpdateMode = mode;
    SetGroupChanged(AcDbObjectId(), kTreeChanged);
    return es;
}

// ---------------------------------------------------------------- variant parts

namespace {

// Unlocks the layer of a part just placed for as long as the part is made a
// group: a part may be placed on a locked current layer, and without the
// unlock its scale and its group could not be written. Locked again at the end.
class PlacedLayerUnlock {
public:
    explicit PlacedLayerUnlock(AcDbObjectId placed) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, placed, AcDb::kForRead) != Acad::eOk) return;
        const AcDbObjectId layer = ent->layerId();
        ent->close();
        if (SetLocked(layer, false)) m_layer = layer;
    }
    ~PlacedLayerUnlock() {
        if (!m_layer.isNull()) SetLocked(m_layer, true);
    }
    PlacedLayerUnlock(const PlacedLayerUnlock&) = delete;
    PlacedLayerUnlock& operator=(const PlacedLayerUnlock&) = delete;

private:
    // Changes the lock only when it is not already as asked.
    static bool SetLocked(AcDbObjectId id, bool locked) {
        AcDbLayerTableRecord* layer = nullptr;
        if (acdbOpenObject(layer, id, AcDb::kForRead) != Acad::eOk) return false;
        bool changed = layer->isLocked() != locked && layer->upgradeOpen() == Acad::eOk;
        if (changed) layer->setIsLocked(locked);
        layer->close();
        return changed;
    }
    AcDbObjectId m_layer;
};

} // namespace

Acad::ErrorStatus GroupManager::CreateKMDGroup(bool convert, const ACHAR* name) {
    const AcDbObjectId last = GetLastNewEntity();
    PlacedLayerUnlock unlocked(last);
    AcDbBlockReference* ref = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(ref, last, AcDb::kForWrite);
    if (es == Acad::eOk) {
        CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead, m_document);
        const double scale = vars ? vars->GetScale(true) : 1.0;
        // The setting comes from the drawing: never stored as inf or NaN, and
        // 0 divides as 1.
        SetScale(ref, scale);
        ref->transformBy(AcGeMatrix3d::scaling(1.0 / Divisor(scale), ref->position()));
        ref->close();
    }
    if (convert) return BlockRef2Group(last, name);
    return es;
}

std::wstring GroupManager::PartGroupName(AcDbObjectId refId) {
    AcDbBlockReference* ref = nullptr;
    if (acdbOpenObject(ref, refId, AcDb::kForRead) != Acad::eOk) return L"";
    const std::wstring name = VariantPartName(ref);
    ref->close();
    if (name.empty()) return name;
    // As the group's key shows it: cut, and with its invalid characters replaced.
    ACHAR key[kKeyBufferLength] = {};
    name.copy(key, std::min(name.size(), static_cast<size_t>(kKeyBufferLength - 1)));
    GetValidGroupDictName(nullptr, key, true);
    const std::wstring shown(key);
    return shown.size() > static_cast<size_t>(kPrefixLength) ? shown.substr(kPrefixLength) : L"";
}

void GroupManager::HandOverPartLinks(AcDbObjectId from, AcDbObjectId to) {
    if (from == to || to.isNull()) return;
    std::vector<PartLink> kept;
    for (PartLink& link : KeptPartLinks(from, ExtensionDictionaryOf(from)))
        if (RepointLink(link, to)) {
            link.entity = to;
            kept.push_back(std::move(link));
        }
    if (!kept.empty()) StorePartLinks(to, kept);
}

bool GroupManager::IsKMDGroup(AcDbObjectId group) {
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (CvOpen(obj, group, AcDb::kForRead, viaTrans) != Acad::eOk) return false;
    bool kmd = false;
    CvGroup* record = nullptr;
    if (auto* dict = AcDbDictionary::cast(obj);
        dict && GetGroupRecord(dict, record, AcDb::kForRead) == Acad::eOk) {
        const ACHAR* name = record->GetBlockName();
        kmd = name && wcsncmp(name, kKelmondaBlockPrefix, kKelmondaBlockPrefixLength) == 0;
        // The part's record lies on its origin marker: a group whose marker
        // was exploded or erased is no longer a part the plug-in can edit.
        if (kmd) {
            AcDbObjectId origin;
            AcGeMatrix3d placement;
            resbuf* xdata = nullptr;
            double scale = 1.0;
            record->GetOriginData(origin, nullptr, 0, placement, xdata, scale);
            kmd = false;
            for (const resbuf* rb = xdata; rb && !kmd; rb = rb->rbnext)
                kmd = rb->restype == 1001 && rb->resval.rstring &&
                      (wcsncmp(rb->resval.rstring, kKelmondaElemPrefix, wcslen(kKelmondaElemPrefix)) == 0 ||
                       wcsncmp(rb->resval.rstring, kKelmondaJointPrefix, wcslen(kKelmondaJointPrefix)) == 0);
            if (xdata) acutRelRb(xdata);
        }
        record->close();
    }
    CvClose(obj, viaTrans);
    return kmd;
}

// ---------------------------------------------------------------- blocks a part leaves

namespace {

// The block names the records of the group and its descendants hold.
void RecordBlockNames(AcDbObjectId group, std::unordered_set<std::wstring>& names, int depth) {
    if (depth > kMaxNesting) return;
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (CvOpen(obj, group, AcDb::kForRead, viaTrans) != Acad::eOk) return;
    if (auto* dict = AcDbDictionary::cast(obj)) {
        std::vector<AcDbObjectId> entries;
        for (const auto& [folded, entry] : dict->entries()) {
            (void)folded;
            entries.push_back(entry.id);
        }
        for (const AcDbObjectId& id : entries) {
            AcDbObject* entry = nullptr;
            bool entryTrans = false;
            if (CvOpen(entry, id, AcDb::kForRead, entryTrans) != Acad::eOk) continue;
            const bool child = AcDbDictionary::cast(entry) != nullptr;
            if (auto* record = CvGroup::cast(entry)) {
                const ACHAR* name = record->GetBlockName();
                if (name && *name) names.insert(name);
            }
            CvClose(entry, entryTrans);
            if (child) RecordBlockNames(id, names, depth + 1);
        }
    }
    CvClose(obj, viaTrans);
}

// Whether a reference that is not erased, in a block that is not erased,
// inserts the block.
bool InsertedAnywhere(AcDbBlockTableRecord* block) {
    AcDbObjectIdArray refs;
    block->getBlockReferenceIds(refs);
    for (const AcDbObjectId& id : refs) {
        if (id.isErased()) continue;
        AcDbObject* ref = nullptr;
        if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) continue;
        const AcDbObjectId owner = ref->ownerId();
        ref->close();
        if (!owner.isNull() && !owner.isErased()) return true;
    }
    return false;
}

} // namespace

void GroupManager::CollectGroupBlocks(AcDbObjectId group, AcDbObjectIdArray& blocks) {
    std::unordered_set<std::wstring> names;
    RecordBlockNames(group, names, 0);
    AcadDb* adb = TheAcadDb(m_document);
    for (const std::wstring& name : names) {
        AcDbObjectId id;
        if (adb && adb->BlockExists(name.c_str(), id) && !blocks.contains(id)) blocks.append(id);
    }
}

int GroupManager::EraseUnusedBlocks(AcDbObjectIdArray blocks) {
    if (EnsureRootGroup() != Acad::eOk) return 0;
    std::unordered_set<std::wstring> named;
    RecordBlockNames(m_rootGroup, named, 0);
    int erased = 0;
    // A block erased frees the blocks its references insert: they are
    // looked at again after it.
    for (int i = 0; i < blocks.length() && i < 100000; ++i) {
        AcDbBlockTableRecord* block = nullptr;
        if (blocks[i].isErased() || acdbOpenObject(block, blocks[i], AcDb::kForRead) != Acad::eOk) continue;
        std::wstring name;
        // Only the suite's own part blocks: a definition the user keeps
        // unused stays.
        bool keep = block->getName(name) != Acad::eOk ||
                    std::wcsncmp(name.c_str(), kKelmondaBlockPrefix, kKelmondaBlockPrefixLength) != 0 ||
                    named.count(name) > 0 || block->isLayout() || block->isAnonymous() ||
                    block->isFromExternalReference() || InsertedAnywhere(block);
        if (!keep) {
            AcDbBlockTableRecordIterator* it = nullptr;
            if (block->newIterator(it) == Acad::eOk) {
                for (; !it->done(); it->step()) {
                    AcDbEntity* ent = nullptr;
                    if (it->getEntity(ent, AcDb::kForRead) != Acad::eOk) continue;
                    if (auto* ref = AcDbBlockReference::cast(ent)) blocks.append(ref->blockTableRecord());
                    ent->close();
                }
                delete it;
            }
            keep = block->upgradeOpen() != Acad::eOk || block->erase() != Acad::eOk;
            if (!keep) ++erased;
        }
        block->close();
    }
    return erased;
}

// ---------------------------------------------------------------- default attributes

Acad::ErrorStatus GroupManager::DefaultAttributesWalk(AcDbDictionary* dict, AcDbObjectId& out,
                                                      bool leavesOnly, bool recursive, int depth) {
    bool hasChildren = false;
    if (depth < kMaxNesting) {
        std::vector<AcDbObjectId> entries;
        for (const auto& [folded, entry] : dict->entries()) {
            (void)folded;
            entries.push_back(entry.id);
        }
        for (const AcDbObjectId& id : entries) {
            AcDbObject* obj = nullptr;
            bool viaTrans = false;
            if (CvOpen(obj, id, AcDb::kForRead, viaTrans) != Acad::eOk) continue;
            auto* child = AcDbDictionary::cast(obj);
            if (child) {
                hasChildren = true;
                if (recursive) DefaultAttributesWalk(child, out, leavesOnly, recursive, depth + 1);
            }
            CvClose(obj, viaTrans);
            if (child && !recursive) break;
        }
    }
    if ((leavesOnly && hasChildren) || dict->objectId() == m_rootGroup) return Acad::eOk;
    CvGroup* record = nullptr;
    Acad::ErrorStatus es = GetGroupRecord(dict, record, AcDb::kForWrite);
    if (es != Acad::eOk || !record) return es;
    ACHAR* shown = GetGroupName(dict);
    const std::wstring groupName = shown ? shown : L"";
    delete[] shown;
    if (record->HasAttributeDefinitions()) {
        record->close();
        return Acad::eAlreadyPresent;
    }
    const std::vector<CAttDef>* defaults = TheConfigMgr()->GetDefaultGroupAttributes();
    if (!defaults || defaults->empty()) {
        record->close();
        return Acad::eNoDefaultAttributes;
    }
    AcGePoint3d at;
    record->GetOrigin(at);
    AcadDb* adb = TheAcadDb(m_document);
    for (const CAttDef& def : *defaults) {
        const std::wstring value = def.value == L"CV_GROUPNAME" ? groupName : def.value;
        AcDbObjectId id;
        es = adb->CreateAttributeDefinition(at, value.c_str(), def.name.c_str(), def.invisible != 0, id);
        if (es == Acad::eOk) record->AddMember(id);
    }
    record->UpdateOriginAttributes(nullptr);
    record->SetAttributeDefinitionsVisible(false);
    out = record->GetOriginId();
    record->close();
    return es;
}

Acad::ErrorStatus GroupManager::CreateDefaultAttributes(AcDbObjectId group, AcDbObjectId& out, bool force) {
    out.setNull();
    if (group.isNull()) {
        Acad::ErrorStatus es = EnsureRootGroup();
        if (es != Acad::eOk) return es;
        group = m_rootGroup;
    }
    AcDbDictionary* dict = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(dict, group, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    CvAcadDbConfig* config = TheConfigMgr();
    config->LoadDefaultGroupAttributes();
    const bool leavesOnly = force ? false : config->GetGrpCreateAttLeafs() != 0;
    const bool recursive = force ? false : config->GetGrpCreateAttRecursive() != 0;
    es = DefaultAttributesWalk(dict, out, leavesOnly, recursive, 0);
    dict->close();
    return es;
}

Acad::ErrorStatus GroupManager::RemoveAttributesWalk(AcDbDictionary* dict, bool recursive, int depth) {
    if (recursive && depth < kMaxNesting) {
        std::vector<AcDbObjectId> entries;
        for (const auto& [folded, entry] : dict->entries()) {
            (void)folded;
            entries.push_back(entry.id);
        }
        for (const AcDbObjectId& id : entries) {
            AcDbObject* obj = nullptr;
            bool viaTrans = false;
            if (CvOpen(obj, id, AcDb::kForRead, viaTrans) != Acad::eOk) continue;
            if (auto* child = AcDbDictionary::cast(obj)) RemoveAttributesWalk(child, true, depth + 1);
            CvClose(obj, viaTrans);
        }
    }
    CvGroup* record = nullptr;
    Acad::ErrorStatus es = GetGroupRecord(dict, record, AcDb::kForWrite);
    if (es != Acad::eOk || !record) return es;
    record->EraseAttributeDefinitions();
    record->RenewOriginBlockRef();
    record->UpdateOriginAttributes(nullptr);
    record->close();
    return es;
}

Acad::ErrorStatus GroupManager::RemoveAttributes(AcDbObjectId group) {
    if (group.isNull()) {
        Acad::ErrorStatus es = EnsureRootGroup();
        if (es != Acad::eOk) return es;
        group = m_rootGroup;
    }
    AcDbDictionary* dict = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(dict, group, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    es = RemoveAttributesWalk(dict, TheConfigMgr()->GetGrpRemoveAttRecursive() != 0, 0);
    dict->close();
    return es;
}
