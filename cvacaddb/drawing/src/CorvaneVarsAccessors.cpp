// The typed getters and setters of the settings object. A getter takes its
// value and then, with `close` set, closes the current document's settings
// object; a setter stores, leaves its change code and closes the same way.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <cwchar>

#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvFormat.h"
#include "cvacaddb/SessionModes.h"
#include "db/AcDbDatabase.h"
#include "db/AcRxClass.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"

namespace {

// A text handed out by a closing getter of an object that is in no drawing:
// the close deletes the object, so the caller gets this copy instead.
std::wstring g_detachedText;

// A text constant lives as long as the program, so GetCandPName can return this pointer even after
// the settings object has been closed and deleted.
constexpr const ACHAR* kDefaultCandPName = L"c:/temp/CandP.dwg";

// What gets closed is the current document's open settings object. If that is the object whose
// method is running and it is in no drawing, the close deletes it, so callers finish with their
// members before this call.
void Done(bool close) {
    if (close) CloseTheCorvaneVars(nullptr);
}

// The test for a finite number is needed beside the comparison, because infinity is greater than 0
// and would pass. NaN, zero and negative values are refused too.
bool UsableFactor(double v) {
    return std::isfinite(v) && v > 0.0;
}

} // namespace

void CorvaneVars::ResetForTests() {
    // Taking the class out of the dictionary and clearing the pointer lets RegisterClass create it
    // afresh. The filter switches belong to the process and not to a settings object, so they have
    // to be put back separately.
    deleteAcRxClass(acrxFindAcRxClass(L"CorvaneVars"));
    gpDesc = nullptr;
    TheSessionModes().filter = FilterModes();
}

// The value is copied into a local before the close, because the member may no longer exist
// afterwards. This is also why these getters return by value and not by reference.
#define CV_GETTER(Type, Name, member)                                                                        \
    Type CorvaneVars::Get##Name(bool close) {                                                                \
        assertReadEnabled();                                                                                 \
        Type value = member;                                                                                 \
        Done(close);                                                                                         \
        return value;                                                                                        \
    }
// The change code is left before the close for the same reason: it is stored through the object.
// The macro checks no ranges, so settings that need a check have a setter written by hand further
// down.
#define CV_SETTER(Type, Name, member, code)                                                                  \
    void CorvaneVars::Set##Name(Type value, bool close) {                                                    \
        assertWriteEnabled();                                                                                \
        member = value;                                                                                      \
        Changed(code);                                                                                       \
        Done(close);                                                                                         \
    }
#define CV_ACCESSORS(Type, Name, member, code)                                                               \
    CV_GETTER(Type, Name, member)                                                                            \
    CV_SETTER(Type, Name, member, code)

// Settings with CV_GETTER alone have their setter written out below, and CoordScale has its getter
// there. Some settings share a code, for instance DimAngle, DimBow and DimType all leave 6, so a
// code may stand for a group and not for one setting. A new entry here also needs its declarations
// in the class.
CV_ACCESSORS(AcDbObjectId, ActGroupDictId, m_actGroupDictId, 0)
CV_ACCESSORS(bool, AutoDimBothAxis, m_autoDimBothAxis, 36)
CV_ACCESSORS(Adesk::Int16, AutoDimMode, m_autoDimMode, 36)
CV_ACCESSORS(bool, AutoDimRotateText, m_autoDimRotateText, 36)
CV_ACCESSORS(bool, AutoDimShortLines, m_autoDimShortLines, 36)
CV_ACCESSORS(bool, AutoDimSymHalf, m_autoDimSymHalf, 36)
CV_ACCESSORS(bool, AutoDimSymInside, m_autoDimSymInside, 36)
CV_ACCESSORS(Adesk::Int16, AutoParallelDimMode, m_autoParallelDimMode, 36)
CV_ACCESSORS(Adesk::Int16, AutoSymDimMode, m_autoSymDimMode, 36)
CV_ACCESSORS(Adesk::Int16, AutoUCSOrig, m_autoUCSOrig, 26)
CV_GETTER(AcGeVector3d, AxometricView, m_axometricView)
CV_ACCESSORS(double, BreakWidth, m_breakWidth, 0)
CV_ACCESSORS(Adesk::Int32, CoordIncr, m_coordIncr, 0)
CV_ACCESSORS(Adesk::Int32, CoordNr, m_coordNr, 0)
CV_SETTER(double, CoordScale, m_coordScale, 0)
CV_ACCESSORS(Adesk::Int16, CopyMode, m_copyMode, 25)
CV_ACCESSORS(Adesk::Int16, CreateAxisMode, m_createAxisMode, 1)
CV_ACCESSORS(Adesk::Int16, CreateMarkerMode, m_createMarkerMode, 2)
CV_GETTER(Adesk::Int16, DINFormat, m_dinFormat)
CV_ACCESSORS(double, DimAngle, m_dimAngle, 6)
CV_ACCESSORS(CorvaneVars::DimArrowAngle, DimArrowAngle, m_dimArrowAngle, 0)
CV_ACCESSORS(CorvaneVars::DimArrowStyle, DimArrowStyle, m_dimArrowStyle, 0)
CV_ACCESSORS(CorvaneVars::DimArrowType, DimArrowType, m_dimArrowType, 0)
CV_ACCESSORS(Adesk::Int16, DimBow, m_dimBow, 6)
CV_GETTER(Adesk::Int16, DimConstExtLines, m_dimConstExtLines)
CV_ACCESSORS(Adesk::Int16, DimFreeText, m_dimFreeText, 5)
CV_ACCESSORS(AcDbObjectId, DimLayer, m_dimLayer, 0)
CV_ACCESSORS(Adesk::Int16, DimTextLeader, m_dimTextLeader, 4)
CV_ACCESSORS(Adesk::Int16, DimToleranced, m_dimToleranced, 3)
CV_ACCESSORS(CorvaneVars::DimType, DimType, m_dimType, 6)
CV_ACCESSORS(Adesk::Int16, DivideMode, m_divideMode, 7)
CV_ACCESSORS(Adesk::Int32, DivideNumParts, m_divideNumParts, 0)
CV_ACCESSORS(Adesk::Int16, EditAttributeMode, m_editAttributeMode, 24)
CV_ACCESSORS(Adesk::Int16, FilterFlag, m_filterFlag, 8)
CV_ACCESSORS(Adesk::Int16, GroupColor, m_groupColor, 9)
CV_ACCESSORS(Adesk::Int16, GroupConvertMode, m_groupConvertMode, 31)
CV_ACCESSORS(Adesk::Int16, GroupMode, m_groupMode, 10)
CV_ACCESSORS(Adesk::Int16, GroupRedraw, m_groupRedraw, 12)
CV_ACCESSORS(Adesk::Int16, GroupSelectAll, m_groupSelectAll, 11)
CV_ACCESSORS(AcDbObjectId, HatchLayer, m_hatchLayer, 0)
CV_ACCESSORS(Adesk::Int16, KMD2GroupMode, m_kmd2GroupMode, 35)
CV_ACCESSORS(Adesk::Int16, MassPropMode, m_massPropMode, 28)
CV_GETTER(bool, MassPropStatus, m_massPropStatus != 0)
CV_ACCESSORS(bool, MTextAllowTabs, m_mtextAllowTabs, 39)
CV_ACCESSORS(bool, MTextUseNewUI, m_mtextUseNewUI, 38)
CV_ACCESSORS(Adesk::Int16, PolygonType, m_polygonType, 13)
CV_ACCESSORS(Adesk::Int32, PosIncr, m_posIncr, 0)
CV_ACCESSORS(Adesk::Int32, PosNr, m_posNr, 0)
CV_ACCESSORS(Adesk::Int16, PropMode, m_propMode, 14)
CV_ACCESSORS(Adesk::Int16, RepeatCopy, m_repeatCopy, 0)
CV_GETTER(AcGeMatrix3d, RepeatMatrix, m_repeatMatrix)
CV_ACCESSORS(Adesk::Int32, RepeatNum, m_repeatNum, 0)
CV_ACCESSORS(Adesk::Int16, ReplaceBlock, m_replaceBlock, 23)
CV_GETTER(int, RotateHatch, m_rotateHatch ? 1 : 0)
CV_SETTER(bool, RotateHatch, m_rotateHatch, 37)
CV_ACCESSORS(Adesk::Int16, SaveAsReleaseId, m_saveAsReleaseId, 32)
CV_ACCESSORS(bool, SaveCvData, m_saveCvData, 30)
CV_GETTER(double, Scale, m_scale)
CV_ACCESSORS(Adesk::Int16, ScaleText, m_scaleText, 16)
CV_ACCESSORS(Adesk::Int16, SelectMode, m_selectMode, 22)
CV_GETTER(double, SFK, m_sfk)
CV_ACCESSORS(Adesk::Int16, SymbolLayerMode, m_symbolLayerMode, 17)
CV_ACCESSORS(AcDbObjectId, TextLayer, m_textLayer, 0)
CV_ACCESSORS(double, TextOblique, m_textOblique, 0)
CV_ACCESSORS(double, TextRotation, m_textRotation, 0)
CV_GETTER(Adesk::Int16, TextSizeAuto, m_textSizeAuto)
CV_ACCESSORS(double, TextWidth, m_textWidth, 0)
CV_ACCESSORS(Adesk::Int16, TrimMode, m_trimMode, 21)

void CorvaneVars::SetAxometricView(const AcGeVector3d& v, bool close) {
    assertWriteEnabled();
    m_axometricView = v;
    Changed(27);
    Done(close);
}

void CorvaneVars::SetRepeatMatrix(const AcGeMatrix3d& m, bool close) {
    assertWriteEnabled();
    m_repeatMatrix = m;
    Changed(0);
    Done(close);
}

// Sets matrix, copy flag and number in one access. With three separate closing setters, the object
// would be closed after the first and would have to be fetched again for each of the others.
void CorvaneVars::SetRepeatTransform(const AcGeMatrix3d& m, Adesk::Int16 repeatCopy, Adesk::Int32 repeatNum,
                                     bool close) {
    assertWriteEnabled();
    m_repeatMatrix = m;
    m_repeatCopy = repeatCopy;
    m_repeatNum = repeatNum;
    Changed(0);
    Done(close);
}

void CorvaneVars::SetDimConstExtLines(Adesk::Int16 v, bool close) {
    assertWriteEnabled();
    m_dimConstExtLines = v; // no panel shows it: the change code stays
    Done(close);
}

void CorvaneVars::SetMassPropStatus(bool v, bool close) {
    assertWriteEnabled();
    // Stored as 1 or 0; the getter generated above turns the number back into a bool by comparing
    // it with 0.
    m_massPropStatus = v ? 1 : 0;
    Changed(29);
    Done(close);
}

double CorvaneVars::GetCoordScale(bool close) {
    assertReadEnabled();
    // A coordinate scale of 0 means that coordinates follow the drawing scale. With a drawing
    // scale of 50, a stored 0 gives 50 and a stored 2 gives 2.
    double value = m_coordScale != 0.0 ? m_coordScale : m_scale;
    Done(close);
    return value;
}

Adesk::Int32 CorvaneVars::GetNextCoordNr(bool close) {
    assertReadEnabled();
    // The caller gets the number as it stood before the increment is added: with number 10 and
    // increment 5 this call returns 10 and leaves 15.
    Adesk::Int32 value = m_coordNr;
    m_coordNr += m_coordIncr;
    Done(close);
    return value;
}

Adesk::Int32 CorvaneVars::GetNextPosNr(bool close) {
    assertReadEnabled();
    // Same scheme as GetNextCoordNr, with the position counter and its own increment.
    Adesk::Int32 value = m_posNr;
    m_posNr += m_posIncr;
    Done(close);
    return value;
}

// --- texts ---------------------------------------------------------------------------

namespace {

// What a text getter hands out: the object's own copy, or a copy that
// survives the close of an object that is in no drawing.
const ACHAR* HandOut(const CorvaneVars* vars, const std::wstring& text, bool close) {
    // The text may lie inside the object that the close is about to delete, so it is copied first.
    // All text getters share this one buffer, and the next call that takes this path overwrites
    // it: a caller who needs the text longer must copy it.
    if (close && !vars->isPersistent()) {
        g_detachedText = text;
        Done(close);
        return g_detachedText.c_str();
    }
    Done(close);
    // Here the pointer leads into the object's own string, so setting that text again can make it
    // invalid.
    return text.c_str();
}

} // namespace

const ACHAR* CorvaneVars::GetCandPName(bool close) {
    assertReadEnabled();
    // An empty name is replaced by the default in the object itself when it is open for reading
    // and can be upgraded, so reading this setting can change the drawing.
    if (m_candPName.empty() && !isWriteEnabled() && upgradeOpen() == Acad::eOk) {
        assertWriteEnabled();
        m_candPName = kDefaultCandPName;
        Changed(0);
    }
    // Still empty if the object was already open for writing or the upgrade failed. The constant
    // needs no copy, so the close may come first.
    if (m_candPName.empty()) {
        Done(close);
        return kDefaultCandPName;
    }
    return HandOut(this, m_candPName, close);
}

const ACHAR* CorvaneVars::GetDimPrefix(bool close) {
    assertReadEnabled();
    return HandOut(this, m_dimPrefix, close);
}

const ACHAR* CorvaneVars::GetDimSuffix(bool close) {
    assertReadEnabled();
    return HandOut(this, m_dimSuffix, close);
}

const ACHAR* CorvaneVars::GetDimunitSuffix(bool close) {
    assertReadEnabled();
    return HandOut(this, m_dimunitSuffix, close);
}

const ACHAR* CorvaneVars::GetTextJustification(bool close) {
    assertReadEnabled();
    // This setting is a character array, so HandOut would receive a temporary string. The
    // condition is the same as the one inside HandOut, which guarantees that its copying branch is
    // taken; in the other branch the returned pointer would lead into the temporary, which dies
    // with this statement.
    if (close && !isPersistent()) return HandOut(this, std::wstring(m_textJustification), close);
    Done(close);
    return m_textJustification;
}

// The text setters are called by other modules; a null text counts as empty.
void CorvaneVars::SetCandPName(const ACHAR* text, bool close) {
    assertWriteEnabled();
    // The null check is needed because a wide string must not be assigned from a null pointer. The
    // other text setters below do the same.
    m_candPName = text ? text : L"";
    Changed(0);
    Done(close);
}

void CorvaneVars::SetDimPrefix(const ACHAR* text, bool close) {
    assertWriteEnabled();
    m_dimPrefix = text ? text : L"";
    Changed(0);
    Done(close);
}

void CorvaneVars::SetDimSuffix(const ACHAR* text, bool close) {
    assertWriteEnabled();
    m_dimSuffix = text ? text : L"";
    Changed(0);
    Done(close);
}

void CorvaneVars::SetDimunitSuffix(const ACHAR* text, bool close) {
    assertWriteEnabled();
    m_dimunitSuffix = text ? text : L"";
    Changed(0);
    Done(close);
}

void CorvaneVars::SetTextJustification(const ACHAR* text, bool close) {
    assertWriteEnabled();
    const std::size_t n = text ? std::wcslen(text) : 0;
    // A text of more than three characters is refused as a whole and the old one stays, although
    // the change code is still left. Clearing the array first supplies the terminating zero, since
    // the copy moves just the n characters.
    if (n <= 3) {
        std::fill(std::begin(m_textJustification), std::end(m_textJustification), L'\0');
        if (text) std::wmemcpy(m_textJustification, text, n);
    }
    Changed(19);
    Done(close);
}

int CorvaneVars::GetMTextJustification(bool close) {
    assertReadEnabled();
    // The order of the codes is the result: the position in the table plus 1 is the attachment
    // number of a multiline text, row by row from top left to bottom right. Reordering the table
    // would change the alignment of texts.
    static const ACHAR* const kCodes[9] = {L"_tl", L"_tc", L"_tr", L"_ml", L"_mc",
                                           L"_mr", L"_bl", L"_bc", L"_br"};
    // Top left is the answer for an empty or unknown code. The comparison respects case, so _mc
    // gives 5 but _MC gives 1.
    int attachment = 1;
    for (int i = 0; i < 9; ++i)
        if (std::wcscmp(m_textJustification, kCodes[i]) == 0) attachment = i + 1;
    Done(close);
    return attachment;
}

// --- scale, sheet and the status line ------------------------------------------------------

void CorvaneVars::GetScaleString(ACHAR* buf, std::size_t bufLen, bool close) {
    assertReadEnabled();
    if (buf && bufLen > 0) {
        // The long form is tried first and the short form only if the first copy does not succeed.
        // If neither does, the buffer is left as an empty text, so the caller never reads a
        // cut-off ratio.
        if (!CvCopyText(buf, bufLen, ScaleRatioText()) && !CvCopyText(buf, bufLen, ScaleRatioText(true)))
            buf[0] = L'\0';
    }
    Done(close);
}

void CorvaneVars::GetDINText(ACHAR* buf, std::size_t bufLen, bool close) {
    assertReadEnabled();
    // Without a usable buffer there is nothing to write, and the access ends only if the caller
    // asked for it.
    if (!buf || bufLen == 0) {
        Done(close);
        return;
    }
    std::wstring text;
    std::wstring shortText;
    // The codes 0 to 6 name a sheet, so 3 gives DIN A3. For any other code the size of the drawing
    // limits is shown, width first: limits from 10,10 to 510,310 give 500.0 x 300.0.
    if (m_dinFormat >= 0 && m_dinFormat <= 6) {
        text = L"DIN A" + CvFormatInt(m_dinFormat);
    } else if (AcDbDatabase* db = DrawingDb()) {
        const double w = db->limmax().x - db->limmin().x;
        const double h = db->limmax().y - db->limmin().y;
        text = CvFormatFixed(w, 1) + L" x " + CvFormatFixed(h, 1);
        shortText = CvFormatShort(w) + L" x " + CvFormatShort(h);
    }
    // The short text exists just for the size form. If no copy succeeds, the buffer ends up empty.
    if (!CvCopyText(buf, bufLen, text) && !CvCopyText(buf, bufLen, shortText)) buf[0] = L'\0';
    // The sheet text always ends the access.
    CloseTheCorvaneVars(nullptr);
}

void CorvaneVars::SetScale(double v, bool close) {
    (void)close; // the status line refresh closes in any case
    assertWriteEnabled();
    // Everything that draws divides by the scale: keep the old one rather
    // than a value it cannot use.
    if (UsableFactor(v)) {
        m_scale = v;
        Changed(15);
    }
    // The refresh also runs after a refused value, so the status line shows the scale that is
    // really in force and the object is closed in either case.
    DisplayScaleAndFormat(true);
}

void CorvaneVars::SetSFK(double v, bool close) {
    (void)close;
    assertWriteEnabled();
    // The same rule as for the scale: an unusable factor leaves the old one and sets no change
    // code.
    if (UsableFactor(v)) {
        m_sfk = v;
        Changed(18);
    }
    DisplayScaleAndFormat(true);
}

void CorvaneVars::SetDINFormat(Adesk::Int16 code, bool close) {
    // Negative codes are ignored before write access is demanded, so such a call also works on an
    // object that is open for reading.
    if (code < 0) {
        Done(close);
        return;
    }
    assertWriteEnabled();
    m_dinFormat = code;
    // Codes above 6 are stored but touch neither limits nor view, since the table has no size for
    // them; this bound also protects the table index.
    if (code <= 6) {
        static const double kSheets[7][2] = {{1189, 841}, {841, 594}, {594, 420}, {420, 297},
                                             {297, 210},  {210, 148}, {148, 105}};
        if (AcDbDatabase* db = DrawingDb()) {
            // The lower corner must be 0,0, because UpdateDINFormat recognises a sheet only from
            // there. Code 3 sets limits of 420 by 297, which that method reads back as 3.
            db->setLimmin(AcGePoint2d(0, 0));
            db->setLimmax(AcGePoint2d(kSheets[code][0], kSheets[code][1]));
        }
        // The sheet lies in the world; ZOOM takes its corners in the user system.
        const ads_point wlo = {0, 0, 0};
        const ads_point whi = {kSheets[code][0], kSheets[code][1], 0};
        ads_point lo, hi;
        acdbWcs2Ucs(wlo, lo, false);
        acdbWcs2Ucs(whi, hi, false);
        // The window's corners were converted just before, as a user system that is shifted or
        // turned would otherwise make the zoom miss the sheet.
        acedCommandS(RTSTR, L"_zoom", RTSTR, L"_w", RT3DPOINT, lo, RT3DPOINT, hi, RTNONE);
        Changed(0);
    }
    DisplayScaleAndFormat(true);
}

void CorvaneVars::SetTextSizeAuto(Adesk::Int16 v, bool close) {
    assertWriteEnabled();
    m_textSizeAuto = v;
    Changed(20);
    // The database is fetched before the close, because DrawingDb reads the object and the close
    // may delete it. Afterwards only the parameter and this local pointer are used.
    AcDbDatabase* db = DrawingDb();
    Done(close);
    // Writing the current colour back makes the host report a colour change,
    // which the text size follows.
    if (v != 0 && db) db->setCecolor(db->cecolor());
}

// The two flags are the coordinate input point filter's switches, for the
// whole process; the settings object only passes them through.
Adesk::Int16 CorvaneVars::GetShowCvCoordinates(bool close) {
    assertReadEnabled();
    Done(close);
    // Reading after the close is possible because the switch lives in the session record and not
    // in the object.
    return TheSessionModes().filter.showCoordinates ? 1 : 0;
}

void CorvaneVars::SetShowCvCoordinates(Adesk::Int16 v, bool close) {
    assertWriteEnabled();
    // The value applies to every open drawing and is not filed with this one, yet the setter still
    // demands write access, because the change code is left in the object.
    TheSessionModes().filter.showCoordinates = v != 0;
    Changed(33);
    Done(close);
}

Adesk::Int16 CorvaneVars::GetShowGroupNames(bool close) {
    assertReadEnabled();
    Done(close);
    return TheSessionModes().filter.showGroupNames ? 1 : 0;
}

void CorvaneVars::SetShowGroupNames(Adesk::Int16 v, bool close) {
    assertWriteEnabled();
    // Any number other than 0 switches the names on, and the getter reports that as 1, so a stored
    // 5 comes back as 1.
    TheSessionModes().filter.showGroupNames = v != 0;
    Changed(34);
    Done(close);
}
