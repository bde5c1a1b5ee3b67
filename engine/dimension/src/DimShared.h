// What the dimension actions share inside the family: the protocols of an
// entity, the alert, the common end of a finishing action and the state
// lists of the charts.
#pragma once

#include <string>

#include "common/ISList.h"
#include "db/AcDbEntity.h"
#include "db/AcDbObjectId.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGePoint3d.h"

class Action;
class AcDbDimension;
class CorvaneEntityProtocols;
class GetPointBase;
class InputData;
class JigEntity;

namespace dimension {

CorvaneEntityProtocols* Protocols(AcDbEntity* ent);
// Alerts catalogue text n.
void Alert(int number);
// The text mode and the registration as created.
void FinishDimension(AcDbDimension* dim);
// The DimEntReactor of the two links, none when both are null.
void AttachLinks(AcDbDimension* dim, AcDbObjectId first, AcDbObjectId second);
// Opens a picked entity for write to hang a dimension's link on it, also on
// a locked layer: the link is bookkeeping, no edit of the entity's geometry,
// and the dimension is to follow the entity once its layer is unlocked.
// Null (and not eOk) when it does not open as a `T`.
Acad::ErrorStatus OpenToLink(AcDbEntity*& entity, AcDbObjectId id);
template <class T> Acad::ErrorStatus OpenToLink(T*& object, AcDbObjectId id) {
    object = nullptr;
    AcDbEntity* entity = nullptr;
    const Acad::ErrorStatus es = OpenToLink(entity, id);
    if (es != Acad::eOk) return es;
    object = T::cast(entity);
    if (object) return Acad::eOk;
    entity->close();
    return Acad::eNotThatKindOfClass;
}
// Whether two points are one within the point tolerance.
bool Coincide(const AcGePoint3d& a, const AcGePoint3d& b);
// The drawing scale of the current document (1 without one).
double DrawingScale();
// What a new dimension outside the database gets after its geometry: the
// current dimension style, the database defaults, linetype "CONTINUOUS",
// the drawing scale, the text mode and the current dimension settings.
void SettleNewDimension(AcDbDimension* dim);
// The DimConstExtLines setting of the current document.
bool ConstExtLines();

// The state list of a chart: each state a getter with a catalogue prompt
// and its action.
class States {
public:
    States() = default;
    States(const States&) = delete;
    States& operator=(const States&) = delete;
    // GetJigDimPoint over the jig (a plain JigEntity when null).
    States& DimPoint(Action* action, JigEntity* jig, int prompt);
    // GetJigPoint over the jig, TM flag 0.
    States& Jig(Action* action, JigEntity* jig, int prompt);
    // GetEntities with a plain sampler.
    States& Pick(Action* action, int prompt);
    ISList* List() { return &m_list; }

private:
    States& Add(GetPointBase* getter, Action* action);
    ISList m_list;
};

} // namespace dimension

namespace dimension {
// The measure alert: catalogue text 177, two blanks and the value with the
// given decimal places (kept within 0 to 8).
std::wstring MeasureMessage(double value, int decimals);
} // namespace dimension
