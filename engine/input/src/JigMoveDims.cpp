/*
 * Lets the user drag the line or the text of an existing dimension, changing the dimension itself
 * rather than a copy. Start goes through Begin, which files the dimension and its picture in the
 * undo history, and then saves the values a cancel needs. UpdatePreview opens the dimension for
 * one cursor position, moves line or text and closes it again. Cancel writes the saved values
 * back. The flag m_dragging links these steps: preview and cancel do nothing until a Start has set
 * it, and End clears it once a point has been added to the record.
 */
#include "engine/input/JigMoveDims.h"

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/input/JigDims.h"
#include "JigGeometry.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbOrdinateDimension.h"
#include "db/AcDbRadialDimension.h"

namespace {

// Changes that Start makes stay out of the undo history (the dimension was
// recorded before); the switch nests, so the drawing's own state returns.
class EditQuietUndo {
public:
    // The database is looked up once and kept, so the destructor switches recording back on in the
    // same drawing that the constructor switched off.
    EditQuietUndo() : m_db(jiggeo::DrawingDb()) {
        if (m_db) m_db->disableUndoRecording(true);
    }
    ~EditQuietUndo() {
        if (m_db) m_db->disableUndoRecording(false);
    }
    // A copy would run the destructor a second time and switch recording on twice for one switch
    // off.
    EditQuietUndo(const EditQuietUndo&) = delete;
    EditQuietUndo& operator=(const EditQuietUndo&) = delete;

private:
    AcDbDatabase* m_db;
};

// Without a drawing, ortho counts as off.
bool EditOrthoOn() {
    AcDbDatabase* db = jiggeo::DrawingDb();
    return db && db->orthomode();
}

// The drag changes the dimension's picture (the entities of its block) with
// undo recording off too: their present states go into the undo history with
// the dimension's, so that U gives back the picture it had.
void RecordPictureForUndo(AcDbObjectId dimId) {
    AcDbDimension* dim = nullptr;
    if (acdbOpenObject(dim, dimId, AcDb::kForRead) != Acad::eOk) return;
    const AcDbObjectId blockId = dim->dimBlockId();
    dim->close();
    AcDbBlockTableRecord* block = nullptr;
    // A dimension without a picture block, or with one that cannot be opened, has nothing to
    // record here; its own state has been filed separately by Begin.
    if (blockId.isNull() || acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk) return;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (block->newIterator(it) != Acad::eOk) {
        block->close();
        return;
    }
    for (; !it->done(); it->step()) {
        AcDbEntity* piece = nullptr;
        // A piece that cannot be opened for write is passed over, so that the remaining pieces
        // still get recorded.
        if (it->getEntity(piece, AcDb::kForWrite) != Acad::eOk) continue;
        // Nothing on the piece is changed. The first argument asks for its full state to be filed
        // for undo, the second keeps it from being marked as modified.
        piece->assertWriteEnabled(true, false);
        piece->close();
    }
    // newIterator hands the iterator over to the caller, so it has to be deleted here.
    delete it;
    block->close();
}

// Decides which text movement JigMoveDimText::Start sets: 1 when this is true, 2 otherwise.
// Without a drawing or its variables the answer is false.
bool EditTextLeader() {
    if (!DoesAcadDbExist()) return false;
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead);
    return vars && vars->GetDimTextLeader(true) != 0;
}

} // namespace

namespace jigdims {

AcGeVector3d OrdinateHorizontal(const AcDbDimension* dim) {
    // An ordinate dimension's own X axis: its plane's reference direction
    // turned back by its horizontal rotation.
    if (const auto* ord = AcDbOrdinateDimension::cast(dim)) {
        AcGeVector3d h = ord->normal().perpVector();
        // The sign is reversed: a horizontal rotation of 30 degrees turns the reference direction
        // by -30 degrees about the normal.
        h.rotateBy(-ord->horizontalRotation(), ord->normal());
        return h;
    }
    // Other kinds of dimension use the X axis of the current UCS, or the world X axis when there
    // is no drawing.
    AcDbDatabase* db = jiggeo::DrawingDb();
    return db ? db->ucsxdir().normal() : AcGeVector3d::kXAxis;
}

// The options '0', 'p' and 'n' do not count as typed. For any other, JigMoveDimLine takes the
// constrained cursor and leaves ortho aside.
bool HasTypedOption(const InputData* input) {
    if (!input) return false;
    const char o = input->m_option;
    return o != '0' && o != 'p' && o != 'n';
}

} // namespace jigdims

// ---- JigEditDim ------------------------------------------------------------------

JigEditDim::JigEditDim() : JigEntity(0, 0) {}

// Answers no in all cases, because JigMoveDimLine applies ortho itself, and only to ordinate
// dimensions without a typed option.
bool JigEditDim::IsOrthoGoverned() {
    return false;
}

void JigEditDim::End() {
    // More points than Start left means that the new position was given. With m_startPoints at 2,
    // a third point ends the drag, and a later Cancel then leaves the result alone. Without a new
    // point the flag stays set, so Begin can resume.
    if (m_input && m_input->m_points && m_input->m_points->length() > m_startPoints) m_dragging = false;
    JigEntity::End();
}

// Returns false when the record names no dimension that can be opened. It sets resumed when the
// same record and dimension are still being dragged; Start then returns at once, since saving
// again would take the dragged state for the original one.
bool JigEditDim::Begin(InputData* input, bool& resumed) {
    // Has to be worked out before m_input is overwritten on the next line.
    const bool sameRecord = m_dragging && input == m_input;
    m_input = input;
    resumed = false;
    if (!input || !input->m_points || !input->m_ids || input->m_ids->isEmpty()) {
        m_dragging = false;
        return false;
    }
    const AcDbObjectId id = input->m_ids->last();
    AcDbDimension* dim = nullptr;
    // The open only tests that the last id is a dimension that can be read; it is closed again
    // straight away.
    if (acdbOpenObject(dim, id, AcDb::kForRead) != Acad::eOk) {
        m_dragging = false;
        return false;
    }
    dim->close();
    resumed = sameRecord && id == m_previewId;
    if (!resumed) {
        // The drag changes the user's dimension with undo recording off:
        // its present state goes into the undo history first.
        RecordForUndo(id);
        RecordPictureForUndo(id);
        m_previewId = id;
    }
    return true;
}

// On success the dimension comes back open for read and the caller must close it. On failure the
// result is null and proto is left as it was.
AcDbDimension* JigEditDim::OpenAndSaveText(CorvaneEntityProtocols*& proto) {
    AcDbDimension* dim = nullptr;
    if (acdbOpenObject(dim, m_previewId, AcDb::kForRead) != Acad::eOk) return nullptr;
    proto = EngineProtocolsOf(dim);
    m_userText = !dim->isUsingDefaultTextPosition();
    m_savedText = dim->textPosition();
    m_savedTextMove = proto ? proto->GetDimTextMove(dim) : 0;
    return dim;
}

// The caller closes the dimension it gets. A null result means that no dimension was chosen or
// that it could not be opened.
AcDbDimension* JigEditDim::OpenForWrite() const {
    AcDbDimension* dim = nullptr;
    if (m_previewId.isNull() || acdbOpenObject(dim, m_previewId, AcDb::kForWrite) != Acad::eOk)
        return nullptr;
    return dim;
}

// Brings back only whether the text sits at a user-set or the default position. The place itself
// is put back afterwards by KeepTextAt in Cancel.
void JigEditDim::RestoreText(AcDbDimension* dim) const {
    if (m_userText)
        dim->useSetTextPosition();
    else
        dim->useDefaultTextPosition();
}

// ---- JigMoveDimLine -----------------------------------------------------------------

int JigMoveDimLine::Start(InputData* input) {
    bool resumed = false;
    if (!Begin(input, resumed)) return 0;
    if (resumed) return 1;
    CorvaneEntityProtocols* proto = nullptr;
    AcDbDimension* dim = OpenAndSaveText(proto);
    if (!dim) return 0;
    m_savedLine = proto ? proto->GetDimLinePoint(dim) : dim->textPosition();
    const AcGePoint3d center = proto ? proto->GetDimLineCenter(dim) : m_savedLine;
    // The text's distance from the line's centre, stored as if it were a point. Text at (12, 8)
    // with the centre at (10, 5) gives (2, 3), which UpdatePreview turns back into a vector.
    const AcGePoint3d offset = AcGePoint3d::kOrigin + (m_savedText - center);
    // After a cancel the record still holds the two points of the first
    // Start (the cancel gave the dimension back, so they are the same):
    // they are renewed, not appended again.
    const int count = input->m_points->length();
    if (m_appendedTo == input && count == m_startPoints && count >= 2) {
        input->m_points->at(count - 2) = m_savedLine;
        input->m_points->at(count - 1) = offset;
    } else {
        input->m_points->append(m_savedLine);
        input->m_points->append(offset);
    }
    m_appendedTo = input;

    const bool chained = proto && (proto->HasContDimChain(dim) || proto->HasNCDimChain(dim));
    const bool radial = AcDbRadialDimension::cast(dim) != nullptr;
    // Chained and radial dimensions, and those whose text moves apart from the line (1 or 2), do
    // not get ApplyDimupt.
    if (!chained && m_savedTextMove != 1 && m_savedTextMove != 2 && !radial &&
        dim->upgradeOpen() == Acad::eOk) {
        {
            EditQuietUndo quiet;
            JigDim::ApplyDimupt(dim);
        }
        dim->downgradeOpen();
    }
    dim->close();
    // Counted after the two points are in, so that End reacts only to points added later.
    m_startPoints = input->m_points->length();
    m_dragging = true;
    return 1;
}

void JigMoveDimLine::UpdatePreview(const AcGePoint3d& cursor) {
    // Both stored points are read below, so the record must hold at least two.
    if (!m_dragging || !m_input || m_input->m_points->length() < 2) return;
    AcDbDimension* dim = OpenForWrite();
    if (!dim) return;
    AcGePoint3d c = cursor;
    if (jigdims::HasTypedOption(m_input)) {
        c = ConstrainedCursor(cursor);
    } else if (EditOrthoOn() && AcDbOrdinateDimension::cast(dim) && DoesAcadDbExist()) {
        // Ortho runs from the saved line point along the dimension's own axes, not those of the
        // UCS.
        c = TheAcadDb()->GetOrthoPoint(m_input->m_points->at(0), c, jigdims::OrdinateHorizontal(dim));
    }
    c = jiggeo::ProjectOnPlane(c, dim->textPosition(), dim->normal());
    CorvaneEntityProtocols* proto = EngineProtocolsOf(dim);
    if (proto) {
        proto->UpdateDimFromLinkedEntities(dim, c, nullptr, nullptr);
        proto->SetDimLinePoint(dim, c);
    }
    const bool keepOffset = (m_savedTextMove == 1 || m_savedTextMove == 2) &&
                            !AcDbRadialDimension::cast(dim) && !dim->isUsingDefaultTextPosition();
    // Puts the stored offset on the moved centre: with the centre now at (20, 5) and an offset of
    // (2, 3), the text goes to (22, 8). In the other cases the cursor point itself goes to
    // KeepTextAt.
    if (keepOffset && proto)
        dim->setTextPosition(proto->GetDimLineCenter(dim) + m_input->m_points->at(1).asVector());
    else
        JigDim::KeepTextAt(dim, c);
    dim->close();
}

void JigMoveDimLine::Cancel() {
    // Without a started drag nothing was saved: nothing to restore.
    if (!m_dragging) return;
    m_dragging = false;
    AcDbDimension* dim = OpenForWrite();
    if (!dim) return;
    RestoreText(dim);
    if (CorvaneEntityProtocols* proto = EngineProtocolsOf(dim)) {
        // A copy goes into the update, so m_savedLine still holds the old point for the call after
        // it.
        AcGePoint3d line = m_savedLine;
        proto->UpdateDimFromLinkedEntities(dim, line, nullptr, nullptr);
        proto->SetDimLinePoint(dim, m_savedLine);
    }
    JigDim::KeepTextAt(dim, m_savedText);
    dim->close();
}

// ---- JigMoveDimText -----------------------------------------------------------------

int JigMoveDimText::Start(InputData* input) {
    bool resumed = false;
    if (!Begin(input, resumed)) return 0;
    if (resumed) return 1;
    CorvaneEntityProtocols* proto = nullptr;
    AcDbDimension* dim = OpenAndSaveText(proto);
    if (!dim) return 0;
    m_inNCChain = proto && proto->HasNCDimChain(dim);
    // -1 marks a dimension without an override of its own; Cancel then removes the override
    // instead of setting a value.
    m_savedTad = -1;
    if (resbuf* tad = dim->dimVarOverride(77)) {
        m_savedTad = tad->resval.rint;
        acutRelRb(tad);
    }
    m_hadExe = false;
    if (resbuf* exe = dim->dimVarOverride(44)) {
        m_hadExe = true;
        m_savedExe = exe->resval.rreal;
        acutRelRb(exe);
    }
    if (!m_inNCChain && !AcDbRadialDimension::cast(dim) && dim->upgradeOpen() == Acad::eOk) {
        {
            EditQuietUndo quiet;
            if (proto) proto->SetDimTextMove(dim, EditTextLeader() ? 1 : 2);
            dim->useSetTextPosition();
        }
        dim->downgradeOpen();
    }
    dim->close();
    // No points are appended here, so the first one added after Start already ends the drag.
    m_startPoints = input->m_points->length();
    m_dragging = true;
    return 1;
}

void JigMoveDimText::UpdatePreview(const AcGePoint3d& cursor) {
    if (!m_dragging) return;
    const AcGePoint3d cursorPoint = ConstrainedCursor(cursor);
    AcDbDimension* dim = OpenForWrite();
    if (!dim) return;
    AcGePoint3d c = jiggeo::ProjectOnPlane(cursorPoint, dim->textPosition(), dim->normal());
    CorvaneEntityProtocols* proto = EngineProtocolsOf(dim);
    if (proto) proto->UpdateDimFromLinkedEntities(dim, c, nullptr, nullptr);
    // Within such a chain the text is not placed; the extension line is stretched to the cursor
    // instead.
    if (m_inNCChain) {
        if (proto) proto->ExtendExtLineToPoint(dim, c);
    } else {
        JigDim::KeepTextAt(dim, c);
    }
    dim->close();
}

void JigMoveDimText::Cancel() {
    if (!m_dragging) return;
    m_dragging = false;
    AcDbDimension* dim = OpenForWrite();
    if (!dim) return;
    RestoreText(dim);
    CorvaneEntityProtocols* proto = EngineProtocolsOf(dim);
    if (proto) {
        AcGePoint3d text = m_savedText;
        proto->UpdateDimFromLinkedEntities(dim, text, nullptr, nullptr);
        proto->SetDimTextMove(dim, m_savedTextMove);
    }
    // The text movement brought its own DIMTAD: the dimension's returns.
    if (m_savedTad < 0)
        dim->removeDimVarOverride(77);
    else
        dim->setDimtad(m_savedTad);
    // So does the extension line that followed the cursor in a running chain.
    if (m_hadExe)
        dim->setDimexe(m_savedExe);
    else
        dim->removeDimVarOverride(44);
    // Comes last, when text movement and overrides are back, so the text is placed under the
    // dimension's own settings.
    JigDim::KeepTextAt(dim, m_savedText);
    dim->close();
}
