// ISGeomModel: the in-memory form of one Tarvix drawing: header values,
// layer table and the element tree. Readers (the conversion, the foreign
// drawing service) read the fields directly.
#pragma once

#include "common/ISComponent.h"
#include "tvx/ISGeomArena.h"
#include "tvx/ISGroupGeom.h"
#include "tvx/ISRect.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

class ISGeomStream;

struct ISLayerEntry {
    std::wstring comment; // empty when the file gives none
    std::uint8_t attribute1 = 0;
    std::uint8_t attribute2 = 0;
};

class ISGeomModel : public ISComponent {
public:
    // Load and header check results.
    static constexpr int kOk = 0;
    static constexpr int kCannotOpen = -2;
    static constexpr int kNotTarvix = -3;
    static constexpr int kBadDate1 = -4;
    static constexpr int kBadDate2 = -5;
    static constexpr int kBadOrigin = -6;
    static constexpr int kReadError = -7;
    static constexpr int kTooOld = -8;

    static constexpr int kSheetFree = 7;

    ISGeomModel();
    ~ISGeomModel() override;

    int TypeCode() const override { return 1; }

    void SetFileName(const wchar_t* name);
    const std::wstring& GetFileName() const { return fileName; }
    const std::string& GetVersionString() const { return versionString; }

    // Header lines 1 and 2 of the named file: 0, -2, -3 or -8.
    int CheckHeader();
    // The whole named file: 0 or one of the negative codes.
    int Load();
    // The same over bytes in memory.
    int CheckHeader(std::span<const std::uint8_t> bytes);
    int Load(std::span<const std::uint8_t> bytes);

    // The version number of a version line: characters 0, 2 and 4 as
    // digits; positions past the end of the line count as its terminator.
    static int VersionNumber(const std::string& versionLine);

    std::wstring fileName;
    std::string versionString = "4.C A";
    int sheetFormat = 3; // 0 to 6 DIN A0 to A6, 7 free
    ISRect sheetRect = ISRect::Make(0.0, 0.0, 420.0, 297.0);
    double scale = 1.0; // denominator n of 1:n
    std::string name;
    std::int64_t date1 = 0;
    std::int64_t date2 = 0;
    ISPoint origin;
    std::array<ISLayerEntry, 256> layerTable;

private:
    // The elements read; declared before them so that it outlives them.
    ISGeomArena m_arena;

public:
    ISGroupGeom elements;
    int recordCount = 0;
    // The file ended inside a record: what came before it was read.
    bool endedEarly = false;
    // Beyond the fields the conversion reads: the number of layer records
    // read and how often the record factory met each code.
    int layerRecordCount = 0;
    std::array<int, 256> recordCodeCounts{};

private:
    int ReadHeaderStart(ISGeomStream& stream, int& lineCount);
    int LoadFrom(ISGeomStream& stream);
};
