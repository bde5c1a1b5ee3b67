// GeomArxView: turns a loaded Tarvix drawing into host entities in the
// current drawing. A view of the model: made by the foreign drawing service
// for one job, it walks the model's element tree when Convert is called,
// counts what it met and writes the German conversion report.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "common/ISComponent.h"
#include "db/AcDbObjectId.h"
#include "engine/tvxconv/HatchPatternDialog.h"
#include "tvx/ISDimensionGeom.h"
#include "tvx/ISGeomModel.h"

class AcadDb;
class AcDbBlockTableRecord;
class AcDbDimStyleTableRecord;
class AcDbEntity;
class ISGeom;
class ISGroupGeom;
class ISPenGeom;
class ISArcGeom;
class ISArcCrossGeom;
class ISDimensionGeom;
class ISEllipsisGeom;
class ISLineGeom;
class ISMarkerGeom;
class ISSplineGeom;
class ISTextGeom;
class ISHatchGeom;
class ISContourGeom;
class AcGeMatrix3d;

// Where the conversion finds its numbered texts (the engine's catalogue);
// without a source the catalogue's missing-number text is used.
using TvxConvMessageSource = const std::wstring& (*)(int number);
void SetTvxConvMessageSource(TvxConvMessageSource source);

class GeomArxView : public ISComponentView {
public:
    // The statistics counters of the report.
    struct Statistics {
        int lines = 0, lineErrors = 0, tangents = 0, arcs = 0, arcErrors = 0, circles = 0, circleErrors = 0,
            fillets = 0, ellipses = 0, ellipseErrors = 0, splines = 0, splineErrors = 0, dimensions = 0,
            dimensionErrors = 0, dimensionBlocks = 0, texts = 0, textErrors = 0, fontErrors = 0,
            constructionLines = 0, constructionLineErrors = 0, markers = 0, markerErrors = 0, groups = 0,
            groupErrors = 0, emptyGroups = 0, hatches = 0, hatchErrors = 0, specialHatches = 0, areas = 0,
            areaErrors = 0, areasWithoutBoundary = 0, openAreas = 0, invalidAreas = 0, otherElements = 0;
    };
    // Model element to the host entity made for it. Filled once in pass
    // order and read after the pass: kept as a list, sorted on first read; a
    // later entry for the same element wins. An absent key reads as null.
    class ElementMap {
    public:
        void Set(const ISGeom* element, AcDbObjectId id);
        AcDbObjectId Get(const ISGeom* element) const;
        std::size_t Size() const { return m_entries.size(); }
        void Reserve(std::size_t n) { m_entries.reserve(n); }

    private:
        struct Entry {
            const ISGeom* element;
            AcDbObjectId id;
        };
        mutable std::vector<Entry> m_entries;
        mutable std::size_t m_sorted = 0; // entries sorted so far
    };

    explicit GeomArxView(ISGeomModel* model);
    ~GeomArxView() override;

    // Converts the whole model into one new group of the system (no report,
    // no progress, no scale filter); on success the group's dictionary id is
    // written to groupId, else it is left as it was.
    virtual void InsertAsGroup(AcDbObjectId& groupId);
    // One full conversion pass with report; filter -1 converts every element.
    virtual void Convert(double scaleFilter, bool newReport);
    // 0 converted, 1 not (failure, filtered out, no entity of its own), 2 a
    // group made empty.
    int ConvertElement(ISGeom* element, AcDbBlockTableRecord* block, int groupMode, ElementMap& map);

    // The caller's slot of the drawing access object; an empty slot is filled
    // with the current document's when an entry operation starts.
    void SetDatabaseSlot(AcadDb** slot) { m_dbSlot = slot; }
    // Clock in milliseconds taken just before the model was loaded.
    void SetReadStart(int ticks) { m_readStart = ticks; }
    // Whether Convert records its changes for undo. A drawing made for the
    // model needs no undo of it (off, the default); an import into a drawing
    // that holds work must be one step U takes back.
    void SetUndoRecording(bool on) { m_undoRecording = on; }
    static int ClockMs();

    // Auxiliary operations.
    void Reset();
    void SetReportFile(const wchar_t* name);
    void CollectScales(std::vector<double>& scales, const ISGroupGeom* group) const;
    void StartProgress();

    // The report.
    void OpenReport(const char* mode);
    void CloseReport();
    bool HasReport() const { return m_report != nullptr; }
    // The report's file name, and whether the last pass could not open it.
    std::wstring ReportFileName() const;
    bool ReportFailed() const { return m_reportFailed; }
    void WriteConfiguration();
    void WriteScaleHeader(double scale);
    void WriteStatistics();
    void WriteReportMessage(const wchar_t* text);

    // Host resources and pen properties.
    void InitLinetypes();
    void InitLayers();
    void OpenDimStyles();
    int PenColor(int pen);
    int FillColor(int number);
    int PenLineWeight(int pen);
    AcDbObjectId LayerByNumber(int layer);
    AcDbObjectId ElementLayer(const ISPenGeom& element);
    AcDbObjectId LinetypeByNumber(int number);
    AcDbObjectId MlineStyleByNumber(int number);
    AcDbObjectId TextStyleForFont(const wchar_t* fontSet);
    double SingleLineTextFactor();
    double ParagraphTextFactor();
    double LineSpacingFactor();
    int TextMode();
    void ApplyPenProperties(AcDbEntity* entity, const ISPenGeom& element);

    // The group mode of ConvertElement for a "TVXGruppen" setting: 0 groups
    // become blocks, 1 groups of the system, 2 dissolved.
    static int GroupModeFor(int setting);
    // The direction of (x, y) in [0, 2pi).
    static double DirectionAngle(double x, double y);

    // A text as single-line texts (one per line) or as one paragraph text,
    // with the text already mapped to the host's fonts. 0 made, 1 not.
    int CreateDText(ISTextGeom& text, const std::wstring& mapped, AcDbBlockTableRecord* block,
                    ElementMap& map);
    int CreateMText(ISTextGeom& text, const std::wstring& mapped, AcDbBlockTableRecord* block,
                    ElementMap& map);

    // A group as a group of the system: 0 made, 1 failed, 2 made but empty.
    int ConvertGroupToGroup(AcDbBlockTableRecord* block, ISGroupGeom& group, ElementMap& map);
    // A group as a block definition (made, or an equal one reused) with the
    // transform and drawing scale its reference needs. 0 made or reused, 1 not.
    int ConvertGroupToBlock(AcDbObjectId& blockId, ISGroupGeom& group, ElementMap& map, AcGeMatrix3d& xform,
                            double& scale);
    // Links of the dimensions made from the element (a group: from its
    // members) to the chains and entities they belong to.
    void AssociateDimensions(ISGeom* element, AcDbBlockTableRecord* block, ElementMap& map);
    void LinkContinuedChain(ISDimensionGeom& element, ElementMap& map, AcDbObjectId dimId);
    void LinkNCChain(ISDimensionGeom& element, AcDbBlockTableRecord* block, ElementMap& map,
                     AcDbObjectId dimId);
    // Ties the entity to the dimension's first (1) or second (2) point.
    bool LinkDimensionPoint(AcDbObjectId entityId, AcDbObjectId dimId, int index);
    bool LinkDimensionToCurve(AcDbObjectId entityId, AcDbObjectId dimId);

    // The group name InsertAsGroup takes from a model's file name: the base
    // name without its extension, at most 20 characters.
    static std::wstring GroupNameForModel(const std::wstring& fileName);
    // A hatch, pattern hatch or contour: the boundary from the converted
    // members, as an associative hatch. 0 made, 1 not.
    int ConvertHatch(AcDbBlockTableRecord* block, ISGroupGeom& element, ElementMap& map);
    // Closed chains of the curves (taken off the list in order), with lines
    // closing small gaps; a chain that does not close gives no loop.
    void BuildBoundaryLoops(AcDbBlockTableRecord* block, std::vector<AcDbObjectId>& curveIds,
                            std::vector<std::vector<AcDbObjectId>>& loops);
    // A remembered answer for an equal pattern element, or the hatch pattern
    // dialog over a preview; values the dialog does not give stay as passed.
    void ChooseHatchPattern(AcDbBlockTableRecord* block, const AcDbObjectIdArray& boundary, ISGeom& pattern,
                            std::wstring& name, double& scale, double& angle, int& isDouble, int& colour);
    const std::vector<HatchAnswer>& HatchAnswerList() const { return m_hatchAnswers; }

    // The block name of a group name: at most 20 characters, each other than a
    // letter, digit, "$", "-" or "_" replaced by "_".
    static std::wstring BlockNameForGroup(const std::wstring& name);

    const Statistics& Stats() const { return m_stats; }
    Statistics& Stats() { return m_stats; }
    double ScaleFactor() const { return m_scaleFactor; }
    double ScaleFilter() const { return m_scaleFilter; }
    int ProgressPosition() const { return m_progress; }
    AcDbDimStyleTableRecord* MainDimStyle() const { return m_mainDimStyle; }
    AcDbDimStyleTableRecord* RadialDimStyle() const { return m_radialDimStyle; }

    // The process-wide memory of the last line written through the duplicate
    // test.
    static const std::wstring& LastReportLine();
    static void ResetForTests();

private:
    // The model observed; null once the model is gone.
    ISGeomModel* Model() const { return static_cast<ISGeomModel*>(GetComponent()); }
    AcadDb* Db() const { return m_dbSlot ? *m_dbSlot : nullptr; }
    bool FillDatabaseSlot();
    void SetProgress(double fraction);
    bool PassesScaleFilter(const ISGeom& element) const;
    void CloseDimStyles();
    void WriteRaw(const std::wstring& text);
    void WriteRawNarrow(const std::string& bytes);
    // Writes the line unless it equals the last line written this way.
    void WriteOnce(const std::wstring& line);
    static void ForgetLastReportLine();

    // Appends the entity into the block; on failure deletes it and counts
    // an error. 0 made, 1 not.
    int Append(AcDbEntity* entity, const ISGeom& element, AcDbBlockTableRecord* block, ElementMap& map,
               int& errorCounter);
    int ConvertLine(ISLineGeom& line, AcDbBlockTableRecord* block, ElementMap& map);
    int ConvertArc(ISArcGeom& arc, AcDbBlockTableRecord* block, ElementMap& map);
    int ConvertArcCross(ISArcCrossGeom& arc, AcDbBlockTableRecord* block, ElementMap& map);
    int ConvertEllipse(ISEllipsisGeom& ellipse, AcDbBlockTableRecord* block, ElementMap& map);
    int ConvertSpline(ISSplineGeom& spline, AcDbBlockTableRecord* block, ElementMap& map);
    int ConvertMarker(ISMarkerGeom& marker, AcDbBlockTableRecord* block, ElementMap& map);
    int ConvertConstructionLine(ISLineGeom& line, AcDbBlockTableRecord* block, ElementMap& map);
    int ConvertCircle(const ISArcGeom& arc, AcDbBlockTableRecord* block, ElementMap& map, bool& appended);
    int ConvertText(ISTextGeom& text, AcDbBlockTableRecord* block, ElementMap& map);
    int ConvertDimension(ISDimensionGeom& dim, AcDbBlockTableRecord* block, ElementMap& map);
    // A group or coordinate mark in the given group mode.
    int ConvertGroupElement(ISGroupGeom& group, AcDbBlockTableRecord* block, int groupMode, ElementMap& map);
    int ConvertHatchElement(ISHatchGeom& hatch, AcDbBlockTableRecord* block, int groupMode, ElementMap& map);
    int ConvertContour(ISContourGeom& contour, AcDbBlockTableRecord* block, int groupMode, ElementMap& map);
    int ConvertHatchWithReactorBlock(ISGroupGeom& element, AcDbBlockTableRecord* block, int groupMode,
                                     ElementMap& map);
    // A group made into a block and placed by a block reference.
    int ConvertGroupAsBlockReference(ISGroupGeom& group, AcDbBlockTableRecord* block, ElementMap& map);

    AcadDb** m_dbSlot = nullptr;
    AcadDb* m_ownSlot = nullptr;
    std::array<AcDbObjectId, 64> m_linetypes{};
    std::array<AcDbObjectId, 64> m_mlineStyles{};
    std::array<AcDbObjectId, 256> m_layers{};
    std::array<AcDbObjectId, 256> m_penLayers{};
    std::array<int, 256> m_penColors{};
    std::array<int, 256> m_fillColors{};
    std::array<int, 16> m_lineWeights{};
    int m_textMode = -1;
    double m_singleLineFactor = 0.0;
    double m_paragraphFactor = 0.0;
    double m_lineSpacingFactor = 0.0;
    AcDbObjectId m_stdTextStyle;
    AcDbObjectId m_massTextStyle;
    AcDbDimStyleTableRecord* m_mainDimStyle = nullptr;
    AcDbDimStyleTableRecord* m_radialDimStyle = nullptr;
    double m_scaleFactor = 1.0;
    double m_scaleFilter = -1.0;
    bool m_undoRecording = false;
    int m_symbolLayerMode = 1;
    int m_elementCount = 0;
    int m_elementIndex = 0;
    int m_progress = 0;
    std::FILE* m_report = nullptr;
    bool m_reportFailed = false;
    std::wstring m_reportFileName; // empty: "tvxconv.txt"
    Statistics m_stats;
    int m_readStart = 0;
    int m_convStart = 0;
    int m_convEnd = 0;
    int m_hatchEnd = 0;
    // The running chain of dimensions evaluated into plain elements.
    ISDimensionChain m_dimChain;
    // The hatch pattern answers given to be remembered, for the view's life.
    std::vector<HatchAnswer> m_hatchAnswers;
};
