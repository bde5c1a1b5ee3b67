#pragma once

#include <string>
#include <vector>

#include "db/AcCmColor.h"
#include "db/AcDbObject.h"
#include "db/AcDbObjectId.h"
#include "ge/AcGeTypes.h"

// A multiline style, kept in the multiline-style dictionary
// ("ACAD_MLINESTYLE") under its name: the parallel elements of a multiline
// (offset from the centre line, colour, linetype), its caps and fill.
class AcDbMlineStyle : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbMlineStyle);

    AcDbMlineStyle();
    ~AcDbMlineStyle() override;

    // The host's standard: two elements half a unit to either side.
    void initMlineStyle();
    void set(const AcDbMlineStyle& src, bool checkIfReferenced = true);

    Acad::ErrorStatus setName(const ACHAR* name);
    const ACHAR* name() const;
    Acad::ErrorStatus setDescription(const ACHAR* description);
    const ACHAR* description() const;

    void setShowMiters(bool showThem);
    bool showMiters() const;
    void setStartSquareCap(bool showIt);
    bool startSquareCap() const;
    void setStartRoundCap(bool showIt);
    bool startRoundCap() const;
    void setStartInnerArcs(bool showThem);
    bool startInnerArcs() const;
    void setEndSquareCap(bool showIt);
    bool endSquareCap() const;
    void setEndRoundCap(bool showIt);
    bool endRoundCap() const;
    void setEndInnerArcs(bool showThem);
    bool endInnerArcs() const;
    void setFillColor(const AcCmColor& color);
    AcCmColor fillColor() const;
    void setFilled(bool onOff);
    bool filled() const;
    void setStartAngle(double angle);
    double startAngle() const;
    void setEndAngle(double angle);
    double endAngle() const;

    Acad::ErrorStatus addElement(int& elementIndex, double offset, const AcCmColor& color,
                                 AcDbObjectId linetypeId, bool checkIfReferenced = true);
    Acad::ErrorStatus removeElementAt(int elem);
    int numElements() const;
    void setElement(int elem, double offset, const AcCmColor& color, AcDbObjectId linetypeId);
    void getElementAt(int elem, double& offset, AcCmColor& color, AcDbObjectId& linetypeId) const;

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    // DXF flag bits of the style (group 70).
    enum {
        kFillOn = 1,
        kShowMiters = 2,
        kStartSquare = 16,
        kStartInnerArcs = 32,
        kStartRound = 64,
        kEndSquare = 256,
        kEndInnerArcs = 512,
        kEndRound = 1024
    };
    struct Element {
        double offset = 0.0;
        AcCmColor color;
        AcDbObjectId linetype;
    };
    void setFlag(int bit, bool on);

    std::wstring m_name, m_description;
    int m_flags = 0;
    AcCmColor m_fill;
    double m_startAngle = AcGe::kHalfPi, m_endAngle = AcGe::kHalfPi; // square ends
    std::vector<Element> m_elements;                                 // sorted by offset, largest first
};

// Loads the style named sname from the multiline style file fname (found
// through the host's file search) into the working drawing's dictionary.
Acad::ErrorStatus acdbLoadMlineStyleFile(const ACHAR* sname, const ACHAR* fname);
