// Entity names at the ads level: the entity data list of an entity, the
// last and next entity of the drawing, deleting by name.
#include <vector>

#include "db/AcDbEntity.h"
#include "db/AcDbHandle.h"
#include "ed/RbUtil.h"
#include "ed/SelectionSets.h"
#include "ed/aced.h"

namespace {

resbuf* append(resbuf*& tail, resbuf* rb) {
  tail->rbnext = rb;
  tail = rb;
  return rb;
}

}  // namespace

resbuf* acdbEntGet(const ads_name ent) {
  AcDbObjectId id;
  if (!ent || acdbGetObjectId(id, ent) != Acad::eOk || id.isNull()) return nullptr;
  AcDbEntity* e = nullptr;
  if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) return nullptr;
  resbuf* head = acutNewRb(-1);
  head->resval.rlname[0] = ent[0];
  head->resval.rlname[1] = ent[1];
  resbuf* tail = head;
  resbuf* type = append(tail, acutNewRb(0));
  type->resval.rstring = ed::newRbString(ed::entityTypeName(id));
  ACHAR hbuf[32] = {0};
  id.handle().getIntoAsciiBuffer(hbuf, 32);
  append(tail, acutNewRb(5))->resval.rstring = ed::newRbString(hbuf);
  append(tail, acutNewRb(8))->resval.rstring = ed::newRbString(e->layerName());
  if (e->colorIndex() != 256) append(tail, acutNewRb(62))->resval.rint = static_cast<short>(e->colorIndex());
  e->close();
  return head;
}

int acdbEntLast(ads_name result) {
  if (!result) return RTERROR;
  auto all = ed::currentSpaceEntities();
  if (all.empty()) return RTERROR;
  return acdbGetAdsName(*reinterpret_cast<ads_name*>(result), all.back()) == Acad::eOk ? RTNORM : RTERROR;
}

int acdbEntNext(const ads_name ent, ads_name result) {
  if (!result) return RTERROR;
  auto all = ed::currentSpaceEntities();
  size_t next = 0;
  if (ent && !ads_name_nil(ent)) {
    AcDbObjectId id;
    if (acdbGetObjectId(id, ent) != Acad::eOk) return RTERROR;
    size_t i = 0;
    while (i < all.size() && all[i] != id) ++i;
    if (i == all.size()) return RTERROR;
    next = i + 1;
  }
  if (next >= all.size()) return RTERROR;
  return acdbGetAdsName(*reinterpret_cast<ads_name*>(result), all[next]) == Acad::eOk ? RTNORM : RTERROR;
}

int acdbEntDel(const ads_name ent) {
  AcDbObjectId id;
  if (!ent || acdbGetObjectId(id, ent) != Acad::eOk || id.isNull()) return RTERROR;
  AcDbObject* obj = nullptr;
  bool erased = false;
  if (acdbOpenObject(obj, id, AcDb::kForRead, true) != Acad::eOk) return RTERROR;
  erased = obj->isErased();
  obj->close();
  if (acdbOpenObject(obj, id, AcDb::kForWrite, true) != Acad::eOk) return RTERROR;
  // Deleting a deleted entity brings it back, as on the host.
  Acad::ErrorStatus es = obj->erase(!erased);
  obj->close();
  return es == Acad::eOk ? RTNORM : RTERROR;
}
