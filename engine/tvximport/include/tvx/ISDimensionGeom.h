// ISDimensionGeom: one Tarvix dimension, kept as Tarvix stored it, with the
// geometric operations that place a host dimension and an evaluation into
// plain lines, arcs and texts for dimensions no host class fits.
#pragma once

#include "tvx/ISPenGeom.h"

#include <string>

class ISGroupGeom;
class ISTextGeom;

// What a chain of dimensions carries from one evaluated dimension to the
// next: how many dimensions of the running chain have been evaluated (0: no
// chain runs), which decides whether a chained dimension begins with an
// arrow or with a dot. Whoever evaluates the dimensions of one drawing in
// order keeps one chain for them.
struct ISDimensionChain {
    int counter = 0;
};

class ISDimensionGeom : public ISPenGeom {
public:
    // kind codes
    static constexpr std::uint8_t kLinear = 0;
    static constexpr std::uint8_t kAngular = 1;
    static constexpr std::uint8_t kRadius = 2;
    static constexpr std::uint8_t kAligned = 4;
    static constexpr std::uint8_t kHalf = 8;
    static constexpr std::uint8_t kSingleArrowAngle = 16;
    static constexpr std::uint8_t kRotated = 32;

    int TypeCode() const override { return 7; }
    void ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) override;
    void ResolveReferences(const ISGeomIdHash& hash) override;
    void Scale(double) override {}
    void Transform(const ISMatrix&) override {}
    // A dimension is never copied.
    std::unique_ptr<ISGeom> Clone() const override { return nullptr; }
    ISPoint ClosestPoint(const ISPoint&) const override { return defPoint1; }
    ISPoint ClosestCarrierPoint(const ISPoint&) const override { return defPoint1; }

    // Value text normalisation and the rules for old files, run after reading.
    void Normalize(int version);

    double Measurement() const;
    double DimLineAngle(int end) const;
    double ExtLineAngle(int end) const;
    ISPoint DimLineEnd(int end) const;
    ISPoint ExtLineEnd(int end) const;
    double TextWidth() const;
    // Symbol, value, unit and suffix; sets symbol from textFlags.
    std::wstring BuildText();
    ISPoint RefPoint() const;
    ISPoint ArcTextPoint() const;
    ISPoint TextPoint() const;
    double ArrowLength() const;
    // Exchanges the two ends of a running dimension for the host.
    void SwapEnds();
    // Appends the dimension as lines, arcs and texts to the group, as the
    // next dimension of the chain.
    void Evaluate(ISGroupGeom& group, ISDimensionChain& chain);
    // The same for a dimension evaluated on its own (a chain of its own).
    void Evaluate(ISGroupGeom& group);

    // The first and second leg directions of the angular kinds.
    double FirstLegAngle() const;
    double SecondLegAngle() const;
    bool IsArcLength() const { return (orientation & 0x10) != 0; }
    bool IsRunning() const { return (layoutFlags & 0x04) != 0; }

    ISPoint defPoint1;
    ISPoint defPoint2;
    std::int32_t refId1 = 0; // ids as stored in the file
    std::int32_t refId2 = 0;
    ISGeom* refElem1 = nullptr; // resolved after the load; not owned
    std::uint8_t refInfo1 = 0;
    ISGeom* refElem2 = nullptr;
    std::uint8_t refInfo2 = 0;
    ISPoint centre;
    double lineDistance = 0.0;
    double textGap = 0.0;
    double unitFactor = 0.0;
    double textRatio = 0.0;
    double angle = 0.0;
    double extOffset = 0.0;
    std::uint8_t decimals = 0;
    std::uint8_t arrowCode = 0;
    std::uint8_t tolMode = 0;
    std::uint8_t layoutFlags = 0;
    std::uint8_t extFlags = 0;
    std::uint8_t kind = 0;
    std::uint8_t orientation = 0;
    std::uint8_t textFlags = 0;
    float textHeight = 0.0f;
    float charSpacing = 0.0f;
    std::wstring fontName;
    std::uint8_t keepZeros = 0;
    std::wstring valueText;
    std::wstring upperTol;
    std::wstring lowerTol;
    std::uint8_t symbol = 32;
    std::wstring suffixText;

private:
    struct Evaluation;
    void AddArrow(Evaluation& ev, const ISPoint& at, double direction, bool dotFamily = false) const;
    void AddExtensionLine(Evaluation& ev, int end, double gap) const;
    void AddStraightDimLine(Evaluation& ev, double x) const;
    void AddAngularLeg(Evaluation& ev, int leg, double d, double direction) const;
    void AddChainArrows(Evaluation& ev) const;
    ISTextGeom* AddText(Evaluation& ev, double w, double x);
    void AddTextDecoration(Evaluation& ev, const ISTextGeom& text, double l) const;
    void AddToleranceTexts(Evaluation& ev, const ISTextGeom& text) const;
    std::unique_ptr<ISTextGeom> MakeText();
    double UnitSuffixWidthChars() const;
    double DistanceForArcEnd() const;
};
