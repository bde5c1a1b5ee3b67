// Logical point input: a point that the user picks during a drag or defines
// by typing (absolute or relative coordinates, a length or an angle from the
// last point, and in the members a radius, a diameter, an ellipse half-axis
// or a trim length). One typed value constrains the following pick, two
// values define the point outright; Enter snaps to the geometry under the
// cursor with the engine-wide EnterSnapMode.
#pragma once

#include <cstdint>
#include <string>

#include "engine/input/GetPoint.h"
#include "db/AcDbObjectId.h"

// The object snap that Enter applies at a logical point prompt: 0 "_END",
// 1 "_MID", 2 "_INT", 3 "_CEN", 4 "_QUA", 5 "_PER", 6 "_TAN", 7 "_NOD",
// 8 "_INS", 9 and any other value "_NEA". The utilities service sets it.
extern int EnterSnapMode;
// The snap mode text of a value of EnterSnapMode.
const wchar_t* EnterSnapModeString(int mode);

class GetLogicalPoint : public GetPoint {
public:
    // The sampler is owned; the prompt is a catalogue text, not owned. A
    // non-zero TM flag makes Enter intersect with the previously picked
    // entity.
    GetLogicalPoint(Sampler* sampler, const wchar_t* prompt, std::int32_t tmFlag = 0);

    int Acquire(InputData* input) override;

    // Slot 4: the keyword list, "mb2" and the member's keys joined by blanks.
    virtual void BuildKeywords(std::wstring& list);
    // Slot 5: a typed key rewritten, in place, as its option text; a text
    // that matches no key stays as typed.
    virtual void KeywordToOption(std::wstring& text);
    // Slot 6: whether the sampler drags the entities of the input record.
    virtual bool UsesDrag();
    // Slot 7: constrains the point (world) by the record's option and value.
    virtual void ApplyOption();
    // Slot 8: asks the value(s) of a typed option; a result code.
    virtual int AskOptionValue(const std::wstring& option);
    // Slot 9: converts the first value and makes the prompt for the second.
    virtual void ValuePrompt(const std::wstring& option, double& value);
    // Slot 10: the point (user coordinates) from two typed values.
    virtual void StoreValue(const std::wstring& option, double first, double second);
    // Slot 11: Enter. Slot 12: a pick.
    virtual int OnEmptyInput();
    virtual int OnPointPicked();

    // Identifies the entity at the pick point (the one nearest to the
    // reference point among those under the pick box); the drawing scale
    // follows that entity's scale.
    void PickEntityAtPoint(const AcGePoint3d& pickPoint, const AcGePoint3d& referencePoint);

    AcDbObjectId GetPickedEntity() const { return m_pickedEntity; }
    std::int32_t GetReachedAperture() const { return m_reachedAperture; }
    const std::wstring& GetPromptBuffer() const { return m_promptBuffer; }

protected:
    // Reads one number with the given acedInitGet flags; the host status.
    // Every value prompt of the family goes through here.
    virtual int ReadReal(int initFlags, const std::wstring& prompt, double* value);
    // The acedInitGet flags of the values typed after an option's key: none
    // for offsets and coordinates, which may be negative or zero.
    virtual int ValueFlags(const std::wstring& option) const;
    // The keyword of the last RTKWORD answer, however long it is.
    static std::wstring TypedKeyword();
    // Asks one value with "\n <prompt>: <option>: " (no empty input): RTNORM
    // with the number, or the host status of the failed prompt.
    int AskSingleValue(const std::wstring& option, double* value);
    // The accepted path: constrain, append, restore the prompt, LASTPOINT.
    int AcceptPoint();
    // Replaces the prompt buffer; the sampler shows the new text.
    void SetPromptText(std::wstring text);
    // Drags with the given keyword list; the host status, the cursor in
    // m_point (world).
    int DragForPoint(InputData* input, bool dragEntities);

    // Drawing scale times DIMLFAC: typed lengths are divided by it.
    static double UnitFactor();
    // The option letter stored for an option text ("dx" -> 'x', "dy" -> 'y').
    static char OptionLetter(const std::wstring& option);

    std::wstring m_promptBuffer;
    InputData* m_input = nullptr;
    AcDbObjectId m_pickedEntity;
    std::int32_t m_reachedAperture = 10;
    std::int32_t m_tmFlag = 0;
    // The keyword list of the current drag (the sampler keeps a pointer).
    std::wstring m_keywords;
};

// Enter may take the intersection with the previously picked entity.
class GetLogicalPointTM : public GetLogicalPoint {
public:
    GetLogicalPointTM(Sampler* sampler, const wchar_t* prompt);
};

// The sampler drags the entities of the input record.
class GetPointDrag : public GetLogicalPoint {
public:
    GetPointDrag(Sampler* sampler, const wchar_t* prompt);
    bool UsesDrag() override;
};

// A rotation: only the angle key besides "mb2"; a pick keeps the option "0"
// so that the rotation actions snap the angle to ORTHOMODE.
class GetPointDragRot : public GetLogicalPoint {
public:
    GetPointDragRot(Sampler* sampler, const wchar_t* prompt);
    int Acquire(InputData* input) override;
};

// Adds the radius and diameter keys: one value places the point at that
// distance from the last point.
class GetCirclePoint : public GetLogicalPoint {
public:
    GetCirclePoint(Sampler* sampler, const wchar_t* prompt);
    void BuildKeywords(std::wstring& list) override;
    void KeywordToOption(std::wstring& text) override;
    int AskOptionValue(const std::wstring& option) override;
};

// Adds the two half-axis keys, measured on the axes given by the record's
// first two points.
class GetEllipsePoint : public GetLogicalPoint {
public:
    GetEllipsePoint(Sampler* sampler, const wchar_t* prompt);
    void BuildKeywords(std::wstring& list) override;
    void KeywordToOption(std::wstring& text) override;
    void ApplyOption() override;
    void ValuePrompt(const std::wstring& option, double& value) override;
    void StoreValue(const std::wstring& option, double first, double second) override;

protected:
    int ValueFlags(const std::wstring& option) const override;
};

// After an accepted point, appends the entity identified there (also a
// null id) to the record's ids.
class GetDimPoint : public GetLogicalPoint {
public:
    GetDimPoint(Sampler* sampler, const wchar_t* prompt);
    int Acquire(InputData* input) override;
};

// Only the absolute X/Y keys and the two trim keys; a trim key takes one raw
// value.
class GetTrimPoint : public GetLogicalPoint {
public:
    GetTrimPoint(Sampler* sampler, const wchar_t* prompt);
    void BuildKeywords(std::wstring& list) override;
    void KeywordToOption(std::wstring& text) override;
    int AskOptionValue(const std::wstring& option) override;
};
