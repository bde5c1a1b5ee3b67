// The suite's cursor aid while the engine asks for points: next to the
// cursor it draws the cursor's coordinates in the current UCS (times the
// drawing scale and DIMLFAC, with a unit suffix), and its tooltip names the
// group of the entity under the cursor. One instance for the whole process,
// made when the module is loaded; AcadDb::InstallInputPointFilter registers
// it with a document's input point manager and reverts it.
#pragma once

#include <cstddef>
#include <string>

#include "db/AcGi.h"
#include "ed/AcEdInputPointManager.h"

#include "cvacaddb/SessionModes.h"

class CRVNInputPointFilter : public AcEdInputPointFilter {
public:
    // The characters of the tooltip the host shows; a longer text is cut.
    static constexpr std::size_t kTooltipLength = 64;

    CRVNInputPointFilter();

    // Always eOk.
    Acad::ErrorStatus processInputPoint(const AcEdInputPoint& input,
                                        AcEdInputPointFilterResult& output) override;

    // The two switches are the process's record (SessionModes).
    bool GetShowCoordinates() const { return Modes().showCoordinates; }
    void SetShowCoordinates(bool show) { Modes().showCoordinates = show; }
    bool GetShowGroupNames() const { return Modes().showGroupNames; }
    void SetShowGroupNames(bool show) { Modes().showGroupNames = show; }

    // What the filter drew and set at its last point.
    const ACHAR* GetCoordinateText() const { return m_coordinateText.c_str(); }
    const ACHAR* GetTooltipText() const { return m_tooltip.c_str(); }

    // The coordinate text of a point given in the UCS: x and y times
    // scale * dimlfac with dimdec decimals, each followed by the unit suffix
    // of dimlfac ("m" for 0.001, "km" for 0.000001, the inch mark for 1/25.4).
    static std::wstring CoordinateText(const AcGePoint3d& ucsPoint, double scale, double dimlfac, int dimdec);
    static const ACHAR* UnitSuffix(double dimlfac);

    // Test hook: both flags off, the texts forgotten.
    static void ResetForTests();

private:
    static FilterModes& Modes() { return TheSessionModes().filter; }
    void DrawCoordinates(const AcEdInputPoint& input, AcEdInputPointFilterResult& output);
    void NameGroup(const AcEdInputPoint& input, AcEdInputPointFilterResult& output);

    AcGiTextStyle m_textStyle;
    std::wstring m_tooltip;
    std::wstring m_coordinateText;
};

// The module's instance.
CRVNInputPointFilter* TheCRVNInputPointFilter();
