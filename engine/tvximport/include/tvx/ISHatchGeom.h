// Hatches: line families over a boundary (the members), and hatches whose
// pattern is an element of its own.
#pragma once

#include "tvx/ISGroupGeom.h"

#include <vector>

struct ISHatchFamily {
    std::uint8_t fillColor = 0;
    std::uint8_t linetype = 0;
    std::uint8_t pen = 0;
    std::uint8_t layer = 0;
    double spacing = 0.0;
    double angle = 0.0;
};

class ISHatchGeom : public ISGroupGeom {
public:
    // More hatch lines than this make the hatch an error.
    static constexpr int kMaxHatchLines = 100000;
    // GenerateHatchLines results.
    static constexpr int kHatchOk = 0;
    static constexpr int kHatchTooDense = -1;

    int TypeCode() const override { return 18; }
    void ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) override;
    std::unique_ptr<ISGeom> Clone() const override;

    // Adds the lines of the first family, cut at the boundary by the
    // even-odd rule, to the target. No lines without a family or for a
    // spacing that is not a positive finite number; kHatchTooDense (and
    // no lines) when the hatch would need more than kMaxHatchLines lines.
    int GenerateHatchLines(ISGroupGeom& target) const;

    std::vector<ISHatchFamily> families;
    std::uint8_t solid = 0; // 1: solid fill

protected:
    void CopyHatchTo(ISHatchGeom& copy) const;
};

class ISHatchPatGeom : public ISHatchGeom {
public:
    int TypeCode() const override { return 19; }
    void ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) override;
    std::unique_ptr<ISGeom> Clone() const override;

    std::int16_t patternKind = 0;
    std::unique_ptr<ISGeom> pattern;

private:
    // Further records of the pattern list. They are not part of the
    // drawing, but stay alive with the hatch: references read during the
    // load may name them.
    ISDList m_discarded;
};
