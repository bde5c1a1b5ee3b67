// Jig point input: the user moves the cursor and the jig entity's preview
// follows it through the host jig CRVNJig. Typed options (coordinates,
// lengths, angles, and in the members radius, diameter, half-axes, trim
// lengths) constrain or define the point; Enter places it on the entity
// under the cursor.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/GetPointBase.h"
#include "db/AcDbObjectId.h"
#include "ge/AcGePoint3d.h"

class JigEntity;

class GetJigPoint : public GetPointBase {
public:
    // Owns the jig entity; the prompt is a catalogue text, not owned. A
    // non-zero TM flag makes Enter intersect with the previously picked
    // entity.
    GetJigPoint(JigEntity* jigEntity, const wchar_t* prompt, std::int32_t tmFlag = 0);
    ~GetJigPoint() override;
    GetJigPoint(const GetJigPoint&) = delete;
    GetJigPoint& operator=(const GetJigPoint&) = delete;

    // The document's input point filter is on while the state lasts.
    void Begin() override;
    int Acquire(InputData* input) override;
    void End() override;

    // Enter: the point moves onto the entity under the cursor.
    virtual int OnEmptyInput(InputData* input);
    // The keyword list offered during the drag.
    virtual void BuildKeywords(std::wstring& list);
    // The option letter of keyword number n (from 1); '0' for none.
    virtual char KeywordToOption(int number);
    // Asks the value(s) of a typed option; a result code.
    virtual int HandleOption(char option);
    // Converts the first value and writes the prompt for the second.
    virtual void ValuePrompt(char option, double& value);
    // The point from two typed values.
    virtual void StoreValue(char option, double first, double second);
    // Constrains the point by the record's option and value.
    virtual void ApplyOption();

    // Identifies the entity under the cursor; the drawing scale follows it.
    void PickEntityAtPoint();

    JigEntity* GetJigEntity() const { return m_jigEntity; }
    AcDbObjectId GetPickedEntity() const { return m_pickedEntity; }
    const AcGePoint3d& GetAcquiredPoint() const { return m_point; }
    const std::wstring& GetPromptBuffer() const { return m_promptBuffer; }

protected:
    // Reads one number with the given acedInitGet flags; the host status.
    virtual int ReadReal(int initFlags, double* value);
    // The acedInitGet flags of the values typed after an option's key: none
    // for offsets and coordinates, which may be negative or zero.
    virtual int ValueFlags(char option) const;
    // "\n <prompt>: <c>: " into the prompt buffer.
    void SingleValuePrompt(char option);
    static double UnitFactor();

    InputData* m_input = nullptr;
    AcDbObjectId m_pickedEntity;
    const wchar_t* m_prompt = nullptr;
    std::wstring m_promptBuffer;
    AcGePoint3d m_point;
    JigEntity* m_jigEntity = nullptr;
    AcGePoint3d m_previousPoint;
    // Whether the last drag had a cursor position; Enter without one has
    // nothing under the cursor.
    bool m_hasCursor = false;
    // LASTPOINT (UCS) when the option was typed.
    AcGePoint3d m_basePoint;
    std::int32_t m_tmFlag = 0;
};

// Enter may take an intersection with the previously picked entity.
class GetJigPointTM : public GetJigPoint {
public:
    GetJigPointTM(JigEntity* jigEntity, const wchar_t* prompt);
};

// After an accepted point, the picked entity's id (also a null one) joins
// the record's ids.
class GetJigDimPoint : public GetJigPoint {
public:
    GetJigDimPoint(JigEntity* jigEntity, const wchar_t* prompt);
    int Acquire(InputData* input) override;
};

// Adds radius and diameter: one number places the point that far to the
// right (user X) of the last point.
class GetJigCirclePoint : public GetJigPoint {
public:
    GetJigCirclePoint(JigEntity* jigEntity, const wchar_t* prompt);
    void BuildKeywords(std::wstring& list) override;
    char KeywordToOption(int number) override;
    int HandleOption(char option) override;
};

// Adds the half-axes A and B on the axes of the record's first two points.
class GetJigEllipsePoint : public GetJigPoint {
public:
    GetJigEllipsePoint(JigEntity* jigEntity, const wchar_t* prompt);
    void BuildKeywords(std::wstring& list) override;
    char KeywordToOption(int number) override;
    void ValuePrompt(char option, double& value) override;
    void StoreValue(char option, double first, double second) override;
    void ApplyOption() override;

protected:
    int ValueFlags(char option) const override;
};

// Adds the trim lengths: one raw number becomes the option value.
class GetJigTrimPoint : public GetJigPoint {
public:
    GetJigTrimPoint(JigEntity* jigEntity, const wchar_t* prompt);
    void BuildKeywords(std::wstring& list) override;
    char KeywordToOption(int number) override;
    int HandleOption(char option) override;
};
