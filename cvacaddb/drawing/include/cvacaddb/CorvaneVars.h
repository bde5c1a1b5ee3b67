// CorvaneVars: the per-drawing settings object under "CV_VARS" of the
// named-objects dictionary. The document's record keeps it open between
// calls; every accessor takes a trailing flag that closes the current
// document's object again, and every setter leaves a change code that the
// panels read when the object is modified.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "db/AcDbObject.h"
#include "ge/AcGeMatrix3d.h"
#include "ge/AcGeVector3d.h"

class AcApDocument;

class CorvaneVars : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(CorvaneVars);

    // Which setting a setter changed last (0: none the panels show).
    typedef int VarChanged;

    enum DimType { kDimAligned = 0, kDimRotated = 1 };
    enum DimArrowType { kArrowBlock = 0, kArrowOblique = 1, kArrowDot = 2, kArrowNone = 3 };
    enum DimArrowStyle { kArrowOpen = 0, kArrowClosed = 1, kArrowFilled = 2 };
    enum DimArrowAngle { kArrow15 = 0, kArrow20 = 1, kArrow30 = 2, kArrow90 = 3 };

    // Version written by dwgOutFields (2 when saving for the older release).
    static constexpr Adesk::UInt8 kCurrentVersion = 3;
    // The text "CV_VARS" is the dictionary key and the DXF name.
    static const ACHAR* const kDictKey;

    CorvaneVars();
    ~CorvaneVars() override;

    // Registers the run-time class (or reuses ours); another class of the
    // same name stops the host with "Class mismatch".
    static void RegisterClass();
    // Test hook: as a new process starts, the class dictionary without the
    // name (whichever class holds it), no class of ours, and the display flags
    // of the coordinates and group names off. No object of the class may be
    // alive.
    static void ResetForTests();

    void Init(AcApDocument* doc);
    AcApDocument* Document() const { return m_doc; }
    void SetDocument(AcApDocument* doc) { m_doc = doc; }

    void DisplayScaleAndFormat(bool close);
    void UpdateDINFormat();
    void UpdateTextVars(bool close);

    VarChanged GetCvVarChanged() const { return m_varChanged; }
    // How many filed numbers the last read found unusable (not finite) and
    // set to their defaults; counted once, by the group check at open.
    unsigned TakeRepairedAtRead() { return std::exchange(m_repairedAtRead, 0u); }
    void SetCvVarChanged(VarChanged code) { m_varChanged = code; }

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;

    // --- accessors: getters and setters, each with its closing flag ---
    AcDbObjectId GetActGroupDictId(bool close);
    void SetActGroupDictId(AcDbObjectId id, bool close);
    bool GetAutoDimBothAxis(bool close);
    void SetAutoDimBothAxis(bool v, bool close);
    Adesk::Int16 GetAutoDimMode(bool close);
    void SetAutoDimMode(Adesk::Int16 v, bool close);
    bool GetAutoDimRotateText(bool close);
    void SetAutoDimRotateText(bool v, bool close);
    bool GetAutoDimShortLines(bool close);
    void SetAutoDimShortLines(bool v, bool close);
    bool GetAutoDimSymHalf(bool close);
    void SetAutoDimSymHalf(bool v, bool close);
    bool GetAutoDimSymInside(bool close);
    void SetAutoDimSymInside(bool v, bool close);
    Adesk::Int16 GetAutoParallelDimMode(bool close);
    void SetAutoParallelDimMode(Adesk::Int16 v, bool close);
    Adesk::Int16 GetAutoSymDimMode(bool close);
    void SetAutoSymDimMode(Adesk::Int16 v, bool close);
    Adesk::Int16 GetAutoUCSOrig(bool close);
    void SetAutoUCSOrig(Adesk::Int16 v, bool close);
    AcGeVector3d GetAxometricView(bool close);
    void SetAxometricView(const AcGeVector3d& v, bool close);
    double GetBreakWidth(bool close);
    void SetBreakWidth(double v, bool close);
    const ACHAR* GetCandPName(bool close);
    void SetCandPName(const ACHAR* text, bool close);
    Adesk::Int32 GetCoordIncr(bool close);
    void SetCoordIncr(Adesk::Int32 v, bool close);
    Adesk::Int32 GetCoordNr(bool close);
    Adesk::Int32 GetNextCoordNr(bool close);
    void SetCoordNr(Adesk::Int32 v, bool close);
    double GetCoordScale(bool close);
    void SetCoordScale(double v, bool close);
    Adesk::Int16 GetCopyMode(bool close);
    void SetCopyMode(Adesk::Int16 v, bool close);
    Adesk::Int16 GetCreateAxisMode(bool close);
    void SetCreateAxisMode(Adesk::Int16 v, bool close);
    Adesk::Int16 GetCreateMarkerMode(bool close);
    void SetCreateMarkerMode(Adesk::Int16 v, bool close);
    Adesk::Int16 GetDINFormat(bool close);
    // Writes "DIN A<n>" or the limits' size into buf (bufLen characters,
    // terminator included); a text that does not fit is shortened to a
    // form that does, never written past the end.
    void GetDINText(ACHAR* buf, std::size_t bufLen, bool close);
    template <std::size_t N> void GetDINText(ACHAR (&buf)[N], bool close) { GetDINText(buf, N, close); }
    void SetDINFormat(Adesk::Int16 code, bool close);
    double GetDimAngle(bool close);
    void SetDimAngle(double v, bool close);
    DimArrowAngle GetDimArrowAngle(bool close);
    void SetDimArrowAngle(DimArrowAngle v, bool close);
    DimArrowStyle GetDimArrowStyle(bool close);
    void SetDimArrowStyle(DimArrowStyle v, bool close);
    DimArrowType GetDimArrowType(bool close);
    void SetDimArrowType(DimArrowType v, bool close);
    Adesk::Int16 GetDimBow(bool close);
    void SetDimBow(Adesk::Int16 v, bool close);
    Adesk::Int16 GetDimConstExtLines(bool close);
    void SetDimConstExtLines(Adesk::Int16 v, bool close);
    Adesk::Int16 GetDimFreeText(bool close);
    void SetDimFreeText(Adesk::Int16 v, bool close);
    AcDbObjectId GetDimLayer(bool close);
    void SetDimLayer(AcDbObjectId id, bool close);
    const ACHAR* GetDimPrefix(bool close);
    void SetDimPrefix(const ACHAR* text, bool close);
    const ACHAR* GetDimSuffix(bool close);
    void SetDimSuffix(const ACHAR* text, bool close);
    Adesk::Int16 GetDimTextLeader(bool close);
    void SetDimTextLeader(Adesk::Int16 v, bool close);
    Adesk::Int16 GetDimToleranced(bool close);
    void SetDimToleranced(Adesk::Int16 v, bool close);
    DimType GetDimType(bool close);
    void SetDimType(DimType v, bool close);
    const ACHAR* GetDimunitSuffix(bool close);
    void SetDimunitSuffix(const ACHAR* text, bool close);
    Adesk::Int16 GetDivideMode(bool close);
    void SetDivideMode(Adesk::Int16 v, bool close);
    Adesk::Int32 GetDivideNumParts(bool close);
    void SetDivideNumParts(Adesk::Int32 v, bool close);
    Adesk::Int16 GetEditAttributeMode(bool close);
    void SetEditAttributeMode(Adesk::Int16 v, bool close);
    Adesk::Int16 GetFilterFlag(bool close);
    void SetFilterFlag(Adesk::Int16 v, bool close);
    Adesk::Int16 GetGroupColor(bool close);
    void SetGroupColor(Adesk::Int16 v, bool close);
    Adesk::Int16 GetGroupConvertMode(bool close);
    void SetGroupConvertMode(Adesk::Int16 v, bool close);
    Adesk::Int16 GetGroupMode(bool close);
    void SetGroupMode(Adesk::Int16 v, bool close);
    Adesk::Int16 GetGroupRedraw(bool close);
    void SetGroupRedraw(Adesk::Int16 v, bool close);
    Adesk::Int16 GetGroupSelectAll(bool close);
    void SetGroupSelectAll(Adesk::Int16 v, bool close);
    AcDbObjectId GetHatchLayer(bool close);
    void SetHatchLayer(AcDbObjectId id, bool close);
    Adesk::Int16 GetKMD2GroupMode(bool close);
    void SetKMD2GroupMode(Adesk::Int16 v, bool close);
    Adesk::Int16 GetMassPropMode(bool close);
    void SetMassPropMode(Adesk::Int16 v, bool close);
    bool GetMassPropStatus(bool close);
    void SetMassPropStatus(bool v, bool close);
    bool GetMTextAllowTabs(bool close);
    void SetMTextAllowTabs(bool v, bool close);
    bool GetMTextUseNewUI(bool close);
    void SetMTextUseNewUI(bool v, bool close);
    Adesk::Int16 GetPolygonType(bool close);
    void SetPolygonType(Adesk::Int16 v, bool close);
    Adesk::Int32 GetPosIncr(bool close);
    void SetPosIncr(Adesk::Int32 v, bool close);
    Adesk::Int32 GetPosNr(bool close);
    Adesk::Int32 GetNextPosNr(bool close);
    void SetPosNr(Adesk::Int32 v, bool close);
    Adesk::Int16 GetPropMode(bool close);
    void SetPropMode(Adesk::Int16 v, bool close);
    Adesk::Int16 GetRepeatCopy(bool close);
    void SetRepeatCopy(Adesk::Int16 v, bool close);
    AcGeMatrix3d GetRepeatMatrix(bool close);
    void SetRepeatMatrix(const AcGeMatrix3d& m, bool close);
    Adesk::Int32 GetRepeatNum(bool close);
    void SetRepeatNum(Adesk::Int32 v, bool close);
    void SetRepeatTransform(const AcGeMatrix3d& m, Adesk::Int16 repeatCopy, Adesk::Int32 repeatNum,
                            bool close);
    Adesk::Int16 GetReplaceBlock(bool close);
    void SetReplaceBlock(Adesk::Int16 v, bool close);
    int GetRotateHatch(bool close);
    void SetRotateHatch(bool v, bool close);
    Adesk::Int16 GetSaveAsReleaseId(bool close);
    void SetSaveAsReleaseId(Adesk::Int16 v, bool close);
    bool GetSaveCvData(bool close);
    void SetSaveCvData(bool v, bool close);
    double GetScale(bool close);
    // "1:n" or "n:1" into buf (bufLen characters, terminator included).
    void GetScaleString(ACHAR* buf, std::size_t bufLen, bool close);
    template <std::size_t N> void GetScaleString(ACHAR (&buf)[N], bool close) {
        GetScaleString(buf, N, close);
    }
    // Refuses a scale that is not finite or not above 0 (the old one stays).
    void SetScale(double v, bool close);
    Adesk::Int16 GetScaleText(bool close);
    void SetScaleText(Adesk::Int16 v, bool close);
    Adesk::Int16 GetSelectMode(bool close);
    void SetSelectMode(Adesk::Int16 v, bool close);
    double GetSFK(bool close);
    // Refuses a factor that is not finite or not above 0 (the old one stays).
    void SetSFK(double v, bool close);
    Adesk::Int16 GetSymbolLayerMode(bool close);
    void SetSymbolLayerMode(Adesk::Int16 v, bool close);
    const ACHAR* GetTextJustification(bool close);
    void SetTextJustification(const ACHAR* text, bool close);
    int GetMTextJustification(bool close);
    AcDbObjectId GetTextLayer(bool close);
    void SetTextLayer(AcDbObjectId id, bool close);
    double GetTextOblique(bool close);
    void SetTextOblique(double v, bool close);
    double GetTextRotation(bool close);
    void SetTextRotation(double v, bool close);
    Adesk::Int16 GetTextSizeAuto(bool close);
    void SetTextSizeAuto(Adesk::Int16 v, bool close);
    double GetTextWidth(bool close);
    void SetTextWidth(double v, bool close);
    Adesk::Int16 GetTrimMode(bool close);
    void SetTrimMode(Adesk::Int16 v, bool close);
    Adesk::Int16 GetShowCvCoordinates(bool close);
    void SetShowCvCoordinates(Adesk::Int16 v, bool close);
    Adesk::Int16 GetShowGroupNames(bool close);
    void SetShowGroupNames(Adesk::Int16 v, bool close);

private:
    // The scale to divide by: a filed scale that is not above 0 counts as 1
    // without the stored value being rewritten (one that is not finite is
    // set to 1 at its read).
    double UsableScale() const;
    // The scale as a ratio: "1:50", "1:2.50" or "2:1"; a number too long for
    // fixed notation in its shortest form when `shortForm` is set.
    std::wstring ScaleRatioText(bool shortForm = false) const;
    // The drawing of the object (its own database, else its document's).
    AcDbDatabase* DrawingDb() const;
    void Changed(VarChanged code) { m_varChanged = code; }

    AcApDocument* m_doc = nullptr; // not filed
    VarChanged m_varChanged = 0;   // not filed
    unsigned m_repairedAtRead = 0; // not filed

    // Filed, in field order.
    double m_scale = 1.0;
    AcDbObjectId m_dimLayer;
    AcDbObjectId m_hatchLayer;
    AcDbObjectId m_textLayer;
    Adesk::Int16 m_polygonType = 0;
    Adesk::Int16 m_scaleText = 1;
    Adesk::Int16 m_createAxisMode = 0;
    Adesk::Int16 m_propMode = 1;
    Adesk::Int16 m_autoUCSOrig = 0;
    AcGeVector3d m_axometricView{-1, -1, 1};
    Adesk::Int16 m_groupMode = 0;
    Adesk::Int16 m_groupSelectAll = 0;
    Adesk::Int16 m_groupColor = 1;
    Adesk::Int16 m_replaceBlock = 1;
    Adesk::Int16 m_editAttributeMode = 0;
    Adesk::Int16 m_selectMode = 1;
    Adesk::Int16 m_copyMode = 1;
    Adesk::Int16 m_trimMode = 0;
    Adesk::Int32 m_divideNumParts = 2;
    Adesk::Int16 m_divideMode = 0;
    ACHAR m_textJustification[4] = L"_bl";
    double m_textOblique = 0.0;
    double m_textWidth = 1.0;
    Adesk::Int16 m_textSizeAuto = 0;
    Adesk::Int16 m_symbolLayerMode = 0;
    Adesk::Int16 m_createMarkerMode = 0;
    std::wstring m_candPName; // empty until set
    DimType m_dimType = kDimAligned;
    Adesk::Int16 m_dimBow = 0;
    Adesk::Int16 m_dimConstExtLines = 0;
    double m_dimAngle = 0.0;
    DimArrowType m_dimArrowType = kArrowBlock;
    DimArrowStyle m_dimArrowStyle = kArrowOpen;
    DimArrowAngle m_dimArrowAngle = kArrow15;
    Adesk::Int16 m_dimTextLeader = 1;
    Adesk::Int32 m_posNr = 1;
    Adesk::Int32 m_posIncr = 1;
    Adesk::Int32 m_coordNr = 1;
    Adesk::Int32 m_coordIncr = 1;
    double m_breakWidth = 5.0;
    AcDbObjectId m_actGroupDictId;

    // In memory only: back at the defaults whenever the drawing is opened.
    Adesk::Int16 m_dinFormat = 3;
    double m_coordScale = 0.0;
    double m_sfk = 1.0;
    Adesk::Int16 m_groupRedraw = 1;
    Adesk::Int16 m_groupConvertMode = 0;
    Adesk::Int16 m_kmd2GroupMode = 1;
    AcGeMatrix3d m_repeatMatrix;
    Adesk::Int16 m_repeatCopy = 0;
    Adesk::Int32 m_repeatNum = 1;
    bool m_rotateHatch = true;
    double m_textRotation = 0.0;
    bool m_mtextUseNewUI = true;
    bool m_mtextAllowTabs = true;
    std::wstring m_dimPrefix;
    std::wstring m_dimSuffix;
    std::wstring m_dimunitSuffix;
    Adesk::Int16 m_dimToleranced = 0;
    Adesk::Int16 m_dimFreeText = 0;
    Adesk::Int16 m_filterFlag = 0;
    Adesk::Int16 m_massPropMode = 3;
    Adesk::Int16 m_massPropStatus = 0;
    bool m_saveCvData = true;
    Adesk::Int16 m_saveAsReleaseId = 2;
    Adesk::Int16 m_autoDimMode = 0;
    Adesk::Int16 m_autoParallelDimMode = 0;
    Adesk::Int16 m_autoSymDimMode = 0;
    bool m_autoDimBothAxis = false;
    bool m_autoDimRotateText = false;
    bool m_autoDimShortLines = false;
    bool m_autoDimSymHalf = false;
    bool m_autoDimSymInside = false;
};

// The document's settings object, open (null document: the current one).
// A new object is stored in the drawing when `store` is true. Never null.
CorvaneVars* TheCorvaneVars(AcDb::OpenMode mode, AcApDocument* doc = nullptr, bool store = true);
// The id the document's record remembers (null until found or stored).
AcDbObjectId TheCorvaneVarsId(AcApDocument* doc = nullptr);
// Closes the object the document's record holds open.
void CloseTheCorvaneVars(AcApDocument* doc = nullptr);
// Erases (true) or unerases (false) the document's settings object.
void EraseTheCorvaneVars(bool erase, AcApDocument* doc = nullptr);
// The settings the drawing's object had to set to their defaults when it was
// read (0 for a drawing without one); counted once.
unsigned TakeCorvaneVarsRepairs(AcApDocument* doc);
