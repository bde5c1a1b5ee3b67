// The four passes over the current document's reactor queues. A pass takes
// the ids in queue order; the chain passes take the members they align out
// of the queue, so that each chain is handled once per pass.
#include "cvacaddb/DimReactorPasses.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/DimReactorInternal.h"
#include "cvacaddb/DimensionReactors.h"
#include "cvacaddb/DocumentData.h"
#include "db/AcDbDimension.h"
#include "db/AcDbEntity.h"

namespace {

// Ids the running pass has taken out of its queue.
using Taken = std::unordered_set<AcDbObjectId>;

// The common frame: nothing at all for an empty queue; otherwise the
// reactors are off while the ids are processed and on afterwards.
template <class Process> void RunPass(AcDbObjectIdArray& (DocumentData::*queueOf)(), Process process) {
    DocumentData* data = CvDocumentDataOrAbort(nullptr);
    AcDbObjectIdArray& queue = (data->*queueOf)();
    if (queue.isEmpty()) return;
    data->SetDimReactorsOn(false);
    Taken taken;
    while (!queue.isEmpty()) {
        AcDbObjectIdArray work;
        std::swap(work, queue);
        for (const AcDbObjectId& id : work) {
            if (!taken.insert(id).second) continue;
            process(id, taken);
        }
    }
    data->SetDimReactorsOn(true);
}

// The members of a chain list in order, without null, dead and repeated
// ids (the first occurrence stays).
AcDbObjectIdArray CleanChain(const AcDbObjectIdArray& ids) {
    AcDbObjectIdArray clean(0, 8);
    std::unordered_set<AcDbObjectId> seen;
    for (const AcDbObjectId& id : ids)
        if (!id.isNull() && id.isValid() && seen.insert(id).second) clean.append(id);
    return clean;
}

// A dimension follows its linked geometry, and a chain member its chain, also
// on a locked layer: following is no edit by the user, and one left at its
// old value would stay wrong for good.
class DimOpenToFollow {
public:
    explicit DimOpenToFollow(AcDbObjectId id) : m_open(id) {}
    AcDbDimension* get() const { return AcDbDimension::cast(m_open.get()); }

private:
    EntityOpenedPastLock m_open;
};

void FollowCurve(AcDbObjectId id) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return;
    if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent)) {
        // The links are read and their reactors closed first, so that a
        // dimension may re-point the reactor of the curve it follows.
        struct Link {
            AcDbObjectId dimension;
            int kind, index;
        };
        std::vector<Link> links;
        AcDbVoidPtrArray reactors;
        proto->GetDimReactorObjects(ent, reactors);
        for (void* p : reactors) {
            auto* reactor = static_cast<AcDbObject*>(p);
            if (EntDimReactor* edr = EntDimReactor::cast(reactor))
                links.push_back({edr->GetDimensionId(), edr->GetKind(), edr->GetIndex()});
            reactor->close();
        }
        for (const Link& link : links) {
            DimOpenToFollow open(link.dimension);
            AcDbDimension* dim = open.get();
            if (!dim) continue;
            if (CorvaneEntityProtocols* dimProto = CvEntityProtocolsOf(dim))
                dimProto->UpdateDimFromEntity(dim, ent, link.kind, link.index);
        }
    }
    ent->close();
}

void FollowLinkedEntities(AcDbObjectId id) {
    DimOpenToFollow open(id);
    AcDbDimension* dim = open.get();
    if (!dim) return;
    if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(dim)) {
        const AcGePoint3d text = dim->textPosition();
        AcGePoint3d point = text;
        proto->UpdateDimFromLinkedEntities(dim, point, nullptr, nullptr);
        // A kind that fits its text to its geometry (a radius moved on its
        // own past the end of its arc turns its text back onto the ray through
        // its chord point) gives the fitted point back: the text goes there
        // now, as it does when the arc moves, so that the drawing opens as it
        // was left.
        if (!point.isEqualTo(text)) dim->setTextPosition(point);
    }
}

void AlignContinuedChain(AcDbObjectId id, Taken& taken) {
    DimOpenToFollow open(id);
    AcDbDimension* changed = open.get();
    if (!changed) return;
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(changed);
    AcDbObject* opened = proto ? proto->OpenChainReactor(changed, 0) : nullptr;
    if (ContDimReactor* chain = ContDimReactor::cast(opened)) {
        const AcDbObjectIdArray members = CleanChain(chain->GetIds());
        if (members.length() != chain->GetIds().length()) chain->SetIds(members);
        for (const AcDbObjectId& memberId : members) {
            taken.insert(memberId);
            // The changed dimension is open already and is skipped here.
            DimOpenToFollow memberOpen(memberId);
            AcDbDimension* member = memberOpen.get();
            if (!member) continue;
            if (CorvaneEntityProtocols* memberProto = CvEntityProtocolsOf(member))
                memberProto->AlignContinuedDim(member, changed);
        }
    }
    if (opened) opened->close();
}

void AlignNCChain(AcDbObjectId id, Taken& taken) {
    DimOpenToFollow open(id);
    AcDbDimension* changed = open.get();
    if (!changed) return;
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(changed);
    AcDbObject* opened = proto ? proto->OpenChainReactor(changed, 1) : nullptr;
    bool isFirst = false;
    if (NCDimReactor* chain = NCDimReactor::cast(opened)) {
        const AcDbObjectIdArray first = CleanChain(chain->GetFirstIds());
        const AcDbObjectIdArray second = CleanChain(chain->GetSecondIds());
        if (first.length() != chain->GetFirstIds().length()) chain->SetFirstIds(first);
        if (second.length() != chain->GetSecondIds().length()) chain->SetSecondIds(second);
        AcDbObjectIdArray members = first;
        members.append(second);
        isFirst = !members.isEmpty() && members[0] == id;
        for (int i = 0; i < members.length(); ++i) {
            taken.insert(members[i]);
            DimOpenToFollow memberOpen(members[i]);
            AcDbDimension* member = memberOpen.get();
            if (!member) continue;
            if (CorvaneEntityProtocols* memberProto = CvEntityProtocolsOf(member)) {
                memberProto->AlignNCDim(member, changed);
                memberProto->ApplyRunningDimStyle(member, i == 0);
            }
        }
    }
    if (opened) opened->close();
    if (proto) proto->ApplyRunningDimStyle(changed, isFirst);
}

} // namespace

bool AreDimReactorsOn() {
    return CvDocumentDataOrAbort(nullptr)->GetDimReactorsOn();
}

void TurnDimReactorsOn(bool on) {
    CvDocumentDataOrAbort(nullptr)->SetDimReactorsOn(on);
}

void AppendNCDimReactorId(AcDbObjectId id) {
    CvDocumentDataOrAbort(nullptr)->QueueNCDimReactor(id);
}

void ExecuteEntDimReactors() {
    RunPass(&DocumentData::GetEntDimReactorQueue, [](AcDbObjectId id, Taken&) { FollowCurve(id); });
}

void ExecuteDimEntReactors() {
    RunPass(&DocumentData::GetDimEntReactorQueue, [](AcDbObjectId id, Taken&) { FollowLinkedEntities(id); });
}

void ExecuteContDimReactors() {
    RunPass(&DocumentData::GetContDimReactorQueue, AlignContinuedChain);
}

void ExecuteNCDimReactors() {
    RunPass(&DocumentData::GetNCDimReactorQueue, AlignNCChain);
}
