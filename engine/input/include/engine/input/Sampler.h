// Drag samplers: the feedback of a point prompt that is not a jig. A sampler
// runs the host's drag generator over a selection set and, for every cursor
// move, returns a transformation for the dragged entities (move, rotate,
// symbol placement) or draws a rubber band itself in exclusive-or ink
// (selection rectangle, selection polygon, line). The sampler that drags is
// the active sampler of the current document's dispatcher, through which
// the drag callback finds it.
#pragma once

#include <cstdint>

#include "db/resbuf.h"
#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

class AcDbCurve;
class CommandDispatcher;
class InputData;

class Sampler {
public:
    // pointMarkers non-zero: crosses at the record's points during the drag.
    explicit Sampler(std::int32_t pointMarkers);
    // Stops being the active sampler of every dispatcher.
    virtual ~Sampler();
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    // 1 in the plain sampler: the getter asks with the host's point prompt
    // instead of dragging; 0 in every subclass.
    virtual int UsesPlainPoint();
    // Drags the record's entities (the first MaxEchoEntities of them, those
    // on locked layers left out) or the dummy line; the host status.
    virtual int Drag();
    // The cursor (user coordinates) of one drag sample: RTNORM with the
    // matrix filled, RTNONE when the dragged entities stay as they are.
    virtual int CursorToTransform(const AcGePoint3d& ucsCursor, AcGeMatrix3d& xform);
    // Erases what the sampler drew last.
    virtual void Undraw();

    // The record, keyword list and prompt of the next Drag (not owned).
    void SetInput(InputData* input, const wchar_t* keywords, const wchar_t* prompt);
    // Red diagonal crosses at the record's points (true), or gone (false).
    void DrawPointMarkers(bool draw);
    // The cursor point constrained by the record's option, with the
    // reference point in user coordinates; the result in world coordinates.
    void ConstrainPoint(AcGePoint3d& out, const AcGePoint3d& reference);
    // Becomes the active sampler of the current document's dispatcher.
    void MakeActive();

    InputData* GetInput() const { return m_input; }
    const wchar_t* GetPrompt() const { return m_prompt; }
    const wchar_t* GetKeywords() const { return m_keywords; }
    std::int32_t GetPointMarkers() const { return m_pointMarkers; }

    // Whether the last drag had a cursor position at all; without one the
    // cursor point is none of the user's (the origin or an earlier prompt's).
    bool CursorGiven() const { return m_cursorGiven; }

    // The last cursor position of the drag (world); getters read it.
    AcGePoint3d m_cursorPoint;
    // Non-zero: the drag shows the record's entities, not the dummy line.
    std::int32_t m_dragEntities = 0;
    // Non-zero: typed text that is neither a point nor a keyword comes back
    // as RTKWORD for the getter to read (a typed angle).
    std::int32_t m_otherInput = 0;

protected:
    // The base behaviour of slot 3: the cursor becomes the cursor point
    // (world) and the drawn flag is set.
    void TrackCursor(const AcGePoint3d& ucsCursor);

    InputData* m_input = nullptr;
    bool m_cursorGiven = false;
    std::int32_t m_drawn = 0;
    std::int32_t m_pointMarkers = 0;
    std::int32_t m_plainPoint = 1;
    const wchar_t* m_prompt = nullptr;
    const wchar_t* m_keywords = nullptr;
};

// The callback given to acedDragGen: the active sampler's CursorToTransform.
int SamplerDragCallback(ads_point cursor, ads_matrix matrix);

// Drags the record's entities by the translation from the base point (the
// record's first point) to the constrained cursor.
class SamplerMoveEntities : public Sampler {
public:
    SamplerMoveEntities();
    int Drag() override;
    int CursorToTransform(const AcGePoint3d& ucsCursor, AcGeMatrix3d& xform) override;

    AcGePoint3d m_basePoint;
};

// Moves by a base transformation, then rotates about the pivot towards the
// cursor.
class SamplerMoveRotEntities : public Sampler {
public:
    SamplerMoveRotEntities();
    int Drag() override;
    int CursorToTransform(const AcGePoint3d& ucsCursor, AcGeMatrix3d& xform) override;

    AcGeMatrix3d m_baseTransform;
    AcGePoint3d m_pivot;
};

// Symbol placement with rotation: the symbol waits at (-1000, -1000).
class SamplerMoveRotSym : public SamplerMoveRotEntities {
public:
    SamplerMoveRotSym();
    int Drag() override;
};

// Symbol placement: carries (-1000, -1000, 0) to the cursor.
class SamplerMoveSym : public Sampler {
public:
    SamplerMoveSym();
    int CursorToTransform(const AcGePoint3d& ucsCursor, AcGeMatrix3d& xform) override;
};

// Rotates the record's entities about the centre (first point), measured
// from the reference direction (towards the second point).
class SamplerRotateEntities : public Sampler {
public:
    SamplerRotateEntities();
    int Drag() override;
    int CursorToTransform(const AcGePoint3d& ucsCursor, AcGeMatrix3d& xform) override;

    AcGePoint3d m_center;
    AcGeVector3d m_reference;
};

// A selection polygon: the edges between the record's points and the
// closing lines to the cursor.
class SamplerSelectPoly : public Sampler {
public:
    SamplerSelectPoly();
    // Also frees the vertex chain.
    ~SamplerSelectPoly() override;
    int Drag() override;
    int CursorToTransform(const AcGePoint3d& ucsCursor, AcGeMatrix3d& xform) override;
    void Undraw() override;

    // RTPOINT result buffers in user coordinates, owned; first and last.
    resbuf* m_first = nullptr;
    resbuf* m_last = nullptr;
    // The cursor in user coordinates (X and Y used).
    AcGePoint3d m_cursor;

private:
    void FreeChain();
    void DrawEdges();
    void DrawClosingLines();
    // The chain's edges are on the screen (drawn by Drag).
    bool m_edgesDrawn = false;
};

// A selection rectangle from the record's first point to the cursor,
// upright on the screen whatever the UCS.
class SamplerSelectRect : public Sampler {
public:
    SamplerSelectRect();
    int Drag() override;
    int CursorToTransform(const AcGePoint3d& ucsCursor, AcGeMatrix3d& xform) override;
    void Undraw() override;

    // User coordinates, in drawing order.
    AcGePoint3d m_corners[4];

private:
    void DrawRect();
};

// A line from the record's first point to the cursor.
class SamplerSimpleLine : public Sampler {
public:
    SamplerSimpleLine();
    int Drag() override;
    int CursorToTransform(const AcGePoint3d& ucsCursor, AcGeMatrix3d& xform) override;
    void Undraw() override;

    // User coordinates.
    AcGePoint3d m_start;
    AcGePoint3d m_end;
};

// Drags the trimmed end of the record's one curve (an InputDataTrim) to the
// cursor; a cancelled drag puts both ends back.
class SamplerTrim : public Sampler {
public:
    SamplerTrim();
    int Drag() override;
    int CursorToTransform(const AcGePoint3d& ucsCursor, AcGeMatrix3d& xform) override;

    AcDbCurve* m_curve = nullptr;
    std::int32_t m_trimAtStart = 1;
};
