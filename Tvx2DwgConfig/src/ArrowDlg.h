// CArrowDlg: the dimension page's arrowhead change dialog (142), and the
// arrowheads it offers.
#pragma once

#include <array>

#include "ui/Dialog.h"

struct ArrowHead {
    const wchar_t* display;
    const char* stored;
};

// The display texts in the order the change dialog lists them.
inline constexpr std::array<ArrowHead, 21> kArrowHeads{{
    {L"Konvertieren", ""},
    {L"Geschlossen/gefüllt", "."},
    {L"Geschlossen leer", "_ClosedBlank"},
    {L"Geschlossen", "_Closed"},
    {L"Punkt", "_Dot"},
    {L"Architektonisch", "_Archtick"},
    {L"Schräg", "_Oblique"},
    {L"Offen", "_Open"},
    {L"Ausgangspunkt", "_Origin"},
    {L"Ausgangspunkt 2", "_Origin2"},
    {L"Rechter Winkel", "_Open90"},
    {L"Offen 30", "_Open30"},
    {L"Punkt klein", "_DotSmall"},
    {L"Punkt leer", "_DotBlank"},
    {L"Punkt klein leer", "_Small"},
    {L"Quadrat", "_BoxBlank"},
    {L"Quadrat gefüllt", "_BoxFilled"},
    {L"Bezugsdreieck", "_DatumBlank"},
    {L"Bezugsdreieck gefüllt", "_DatumFilled"},
    {L"Intergral", "_Integral"},
    {L"Kein", "_None"},
}};

// The arrowhead change dialog (142).
class CArrowDlg : public CDialog {
public:
    CArrowDlg();
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    CString m_kind;
    CString m_block;
};
