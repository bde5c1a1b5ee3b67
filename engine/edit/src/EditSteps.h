// What the editing charts share: the building of a chart's state list, the
// UCS questions of the transforms, copy mode and the repeat memory.
#pragma once

#include <string>

#include "common/ISList.h"
#include "db/AcDb.h"
#include "db/AcDbObjectId.h"
#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

class Action;
class CorvaneVars;
class GetPointBase;
class InputData;
class JigEntity;
class Sampler;

namespace edit {

// The catalogue text n as a prompt (it lives as long as the catalogue).
const wchar_t* Prompt(int n);

// printf into a text that grows as needed (the catalogue texts have no limit).
std::wstring Format(const wchar_t* format, ...);

// The state list of a chart under construction.
class States {
public:
    States() = default;
    States(const States&) = delete;
    States& operator=(const States&) = delete;
    // GetEntities with a plain sampler.
    States& Pick(Action* action, int prompt);
    // GetPoint with the sampler (a plain one when null).
    States& Point(Action* action, int prompt, Sampler* sampler = nullptr);
    // GetJigPoint over a plain jig entity without preview.
    States& Jig(Action* action, int prompt);
    // GetPointDrag with SamplerMoveEntities.
    States& Drag(Action* action, int prompt);
    // GetPointDragRot with the sampler.
    States& DragRot(Action* action, int prompt, Sampler* sampler);
    // GetJigTrimPoint over JigTrim.
    States& Trim(Action* action, int prompt);
    ISList* List() { return &m_list; }

private:
    States& Add(GetPointBase* getter, Action* action);
    ISList m_list;
};

// The UCS normal and X direction of the drawing, and ORTHOMODE.
AcGeVector3d UcsNormal();
AcGeVector3d UcsXDir();
bool OrthoOn();
// `point` projected perpendicularly on the plane through `origin` with `normal`.
AcGePoint3d Project(const AcGePoint3d& point, const AcGePoint3d& origin, const AcGeVector3d& normal);
// `point` ortho-snapped from `base` along `direction` in the UCS plane.
AcGePoint3d OrthoSnap(const AcGePoint3d& base, const AcGePoint3d& point, const AcGeVector3d& direction);
// The angle from `from` to `to` about `normal`, in [0, 2pi); a zero (or not
// finite) direction gives no angle and counts as 0.
double AngleAbout(const AcGeVector3d& from, const AcGeVector3d& to, const AcGeVector3d& normal);
// Whether every element of the matrix is finite.
bool IsFinite(const AcGeMatrix3d& m);

// Running object snaps are off while one lives (OSMODE bit 0x4000): around
// a host command that gets picked points. The saved modes come back after
// with the bit cleared, also when an exception leaves the command.
class SnapsOff {
public:
    SnapsOff();
    ~SnapsOff();
    SnapsOff(const SnapsOff&) = delete;
    SnapsOff& operator=(const SnapsOff&) = delete;

private:
    short m_saved = 0;
};

// A world point in user coordinates, as host commands take points.
AcGePoint3d ToUcs(const AcGePoint3d& world);

// The copy flag of a transform record; 0 for any other record.
int CopyFlagOf(const InputData* input);

// The drawing's settings object, or null.
CorvaneVars* Vars(AcDb::OpenMode mode);
// Copy mode is off while one lives; the old value comes back after.
class CopyModeOff {
public:
    CopyModeOff();
    ~CopyModeOff();
    CopyModeOff(const CopyModeOff&) = delete;
    CopyModeOff& operator=(const CopyModeOff&) = delete;

private:
    Adesk::Int16 m_saved = 1;
    bool m_read = false;
};
// Whether copy mode is on.
bool CopyModeOn();
// The repeat memory: matrix, copy flag and signed count (change code 0).
void StoreRepeat(const AcGeMatrix3d& m, int copy, int count);

} // namespace edit
