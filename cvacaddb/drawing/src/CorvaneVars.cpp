// The settings object itself: registration, filing, its life cycle in the
// document's record and the status-line text.
#include "cvacaddb/CorvaneVars.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvFormat.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvErrorLog.h"
#include "cvacaddb/CvMessages.h"
#include "cvacaddb/DocumentData.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"

// This text is both the key of the settings object in a drawing's named objects dictionary and a
// name handed over when the class is registered. Changing it would leave the settings already
// stored in drawings unfound, and new defaults would be made beside them.
const ACHAR* const CorvaneVars::kDictKey = L"CV_VARS";

// --- run-time class --------------------------------------------------------

AcRxClass* CorvaneVars::gpDesc = nullptr;
// Null until RegisterClass has run; isA gives the same pointer, so an object and its class agree
// about the descriptor.
AcRxClass* CorvaneVars::desc() {
    return gpDesc;
}
AcRxClass* CorvaneVars::isA() const {
    return gpDesc;
}
void CorvaneVars::rxInit() {
    RegisterClass();
}

namespace {
// The host calls this factory when it meets a stored settings object while reading a drawing. No
// document is known at that moment, so the object starts without one and DrawingDb has to find its
// drawing by other means.
AcRxObject* makeCorvaneVars() {
    return new CorvaneVars();
}
} // namespace

// Calling this again is harmless: a class found under the name that is already ours ends the call.
// A class of that name which we did not create stops the host, because objects of two different
// layouts would otherwise share one name.
void CorvaneVars::RegisterClass() {
    AcRxClass* known = acrxFindAcRxClass(L"CorvaneVars");
    if (known) {
        if (known == gpDesc) return;
        acrx_abort(L"Class mismatch");
    }
    gpDesc = newAcRxClass(L"CorvaneVars", L"AcDbObject", 19, 6, 0, makeCorvaneVars, kDictKey, L"CORVANEQ9Z4");
}

// --- object -------------------------------------------------------------------

CorvaneVars::CorvaneVars() = default;
CorvaneVars::~CorvaneVars() = default;

void CorvaneVars::Init(AcApDocument* doc) {
    m_doc = doc;
    CloseTheCorvaneVars(nullptr);
}

// Zero, negative, infinite and NaN scales all count as 1. The reader mends only numbers that are
// not finite, so a stored 0 or -2 still reaches this point, and ScaleRatioText could not divide by
// the 0.
double CorvaneVars::UsableScale() const {
    return std::isfinite(m_scale) && m_scale > 0.0 ? m_scale : 1.0;
}

std::wstring CorvaneVars::ScaleRatioText(bool shortForm) const {
    const double scale = UsableScale();
    const bool enlarging = scale < 1.0;
    // Scales below 1 are turned round so that the larger number is the one shown: 0.5 becomes 2
    // and reads 2:1, while 50 stays and reads 1:50. Whole numbers get no decimals in the long
    // form, others get two, so 2.5 reads 1:2.50.
    const double n = enlarging ? 1.0 / scale : scale;
    const std::wstring num = shortForm ? CvFormatShort(n) : CvFormatFixed(n, n == std::trunc(n) ? 0 : 2);
    return enlarging ? num + L":1" : L"1:" + num;
}

AcDbDatabase* CorvaneVars::DrawingDb() const {
    // An object read from a file knows its drawing but not its document.
    if (AcDbDatabase* db = database()) return db;
    // An object that is in no drawing has no database of its own. It uses the document it was
    // given, or else the current one, and the result is null when there is neither, so callers
    // test it.
    AcApDocument* doc = m_doc ? m_doc : acDocManager->curDocument();
    return doc ? doc->database() : nullptr;
}

// --- filing ---------------------------------------------------------------------

Acad::ErrorStatus CorvaneVars::dwgOutFields(AcDbDwgFiler* filer) const {
    // Settings are not part of undo: U and REDO leave them as they are.
    if (filer->filerType() == AcDb::kUndoFiler) return Acad::eOk;
    // The base class files its part first, and dwgInFields reads it first. The fields that follow
    // carry no names or tags, so both methods must keep exactly the same order and types.
    Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer);
    if (es != Acad::eOk) return es;

    // A release id of 1 selects the short record, version 2, which ends after the scale and the
    // three layer ids. Any field added later belongs at the end, behind a higher version number,
    // because older records are told apart by this number alone.
    const Adesk::UInt8 version = m_saveAsReleaseId == 1 ? 2 : kCurrentVersion;
    filer->writeUInt8(version);
    filer->writeDouble(m_scale);
    filer->writeSoftPointerId(m_dimLayer);
    filer->writeSoftPointerId(m_hatchLayer);
    filer->writeSoftPointerId(m_textLayer);
    if (version >= 3) {
        filer->writeInt16(m_polygonType);
        filer->writeInt16(m_scaleText);
        filer->writeInt16(m_createAxisMode);
        filer->writeInt16(m_propMode);
        filer->writeInt16(m_autoUCSOrig);
        filer->writeVector3d(m_axometricView);
        filer->writeInt16(m_groupMode);
        filer->writeInt16(m_groupSelectAll);
        filer->writeInt16(m_groupColor);
        filer->writeInt16(m_replaceBlock);
        filer->writeInt16(m_editAttributeMode);
        filer->writeInt16(m_selectMode);
        filer->writeInt16(m_copyMode);
        filer->writeInt16(m_trimMode);
        filer->writeInt32(m_divideNumParts);
        filer->writeInt16(m_divideMode);
        filer->writeString(m_textJustification);
        filer->writeDouble(m_textOblique);
        filer->writeDouble(m_textWidth);
        filer->writeInt16(m_textSizeAuto);
        filer->writeInt16(m_symbolLayerMode);
        filer->writeInt16(m_createMarkerMode);
        filer->writeString(m_candPName);
        filer->writeInt16(static_cast<Adesk::Int16>(m_dimType));
        filer->writeInt16(m_dimBow);
        filer->writeInt16(m_dimConstExtLines);
        filer->writeDouble(m_dimAngle);
        filer->writeInt16(static_cast<Adesk::Int16>(m_dimArrowType));
        filer->writeInt16(static_cast<Adesk::Int16>(m_dimArrowStyle));
        filer->writeInt16(static_cast<Adesk::Int16>(m_dimArrowAngle));
        filer->writeInt16(m_dimTextLeader);
        filer->writeInt32(m_posNr);
        filer->writeInt32(m_posIncr);
        filer->writeInt32(m_coordNr);
        filer->writeInt32(m_coordIncr);
        filer->writeDouble(m_breakWidth);
        filer->writeSoftPointerId(m_actGroupDictId);
    }
    return filer->filerStatus();
}

Acad::ErrorStatus CorvaneVars::dwgInFields(AcDbDwgFiler* filer) {
    if (filer->filerType() == AcDb::kUndoFiler) return Acad::eOk;
    Acad::ErrorStatus es = AcDbObject::dwgInFields(filer);
    if (es != Acad::eOk) return es;

    Adesk::UInt8 version = 0;
    filer->readUInt8(&version);
    filer->readDouble(&m_scale);
    // Version 1 holds the scale and nothing more, version 2 adds the layers. Settings that a
    // record does not contain keep the values the object had before the read.
    if (version > 1) {
        filer->readSoftPointerId(&m_dimLayer);
        filer->readSoftPointerId(&m_hatchLayer);
        filer->readSoftPointerId(&m_textLayer);
    }
    if (version > 2) { // a newer version is read as far as this one knows it
        Adesk::Int16 i16 = 0;
        std::wstring text;
        filer->readInt16(&m_polygonType);
        filer->readInt16(&m_scaleText);
        filer->readInt16(&m_createAxisMode);
        filer->readInt16(&m_propMode);
        filer->readInt16(&m_autoUCSOrig);
        filer->readVector3d(&m_axometricView);
        filer->readInt16(&m_groupMode);
        filer->readInt16(&m_groupSelectAll);
        filer->readInt16(&m_groupColor);
        filer->readInt16(&m_replaceBlock);
        filer->readInt16(&m_editAttributeMode);
        filer->readInt16(&m_selectMode);
        filer->readInt16(&m_copyMode);
        filer->readInt16(&m_trimMode);
        filer->readInt32(&m_divideNumParts);
        filer->readInt16(&m_divideMode);
        if (filer->readString(text) == Acad::eOk) {
            // The object holds three characters; a longer text from a file
            // keeps its first three.
            text.resize(std::min<std::size_t>(text.size(), 3));
            // The whole array is cleared before the copy, which removes a longer earlier text and
            // leaves the terminating zero in place behind at most three characters.
            std::fill(std::begin(m_textJustification), std::end(m_textJustification), L'\0');
            std::copy(text.begin(), text.end(), m_textJustification);
        }
        filer->readDouble(&m_textOblique);
        filer->readDouble(&m_textWidth);
        filer->readInt16(&m_textSizeAuto);
        filer->readInt16(&m_symbolLayerMode);
        filer->readInt16(&m_createMarkerMode);
        if (filer->readString(text) == Acad::eOk) m_candPName = text;
        filer->readInt16(&i16);
        // Stored numbers are checked before they become enum values, so a value outside the known
        // range cannot enter the object. Here 1 means rotated and everything else aligned; an
        // arrow type of 7 further down becomes kArrowBlock.
        m_dimType = i16 == 1 ? kDimRotated : kDimAligned;
        filer->readInt16(&m_dimBow);
        filer->readInt16(&m_dimConstExtLines);
        filer->readDouble(&m_dimAngle);
        filer->readInt16(&i16);
        m_dimArrowType = i16 >= 1 && i16 <= 3 ? static_cast<DimArrowType>(i16) : kArrowBlock;
        filer->readInt16(&i16);
        m_dimArrowStyle = i16 >= 1 && i16 <= 2 ? static_cast<DimArrowStyle>(i16) : kArrowOpen;
        filer->readInt16(&i16);
        m_dimArrowAngle = i16 >= 1 && i16 <= 3 ? static_cast<DimArrowAngle>(i16) : kArrow15;
        filer->readInt16(&m_dimTextLeader);
        filer->readInt32(&m_posNr);
        filer->readInt32(&m_posIncr);
        filer->readInt32(&m_coordNr);
        filer->readInt32(&m_coordIncr);
        filer->readDouble(&m_breakWidth);
        filer->readSoftPointerId(&m_actGroupDictId);
    }
    // A number that is not finite (a damaged drawing) would spread into
    // every entity made with it: each such setting gets its default back and
    // is counted as a repair.
    const auto mend = [this](double& value, double usual, const ACHAR* name) {
        // Finite values pass untouched, even senseless ones such as a scale of 0. A NaN scale
        // becomes 1 and raises the count that TakeCorvaneVarsRepairs later collects.
        if (std::isfinite(value)) return;
        LogCvError(1, L"CorvaneVars: setting %ls is not a number: set to %g\n", name, usual);
        value = usual;
        ++m_repairedAtRead;
    };
    mend(m_scale, 1.0, L"Scale");
    mend(m_textOblique, 0.0, L"TextOblique");
    mend(m_textWidth, 1.0, L"TextWidth");
    mend(m_dimAngle, 0.0, L"DimAngle");
    mend(m_breakWidth, 5.0, L"BreakWidth");
    if (!std::isfinite(m_axometricView.x) || !std::isfinite(m_axometricView.y) ||
        !std::isfinite(m_axometricView.z)) {
        LogCvError(1, L"CorvaneVars: setting AxometricView is not a number: set to -1,-1,1\n");
        m_axometricView = AcGeVector3d(-1, -1, 1);
        ++m_repairedAtRead;
    }
    return filer->filerStatus();
}

// --- status line and derived values -------------------------------------------------

void CorvaneVars::DisplayScaleAndFormat(bool close) {
    TheConfigMgr(); // loads the catalogue on first use
    // Copies: a missing number's text is shared and rewritten by the next miss.
    const std::wstring sheet = m_dinFormat > 6 ? CvMessageText(230) : L"DIN A" + CvFormatInt(m_dinFormat);
    const std::wstring label = CvMessageText(229);
    std::wstring text = label + L": " + ScaleRatioText() + L"    " + sheet;

    // The first variable gets the scale and sheet alone; the SFK factor is appended afterwards and
    // appears only in the status line, and there only when it differs from 1.
    resbuf rb{};
    rb.restype = RTSTR;
    rb.resval.rstring = text.data();
    acedSetVar(L"cvscale", &rb); // unknown to a host without it: no effect

    if (m_sfk != 1.0) text += L"    SFK " + CvFormatFixed(m_sfk, m_sfk == std::trunc(m_sfk) ? 0 : 2);
    // Appending may have moved the string's buffer, so the pointer is taken again; the one set
    // above could point to freed memory.
    rb.resval.rstring = text.data();
    acedSetVar(L"modemacro", &rb);

    // Closing deletes a settings object that is in no drawing, so nothing may touch this object's
    // members after this line.
    if (close) CloseTheCorvaneVars(nullptr);
}

// Derives the sheet code from the drawing limits, since the code itself is not filed with the
// object. Without a database the old code stays.
void CorvaneVars::UpdateDINFormat() {
    assertWriteEnabled();
    AcDbDatabase* db = DrawingDb();
    if (!db) return;
    static const double kSheets[7][2] = {{1189, 841}, {841, 594}, {594, 420}, {420, 297},
                                         {297, 210},  {210, 148}, {148, 105}};
    const AcGePoint2d lo = db->limmin();
    const AcGePoint2d hi = db->limmax();
    // 7 stands for limits that match no sheet in the table, and it remains unless the loop finds a
    // match. Limits from 0,0 to 420,297 give 3, whereas the same sheet upright, 297 by 420, stays
    // at 7. SetDINFormat holds the same table, and the two must agree or a sheet set there would
    // not be recognised here.
    m_dinFormat = 7;
    if (!lo.isEqualTo(AcGePoint2d(0, 0))) return;
    for (int i = 0; i < 7; ++i) {
        if (hi.isEqualTo(AcGePoint2d(kSheets[i][0], kSheets[i][1]))) {
            m_dinFormat = static_cast<Adesk::Int16>(i);
            return;
        }
    }
}

// Copies obliquing angle and width factor from the drawing's current text style. If the style
// cannot be opened, both settings keep their values, but the change code is left all the same.
void CorvaneVars::UpdateTextVars(bool close) {
    assertWriteEnabled();
    if (AcDbDatabase* db = DrawingDb()) {
        AcDbTextStyleTableRecord* style = nullptr;
        if (acdbOpenObject(style, db->textstyle(), AcDb::kForRead) == Acad::eOk) {
            m_textOblique = style->obliquingAngle();
            m_textWidth = style->xScale();
            style->close();
        }
    }
    Changed(0);
    if (close) CloseTheCorvaneVars(nullptr);
}

// --- the object in the document's record -------------------------------------------

CorvaneVars* TheCorvaneVars(AcDb::OpenMode mode, AcApDocument* doc, bool store) {
    if (!doc) doc = acDocManager->curDocument();
    DocumentData* rec = CvDocumentDataOrAbort(doc);
    // An object that is already open is shared by all callers until someone closes it. It is
    // returned as it was opened, so the requested mode has no influence here.
    if (CorvaneVars* open = rec->GetOpenVars()) return open;

    if (!rec->GetVarsId().isNull()) {
        CorvaneVars* known = nullptr;
        // The remembered id saves the dictionary search and also skips the refresh of sheet and
        // status line. If the object cannot be opened, for example because it has been erased, the
        // search below takes over.
        if (acdbOpenObject(known, rec->GetVarsId(), mode, false) == Acad::eOk) {
            rec->SetOpenVars(known);
            return known;
        }
    }

    CorvaneVars* vars = nullptr;
    AcDbObjectId id;
    AcDbDictionary* nod = nullptr;
    AcDbDatabase* db = doc ? doc->database() : nullptr;
    // Opened for writing even when the caller wants to read, because an entry may have to be
    // removed or added below.
    if (db && db->getNamedObjectsDictionary(nod, AcDb::kForWrite) == Acad::eOk) {
        AcDbObject* obj = nullptr;
        Acad::ErrorStatus es = nod->getAt(CorvaneVars::kDictKey, obj, mode);
        if (es == Acad::eOk) {
            vars = CorvaneVars::cast(obj);
            if (vars) {
                id = vars->objectId();
            } else {
                // Something else sits under our key: make room for a settings object.
                obj->close();
                nod->remove(CorvaneVars::kDictKey);
                es = Acad::eKeyNotFound;
            }
        }
        // Reached for a missing entry and for a foreign one just removed. Any other error leaves
        // the pointer null and leads to the temporary defaults at the end.
        if (es == Acad::eKeyNotFound) {
            vars = new CorvaneVars;
            vars->SetDocument(doc);
            // Without the store flag the object stays outside the drawing and its id stays null;
            // closing it then deletes it. A failed insertion leaves ownership here, hence the
            // delete.
            if (store && nod->setAt(CorvaneVars::kDictKey, vars, id) != Acad::eOk) {
                delete vars;
                vars = nullptr;
            }
        }
        nod->close();
    }

    if (vars) {
        // UpdateDINFormat writes to the object, so one opened for reading is upgraded first. If
        // that fails, the settings are still handed out, without the refresh.
        if (!vars->isWriteEnabled()) vars->upgradeOpen();
        if (vars->isWriteEnabled()) {
            vars->UpdateDINFormat();
            vars->DisplayScaleAndFormat(false);
        }
        rec->SetOpenVars(vars);
        // A null id is not remembered, so an object outside the drawing never replaces the id of a
        // stored one.
        if (!id.isNull()) rec->SetVarsId(id);
        return vars;
    }

    // The drawing cannot hold settings now: work on defaults that are lost
    // when they are closed.
    acutPrintf(L"Sorry, can't access TheCorvaneVars\n");
    LogCvError(1, L"Sorry, can't access TheCorvaneVars: the settings of %ls are not kept\n",
               doc ? doc->docTitle() : L"(no document)");
    vars = new CorvaneVars;
    // Entering the defaults in the record lets later calls share this same object and lets
    // CloseTheCorvaneVars find and delete it.
    rec->SetOpenVars(vars);
    return vars;
}

AcDbObjectId TheCorvaneVarsId(AcApDocument* doc) {
    return CvDocumentDataOrAbort(doc)->GetVarsId();
}

void CloseTheCorvaneVars(AcApDocument* doc) {
    DocumentData* rec = CvDocumentDataOrAbort(doc);
    CorvaneVars* vars = rec->GetOpenVars();
    if (!vars) return;
    // The record forgets the pointer before the object is closed or deleted, so no later call can
    // be given an object that is gone.
    rec->SetOpenVars(nullptr);
    // An object that is in no drawing belongs to the record and ends here.
    if (!vars->isPersistent() || vars->close() != Acad::eOk) delete vars;
}

// Reports how many settings were mended when the object was read, without creating a settings
// object. Every path that finds none gives 0.
unsigned TakeCorvaneVarsRepairs(AcApDocument* doc) {
    if (!doc) return 0;
    // An object that is already open is asked directly; opening it a second time would fail if it
    // is open for writing.
    if (DocumentData* rec = CvDocumentDataOfDatabase(doc->database()))
        if (CorvaneVars* open = rec->GetOpenVars()) return open->TakeRepairedAtRead();
    AcDbDictionary* nod = nullptr;
    AcDbDatabase* db = doc->database();
    if (!db || db->getNamedObjectsDictionary(nod, AcDb::kForRead) != Acad::eOk) return 0;
    AcDbObjectId id;
    const bool found = nod->getAt(CorvaneVars::kDictKey, id) == Acad::eOk;
    nod->close();
    CorvaneVars* vars = nullptr;
    if (!found || acdbOpenObject(vars, id, AcDb::kForRead) != Acad::eOk) return 0;
    const unsigned repaired = vars->TakeRepairedAtRead();
    vars->close();
    return repaired;
}

void EraseTheCorvaneVars(bool erase, AcApDocument* doc) {
    DocumentData* rec = CvDocumentDataOrAbort(doc);
    if (rec->GetVarsId().isNull()) {
        // Without a remembered id there is nothing to open. Fetching the settings with the store
        // flag finds or creates the stored object and records its id, and the close releases it
        // for the opening below.
        TheCorvaneVars(AcDb::kForRead, doc, true);
        CloseTheCorvaneVars(doc);
    }
    if (rec->GetOpenVars()) return;
    AcDbObject* obj = nullptr;
    // The last argument admits erased objects; without it a call with erase set to false could not
    // reach the object it is meant to bring back.
    if (acdbOpenObject(obj, rec->GetVarsId(), AcDb::kForWrite, true) != Acad::eOk) return;
    obj->erase(erase);
    obj->close();
    rec->SetOpenVars(nullptr);
}
