// The editing previews of an existing dimension: the dimension line (arc
// point, leader end) or the text follows the cursor. They make no entity:
// Start takes the picked dimension, the last id of the record, as the
// preview and saves what the drag changes; Cancel puts it back. The drag
// changes the user's dimension, so Start records it for undo first.
#pragma once

#include "engine/input/JigEntity.h"
#include "ge/AcGePoint3d.h"

class AcDbDimension;
class CorvaneEntityProtocols;

// What both editing previews share: the dimension of the record, saved
// once per picked dimension, and the undo record of its first state.
class JigEditDim : public JigEntity {
public:
    JigEditDim();
    // Notes whether the acquisition ended with an accepted point.
    void End() override;
    bool IsOrthoGoverned() override;

protected:
    // The common start: false when there is nothing to drag. `resumed` is
    // true when the same record asks again after a typed option: the state
    // saved at the first Start stays the one Cancel restores.
    bool Begin(InputData* input, bool& resumed);
    // The preview dimension open for read with its text state saved (text
    // mode, text position, text movement); null when it does not open.
    AcDbDimension* OpenAndSaveText(CorvaneEntityProtocols*& proto);
    // The preview dimension open for write; null when it does not open.
    AcDbDimension* OpenForWrite() const;
    // The text mode and text position as saved.
    void RestoreText(AcDbDimension* dim) const;

    bool m_userText = false;
    AcGePoint3d m_savedText;
    int m_savedTextMove = 0;
    // Start saved the state and the drag was since neither accepted nor
    // cancelled: the dimension may be changed.
    bool m_dragging = false;
    // The record's point count after Start; more means a point was accepted.
    int m_startPoints = 0;
};

// Drags the dimension line. Start appends two points to the record: the
// dimension line point before the move and the text's offset from the
// dimension line's centre (as a point); the move action reads them.
class JigMoveDimLine : public JigEditDim {
public:
    JigMoveDimLine() = default;
    int Start(InputData* input) override;
    void Cancel() override;
    void UpdatePreview(const AcGePoint3d& cursor) override;

protected:
    AcGePoint3d m_savedLine;
    // The record that holds the two points Start appended: a later Start
    // on it (a resumed chart after a cancel) finds them and appends none.
    const InputData* m_appendedTo = nullptr;
};

// Drags the text (with a leader or freely, after the DimTextLeader
// setting); in a running chain the extension line follows the cursor
// instead and the text stays.
class JigMoveDimText : public JigEditDim {
public:
    JigMoveDimText() = default;
    int Start(InputData* input) override;
    void Cancel() override;
    void UpdatePreview(const AcGePoint3d& cursor) override;

protected:
    bool m_inNCChain = false;
    // The DIMTAD override before the drag (setting the text movement sets
    // it too): -1 for none.
    int m_savedTad = -1;
    // The DIMEXE override before the drag (the extension line following the
    // cursor in a running chain sets it); none when m_hadExe is false.
    bool m_hadExe = false;
    double m_savedExe = 0.0;
};

namespace jigdims {
// The ordinate direction of an ordinate dimension in the UCS: the UCS X
// direction turned back by the dimension's horizontal rotation.
AcGeVector3d OrdinateHorizontal(const AcDbDimension* dim);
// Whether the record's option is one the user typed (a coordinate, length
// or angle), not a picked or entered point.
bool HasTypedOption(const InputData* input);
} // namespace jigdims
