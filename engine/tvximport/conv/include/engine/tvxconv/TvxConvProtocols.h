// TvxConvProtocols: the dimension conversion protocols of the Tarvix import,
// a protocol extension of the host's dimension classes. Apply copies the
// Tarvix geometry of a dimension element onto a new host dimension and
// expresses its arrows, extension lines, text, tolerances, prefix, suffix and
// unit factor as the host's properties and dimension-variable overrides.
#pragma once

#include <string>

#include "db/AcRxObject.h"

class AcDbDimension;
class AcDbDimStyleTableRecord;
class ISDimensionGeom;

// The registered name of the protocol class.
inline constexpr const wchar_t* kTvxConvProtocolsName = L"TvxConvProtocols";

class TvxConvProtocols : public AcRxObject {
public:
    static AcRxClass* desc();
    AcRxClass* isA() const override;
    ~TvxConvProtocols() override = default;

    // dim is open for write and not yet in the drawing; style is open for read.
    virtual void Apply(AcDbDimension* dim, ISDimensionGeom* element, AcDbDimStyleTableRecord* style) = 0;
};

class TvxConvDimProto : public TvxConvProtocols {
public:
    void Apply(AcDbDimension* dim, ISDimensionGeom* element, AcDbDimStyleTableRecord* style) override;

    // Forgets the arrow block made last, so the next one is made again.
    static void ResetArrowCache();
    // The name of the arrow block made last (empty when none).
    static const std::wstring& ArrowCache();

    // The arrow block of the element's arrow code and its size.
    static void GetArrowBlock(ISDimensionGeom* element, AcDbDimStyleTableRecord* style, std::wstring& name,
                              double& size);
    static void SetArrows(AcDbDimension* dim, ISDimensionGeom* element, AcDbDimStyleTableRecord* style);
    static void SetExtLines(AcDbDimension* dim, ISDimensionGeom* element, AcDbDimStyleTableRecord* style);
    static void SetDimFormat(AcDbDimension* dim, ISDimensionGeom* element, AcDbDimStyleTableRecord* style);
    static void SetTolerances(AcDbDimension* dim, ISDimensionGeom* element, AcDbDimStyleTableRecord* style);
    static void SetDimText(AcDbDimension* dim, ISDimensionGeom* element, AcDbDimStyleTableRecord* style);

    // A tolerance text as a number: the whole text must read, a comma counts
    // as the decimal point; the process locale is not looked at.
    static bool ReadNumber(const std::wstring& text, double& value);
};

class TvxConvAlignDimProto : public TvxConvDimProto {
public:
    void Apply(AcDbDimension* dim, ISDimensionGeom* element, AcDbDimStyleTableRecord* style) override;
};

class TvxConvRotDimProto : public TvxConvDimProto {
public:
    void Apply(AcDbDimension* dim, ISDimensionGeom* element, AcDbDimStyleTableRecord* style) override;
};

class TvxConvOrdinateDimProto : public TvxConvDimProto {
public:
    void Apply(AcDbDimension* dim, ISDimensionGeom* element, AcDbDimStyleTableRecord* style) override;
};

class TvxConvRadDimProto : public TvxConvDimProto {
public:
    void Apply(AcDbDimension* dim, ISDimensionGeom* element, AcDbDimStyleTableRecord* style) override;
};

class TvxConvAng2LDimProto : public TvxConvDimProto {
public:
    void Apply(AcDbDimension* dim, ISDimensionGeom* element, AcDbDimStyleTableRecord* style) override;
};

class TvxConvAng3PDimProto : public TvxConvDimProto {
public:
    void Apply(AcDbDimension* dim, ISDimensionGeom* element, AcDbDimStyleTableRecord* style) override;
};

// Creates the run-time class and attaches one protocol object to each host
// dimension class. Nothing removes them.
void RegisterTvxConvProtocols();

// The protocol object of a dimension, null when it has none.
TvxConvProtocols* TvxConvProtocolsOf(const AcDbDimension* dim);
