// The German conversion report "tvxconv.txt": configuration, statistics and
// times of each Convert pass. Written in code page 1252 with CR LF line ends,
// as a text-mode file of the platform's C runtime comes out.
#include <algorithm>
#include <cstdio>
#include <string>

#include "common/AnsiText.h"
#include "engine/tvxconv/GeomArxView.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "tvx/ISGeomModel.h"
#include "win/WinFile.h"

namespace {

// The last line written through the duplicate test, for the whole process.
std::wstring& LastLine() {
    // Constructed on first use and shared by every view in the process, so a message written by
    // one view also suppresses the same message from the next until ForgetLastReportLine clears
    // it.
    static std::wstring line;
    return line;
}

std::string Format(const char* format, double value) {
    char buffer[512];
    // snprintf returns the length the whole text would have had, or a negative value on failure.
    // The result is therefore capped at the 511 characters that fit before the terminator, and a
    // failure gives an empty text.
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
    return std::string(buffer, n > 0 ? std::min<std::size_t>(n, sizeof buffer - 1) : 0);
}

// The argument types pick the overload, so a format passed here must hold one integer conversion;
// a %f format needs a double argument to reach the overload above.
std::string Format(const char* format, int a) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, format, a);
    return std::string(buffer, n > 0 ? std::min<std::size_t>(n, sizeof buffer - 1) : 0);
}

std::string Format(const char* format, int a, int b) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, format, a, b);
    return std::string(buffer, n > 0 ? std::min<std::size_t>(n, sizeof buffer - 1) : 0);
}

std::string Format(const char* format, int a, int b, int c) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return std::string(buffer, n > 0 ? std::min<std::size_t>(n, sizeof buffer - 1) : 0);
}

// A text with German letters, in the report's code page.
std::string Ansi(const wchar_t* text) {
    return WideToAnsi(text);
}

} // namespace

// The reference is to the shared text itself, so its value changes with the next WriteOnce; a
// caller that needs the old line later must copy it.
const std::wstring& GeomArxView::LastReportLine() {
    return LastLine();
}

// WriteOnce then compares with an empty text, so a message equal to the previous one is written
// again.
void GeomArxView::ForgetLastReportLine() {
    LastLine().clear();
}

std::wstring GeomArxView::ReportFileName() const {
    return m_reportFileName.empty() ? std::wstring(L"tvxconv.txt") : m_reportFileName;
}

// Only the first letter of the mode counts: "a" or "at" appends, while anything else, null
// included, starts the file anew. An earlier report is closed first so that its handle is not
// lost.
void GeomArxView::OpenReport(const char* mode) {
    CloseReport();
    const std::wstring name = ReportFileName();
    // Binary: the line ends are written as CR LF here.
    const wchar_t* wideMode = (mode && mode[0] == 'a') ? L"ab" : L"wb";
    m_report = _wfopen(name.c_str(), wideMode);
    // A failed open is kept only in this flag. The writers test m_report and return quietly, so
    // the conversion goes on without a report.
    m_reportFailed = m_report == nullptr;
}

void GeomArxView::CloseReport() {
    if (m_report) std::fclose(m_report);
    // Cleared so that a second close does nothing and later writes are dropped.
    m_report = nullptr;
}

void GeomArxView::WriteRawNarrow(const std::string& bytes) {
    if (!m_report) return;
    std::string out;
    out.reserve(bytes.size() + 16);
    for (char c : bytes) {
        // The stream is binary, so the runtime adds no carriage return of its own. Callers pass
        // bare "\n"; "a\nb" goes out as four bytes.
        if (c == '\n') out += '\r';
        out += c;
    }
    std::fwrite(out.data(), 1, out.size(), m_report);
}

void GeomArxView::WriteRaw(const std::wstring& text) {
    WriteRawNarrow(WideToAnsi(text));
}

// Only the line written here just before is compared: A, A gives one line, but A, B, A gives
// three. Text from WriteRaw or WriteRawNarrow does not change the remembered line. With no report
// open nothing is remembered, so a dropped message can still appear later.
void GeomArxView::WriteOnce(const std::wstring& line) {
    if (!m_report || line == LastLine()) return;
    WriteRaw(line);
    LastLine() = line;
}

void GeomArxView::WriteReportMessage(const wchar_t* text) {
    // A std::wstring must not be built from a null pointer. The message has to carry its own line
    // end, as none is added.
    if (!text) return;
    WriteOnce(text);
}

void GeomArxView::WriteScaleHeader(double scale) {
    if (!m_report) return;
    // The rule ends without a line break, so the text that follows has to begin with one, as the
    // statistics do.
    const char* rule = " : \n-------------------------------------------------";
    // The larger side of the ratio is printed as a whole number: 50 gives "1:50", 0.5 gives "2:1",
    // and 0.3 is rounded to "3:1".
    if (scale >= 1)
        WriteRawNarrow(Ansi(L"\n\nKonvertierung der Elemente mit Maßstab ") + Format("1:%.0f", scale) + rule);
    else
        WriteRawNarrow(Ansi(L"\n\nKonvertierung der Elemente mit Maßstab ") + Format("%.0f:1", 1 / scale) +
                       rule);
}

// The text factors of the settings, read once per view; the report's
// configuration lists them.
double GeomArxView::SingleLineTextFactor() {
    // Zero means not read yet, so a setting of zero is fetched again on each call. The member
    // keeps the raw setting; the replacement 1.0 for values that are not positive is only
    // returned.
    if (m_singleLineFactor == 0) m_singleLineFactor = TvxConvSettings::Instance().GetSingleLineFactor();
    return m_singleLineFactor > 0 ? m_singleLineFactor : 1.0;
}

double GeomArxView::ParagraphTextFactor() {
    if (m_paragraphFactor == 0) m_paragraphFactor = TvxConvSettings::Instance().GetParagraphFactor();
    return m_paragraphFactor > 0 ? m_paragraphFactor : 1.0;
}

double GeomArxView::LineSpacingFactor() {
    if (m_lineSpacingFactor == 0) m_lineSpacingFactor = TvxConvSettings::Instance().GetLineSpacingFactor();
    return m_lineSpacingFactor > 0 ? m_lineSpacingFactor : 1.0;
}

void GeomArxView::WriteConfiguration() {
    if (!m_report) return;
    const TvxConvSettings& settings = TvxConvSettings::Instance();
    ISGeomModel* model = Model();
    // The whole block is gathered first and goes out in one write, where its line ends are
    // converted.
    std::string out;
    // Without a model the labels still appear, with nothing after them.
    out += "Tarvix-Zeichnung: " + (model ? WideToAnsi(model->fileName) : std::string()) + "\n";
    out += "Version: " + (model ? model->versionString : std::string()) + "\n";
    out += "--------------------------------------------\n\n";
    out += "\nKonfiguration:\n--------------\n";
    switch (settings.GetGroupMode()) {
    case 0:
        out += "Tarvix Gruppen nach Corvane Gruppen.\n";
        break;
    case 1:
        out += Ansi(L"Tarvix Gruppen nach AutoCAD Blöcken.\n");
        break;
    case 2:
        out += Ansi(L"Gleiche Tarvix Gruppen nach mehrfachreferenzierten AutoCAD Blöcken.\n");
        break;
    // Any mode outside 0 to 2 is reported as ignoring the groups.
    default:
        out += "Tarvix Gruppen ignorieren.\n";
        break;
    }
    out += settings.GetHatchMode() != 0 ? Ansi(L"Tarvix Schraffuren nach AutoCAD Blöcken.\n")
                                        : "Tarvix Schraffuren nach AutoCAD Schraffuren.\n";
    switch (settings.GetTextMode()) {
    case 0:
        out += "Einzeilige Tarvix Texte nach einzeiligen AutoCAD Texten.\n";
        out += "Mehrzeilige Tarvix Texte nach AutoCAD Absatztexten.\n";
        break;
    case 1:
        out += "Alle Tarvix Texte nach einzeiligen AutoCAD Texten.\n";
        break;
    default:
        out += "Alle Tarvix Texte nach AutoCAD Absatztexten.\n";
        break;
    }
    // These calls print the factor in effect, not the raw setting: a setting of -2 appears as
    // 1.000000. They also fill the view's cached factors.
    out += Ansi(L"Textfaktor für einzeilige Texte: ") + Format("%f\n", SingleLineTextFactor());
    out += Ansi(L"Textfaktor für Absatztexte: ") + Format("%f\n", ParagraphTextFactor());
    out += Ansi(L"Faktor für Zeilenabstand von Absatztexten: ") + Format("%f\n", LineSpacingFactor());
    out += settings.GetDimOrdinate() != 0 ? Ansi(L"Tarvix NC-Maße nach AutoCAD Koordinatenmaße.\n")
                                          : Ansi(L"Tarvix NC-Maße nach Corvane NC-Maße.\n");
    out += settings.GetLayerInfo() != 0 ? "Tarvix Ebenenkommentar als AutoCAD Layername.\n"
                                        : "AutoCAD Layernamen aus Konfigurationsdatei.\n";
    WriteRawNarrow(out);
}

void GeomArxView::WriteStatistics() {
    if (!m_report) return;
    const Statistics& s = m_stats;
    const std::string equals(46, '=');
    std::string out;
    out += "\n\nStatistik:\n----------\n";
    out += "\t\tGesamt\tFehler\n";
    out += equals + "\n";
    out += Format("Linien\t\t%d\t%d\tTangenten: %d\n", s.lines, s.lineErrors, s.tangents);
    // The label already reaches past the first tab stop, so one tab brings it to the column that
    // "Linien" needs two for.
    out += Ansi(L"Kreisbögen") + Format("\t%d\t%d\tEckenrundungen: %d\n", s.arcs, s.arcErrors, s.fillets);
    out += Format("Kreise\t\t%d\t%d\n", s.circles, s.circleErrors);
    out += Format("Ellipsen\t%d\t%d\n", s.ellipses, s.ellipseErrors);
    out += Format("Splines\t\t%d\t%d\n", s.splines, s.splineErrors);
    out += Format("Texte\t\t%d\t%d\tFontfehler: %d\n", s.texts, s.textErrors, s.fontErrors);
    out += Ansi(L"Bemaßungen") + Format("\t%d\t%d\t", s.dimensions, s.dimensionErrors) + Ansi(L"Blöcke") +
           Format(": %d\n", s.dimensionBlocks);
    out += Format("Konstr.Linien\t%d\t%d\n", s.constructionLines, s.constructionLineErrors);
    out += Format("Marker\t\t%d\t%d\n", s.markers, s.markerErrors);
    out += Format("Gruppen\t\t%d\t%d\tLeer: %d\n", s.groups, s.groupErrors, s.emptyGroups);
    out += Format("Schraffuren\t%d\t%d\tSonderschraffur: %d\n", s.hatches, s.hatchErrors, s.specialHatches);
    // The breakdown of area errors is written only when there are some; otherwise a single line
    // keeps the table short.
    if (s.areaErrors != 0) {
        out += Ansi(L"Flächen") +
               Format("\t\t%d\t%d\tKeine Boundaries: %d\n", s.areas, s.areaErrors, s.areasWithoutBoundary);
        out += Format("\t\t\t\tOffen: %d\n", s.openAreas);
        out += Ansi(L"\t\t\t\tUngültiges Element: ") + Format("%d\n", s.invalidAreas);
    } else {
        out += Ansi(L"Flächen") + Format("\t\t%d\t%d\n", s.areas, s.areaErrors);
    }
    // Tangents and fillets are left out because ConvertLine and ConvertArc count them in addition
    // to the line, arc or circle itself. Unknown elements have their own line below.
    const int total = s.lines + s.arcs + s.circles + s.ellipses + s.splines + s.texts + s.dimensions +
                      s.constructionLines + s.markers + s.groups + s.hatches + s.areas;
    // Font errors are added beside text errors, whereas the detailed area counters are not, as
    // they only break down the area errors.
    const int errors = s.lineErrors + s.arcErrors + s.circleErrors + s.ellipseErrors + s.splineErrors +
                       s.textErrors + s.fontErrors + s.dimensionErrors + s.constructionLineErrors +
                       s.markerErrors + s.groupErrors + s.hatchErrors + s.areaErrors;
    out += equals + "\n";
    out += Format("Gesamt:\t\t%d\t%d\n\n", total, errors);
    out += Format("Unbekannte Elemente:\t%d\n", s.otherElements);
    // A start of zero means that no times were taken. Each span begins where the one before ended,
    // so four time stamps give three durations. Dividing by 1000.0 turns 2500 into 2.50 seconds
    // and also selects the double overload of Format.
    if (m_readStart != 0) {
        out += Format("\nEinlesen der Tarvix Zeichnung: %.2f sec\n", (m_convStart - m_readStart) / 1000.0);
        out += Format("Konvertierung: %.2f sec\n", (m_convEnd - m_convStart) / 1000.0);
        out += Format("Schraffuren erzeugen: %.2f sec\n", (m_hatchEnd - m_convEnd) / 1000.0);
    }
    WriteRawNarrow(out);
}
