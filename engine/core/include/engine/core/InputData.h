// The input record of a chart: the one channel between its states. Getters
// append points and write the option, picking actions append entity ids,
// samplers and jig entities read them, actions consume them. Fields are
// read and written directly. The record belongs to the document that was
// current when it was made; its destructor unhighlights what was picked
// there.
#pragma once

#include "db/AcArray.h"
#include "db/AcDbObjectId.h"
#include "ge/AcGePoint3d.h"

#include <cstdint>

class AcApDocument;
class AcDbEntity;

class InputData {
public:
    InputData();
    virtual ~InputData();
    InputData(const InputData&) = delete;
    InputData& operator=(const InputData&) = delete;

    // Clears the points, then the ids; the option, its value, the
    // select-at-point flag and the subclass fields stay.
    virtual void ResetAll();
    // A new empty point list (room 3, growth 1).
    virtual void ClearPoints();
    // A new empty id list (room 1, growth 1), and no previews; highlighting
    // stays.
    virtual void ClearIds();
    // Highlights (true) or unhighlights the picked entities and groups of a
    // document that still has its drafting data. Unhighlighting inside a
    // command of that document redraws and shows the work list again.
    void HighlightIds(bool on);

    AcApDocument* Document() const { return m_document; }

    // The points given so far, world coordinates.
    AcGePoint3dArray* m_points = nullptr;
    // The entities (or group dictionaries) picked so far, in picking order.
    AcDbObjectIdArray* m_ids = nullptr;
    // The option typed at the current state; '0' is none.
    char m_option = '0';
    // The number that belongs to the option.
    double m_optionValue = 0.0;
    // Non-zero: the action picks the entity nearest the last point.
    std::int32_t m_selectAtPoint = 1;
    // The ids of m_ids that the drag of the current state made itself (its
    // preview): a cancel erases them and the resumed state brings them back,
    // so they are no picks of the user. Emptied once the state is accepted.
    AcDbObjectIdArray m_previewIds;

private:
    AcApDocument* m_document = nullptr;
};

// While one exists, records that die issue no host command: they die in a
// notification of the host (a document closed or opened, the module
// unloaded), not in a command of the engine.
class InputDataQuietScope {
public:
    InputDataQuietScope();
    ~InputDataQuietScope();
    InputDataQuietScope(const InputDataQuietScope&) = delete;
    InputDataQuietScope& operator=(const InputDataQuietScope&) = delete;
    static bool Active();
};

// Transform charts: whether to copy, and one more integer for the creator.
class InputDataTrans : public InputData {
public:
    InputDataTrans(std::int32_t copyFlag, std::int32_t extraValue);
    ~InputDataTrans() override = default;

    std::int32_t m_copyFlag;
    std::int32_t m_extraValue;
};

// Symbol placement: the copy flag keeps the prepared entities once set.
class InputDataSymbol : public InputDataTrans {
public:
    explicit InputDataSymbol(std::int32_t keepFlag);
    // Erases the prepared entities of a symbol that was never placed.
    ~InputDataSymbol() override;
};

// Trimming: which end is trimmed and a copy of the curve being trimmed.
class InputDataTrim : public InputData {
public:
    InputDataTrim();
    ~InputDataTrim() override;
    // Deletes the copy held so far and keeps `entity`.
    void SetTrimEntity(AcDbEntity* entity);

    std::int32_t m_trimAtStart = 1;
    AcDbEntity* m_entityCopy = nullptr;
};

// Scaling: the scale value, set by the scale charts when they are built.
class InputDataScale : public InputData {
public:
    InputDataScale() = default;
    ~InputDataScale() override = default;

    double m_scaleValue = 0.0;
};

// Dimension stretch: the value the dimension shall measure.
class InputDataStretchDim : public InputData {
public:
    InputDataStretchDim() = default;
    ~InputDataStretchDim() override = default;

    double m_targetValue = 0.0;
};
