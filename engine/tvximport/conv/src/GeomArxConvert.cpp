// The frame of the conversion: the two entry operations, the per-element
// dispatch with progress and scale filter, and the auxiliary operations. The
// other parts of GeomArxView, each using only those after it: the element
// rules (GeomArxRules.cpp), the host resources (GeomArxResources.cpp) and
// the report (GeomArxReport.cpp).
#include "engine/tvxconv/GeomArxView.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "common/MessageCatalog.h"
#include "engine/tvxconv/TvxConvProtocols.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbTransactionManager.h"
#include "ed/AcApDocManager.h"
#include "db/resbuf.h"
#include "ed/aced.h"
#include "tvx/ISElements.h"
#include "tvx/ISGeomModel.h"

namespace {

TvxConvMessageSource gMessageSource = nullptr;

// Without an installed source the catalogue's placeholder for the number is returned, so callers
// need no check.
const std::wstring& MessageText(int number) {
    return gMessageSource ? gMessageSource(number) : MessageCatalog::MissingText(number);
}

// Longest group name taken from a model's file name.
constexpr std::size_t kModelGroupNameLength = 20;

// The codes whose elements PassesScaleFilter casts to ISGroupGeom without a check. A code may be
// added only when its class derives from that type.
bool IsGroupLike(int code) {
    return code == 15 || code == 18 || code == 19 || code == 22 || code == 27;
}

} // namespace

void SetTvxConvMessageSource(TvxConvMessageSource source) {
    gMessageSource = source;
}

void GeomArxView::ResetForTests() {
    ForgetLastReportLine();
    SetTvxConvMessageSource(nullptr);
}

GeomArxView::GeomArxView(ISGeomModel* model) : ISComponentView(model) {
    m_penColors.fill(-1);
    m_fillColors.fill(-1);
    double drawingScale = 1.0;
    if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead)) drawingScale = vars->GetScale(true);
    // A model without a usable scale converts at the drawing's scale rather
    // than giving every entity an infinite one.
    const double modelScale = model ? model->scale : 1.0;
    // Drawing scale 10 and model scale 2 give a factor of 5. A zero, negative, infinite or NaN
    // model scale leaves the drawing scale as the factor.
    m_scaleFactor = (std::isfinite(modelScale) && modelScale > 0) ? drawingScale / modelScale : drawingScale;
    TvxConvDimProto::ResetArrowCache();
}

// Convert and InsertAsGroup open the dimension styles but do not close them, so they stay open
// until this destructor or Reset runs.
GeomArxView::~GeomArxView() {
    CloseDimStyles();
    CloseReport();
}

int GeomArxView::ClockMs() {
    // The product is formed in 64 bits: at 1000 ticks a second a 32-bit one would overflow after
    // about 35 minutes.
    return static_cast<int>(static_cast<long long>(std::clock()) * 1000 / CLOCKS_PER_SEC);
}

// A database already in the slot is kept; only an empty slot takes the current one. Both entry
// operations need this before they use Db().
bool GeomArxView::FillDatabaseSlot() {
    if (!m_dbSlot) return false;
    if (!*m_dbSlot) *m_dbSlot = TheAcadDb();
    return *m_dbSlot != nullptr;
}

// Converts the whole model into model space in two passes. The first makes the entities and fills
// the map, the second links the dimensions through it. A filter of -1.0 takes every element; any
// other value takes the elements of that scale, so a model can be converted one scale at a time.
void GeomArxView::Convert(double scaleFilter, bool newReport) {
    ISGeomModel* model = Model();
    if (!model || !FillDatabaseSlot()) return;
    AcDbBlockTableRecord* modelSpace = nullptr;
    if (Db()->OpenModelBlock(modelSpace) != Acad::eOk || !modelSpace) return;

    m_scaleFilter = scaleFilter;
    // The pointer stays null when undo recording is wanted, which skips both switches. A return
    // added between here and the end would leave recording disabled.
    AcDbDatabase* database = m_undoRecording ? nullptr : Db()->GetAcDbDatabase();
    if (database) database->disableUndoRecording(true);

    // An unfiltered run starts a new report whatever newReport says. Filtered runs can share one:
    // the first opens it with "w", later ones append with "a".
    if (scaleFilter == -1.0) {
        OpenReport("w");
        WriteConfiguration();
    } else {
        if (newReport) {
            OpenReport("w");
            WriteConfiguration();
        } else {
            OpenReport("a");
        }
        if (m_report) WriteScaleHeader(scaleFilter);
    }
    m_convStart = ClockMs();

    InitLinetypes();
    InitLayers();
    OpenDimStyles();

    m_elementCount = model->recordCount;
    m_elementIndex = 0;
    m_dimChain = ISDimensionChain{};
    StartProgress();

    const int groupMode = GroupModeFor(TvxConvSettings::Instance().GetGroupMode());

    ElementMap map;
    map.Reserve(static_cast<std::size_t>(std::max(m_elementCount, 0)));
    {
        ISDListIterator it(model->elements.members);
        while (ISDNode* node = it.Next())
            ConvertElement(static_cast<ISGeom*>(node), modelSpace, groupMode, map);
    }
    modelSpace->close();
    // The entities made since the last hand-over join the actual group; none
    // stays in the new-entity list for the next group that takes it.
    if (GroupManager* groups = TheGroupMgr()) groups->AddNewEntitiesToActualGroup(false);
    SetProgress(0.9);
    {
        // Linking waits until all elements are converted because a dimension may refer to an
        // element that comes later in the list. Model space is closed by now, hence the null
        // block.
        ISDListIterator it(model->elements.members);
        while (ISDNode* node = it.Next())
            AssociateDimensions(static_cast<ISGeom*>(node), nullptr, map);
    }
    acedRestoreStatusBar();
    m_convEnd = ClockMs();
    m_hatchEnd = ClockMs();
    WriteStatistics();
    CloseReport();
    if (database) database->disableUndoRecording(false);
}

// Takes the file name without folder and extension, cut to 20 characters: "C:\parts\bracket.tvx"
// gives "bracket". A forward slash counts only when there is no backslash. The last dot ends the
// name, so "a.b.tvx" gives "a.b".
std::wstring GeomArxView::GroupNameForModel(const std::wstring& fileName) {
    std::size_t slash = fileName.rfind(L'\\');
    if (slash == std::wstring::npos) slash = fileName.rfind(L'/');
    const std::wstring base = slash == std::wstring::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = base.rfind(L'.');
    if (dot == std::wstring::npos || dot > kModelGroupNameLength)
        return base.substr(0, kModelGroupNameLength);
    return base.substr(0, dot);
}

// Converts the model into one new group and returns its id. The group has to be created before the
// elements so that they can be handed to it afterwards. On an early return groupId keeps the
// caller's value.
void GeomArxView::InsertAsGroup(AcDbObjectId& groupId) {
    ISGeomModel* model = Model();
    if (!model || !FillDatabaseSlot()) return;
    AcDbBlockTableRecord* modelSpace = nullptr;
    if (Db()->OpenModelBlock(modelSpace) != Acad::eOk || !modelSpace) return;
    if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead))
        m_symbolLayerMode = vars->GetSymbolLayerMode(true);
    InitLinetypes();
    InitLayers();
    OpenDimStyles();

    ISGroupGeom* source = &model->elements;
    // A model that holds just one group is unwrapped, so its members go straight into the new
    // group instead of into a group nested in it.
    if (source->MemberCount() == 1) {
        ISDListIterator it(source->members);
        auto* only = static_cast<ISGeom*>(it.Next());
        if (only && only->TypeCode() == 15) source = static_cast<ISGroupGeom*>(only);
    }
    std::wstring name;
    resbuf* value = nullptr;
    // The name comes from the first source that is not empty: the LISP variable, the source
    // group's name, then the file name. The result buffer belongs to the caller and is released
    // once the string is copied.
    if (acedGetSym(L"cv_setgroupname", &value) == RTNORM && value) {
        if (value->restype == RTSTR && value->resval.rstring) name = value->resval.rstring;
        acutRelRb(value);
    }
    if (name.empty()) name = source->name.str();
    if (name.empty()) name = GroupNameForModel(model->fileName);

    GroupManager* groups = TheGroupMgr();
    if (!groups || groups->CreateNewGroup(name.c_str(), nullptr, true) != Acad::eOk) {
        modelSpace->close();
        return;
    }
    const AcDbObjectId created = groups->GetActualGroupDictId();
    Db()->RegisterCreatedEntity(created);
    ElementMap map;
    {
        ISDListIterator it(source->members);
        while (ISDNode* node = it.Next())
            ConvertElement(static_cast<ISGeom*>(node), modelSpace, 1, map);
    }
    groups->AddNewEntitiesToActualGroup(false);
    groups->SetGroupOrigin(AcDbObjectId::kNull, nullptr, modelSpace);
    groups->SetGroupUp(false);
    {
        ISDListIterator it(source->members);
        // Model space is still open in this pass, unlike in Convert, so a zero-point copy can be
        // appended to the record passed along.
        while (ISDNode* node = it.Next())
            AssociateDimensions(static_cast<ISGeom*>(node), modelSpace, map);
    }
    modelSpace->close();
    groupId = created;
}

// Any setting other than 1, 2 or 3, including the initial 0, gives mode 1.
int GeomArxView::GroupModeFor(int setting) {
    switch (setting) {
    case 1:
    case 2:
        return 0; // blocks
    case 3:
        return 2; // dissolved
    default:
        return 1; // groups of the system
    }
}

void GeomArxView::StartProgress() {
    acedSetStatusBarProgressMeter(MessageText(234).c_str(), 0, 10);
    m_progress = 0;
    SetProgress(0.1);
}

// Moves the meter only forward and in whole tenths. Element 50 of 100 gives 0.1 + 0.8 * 50 / 100 =
// 0.5, position 5; further calls at that position return before the costly redraw.
void GeomArxView::SetProgress(double fraction) {
    const int position = static_cast<int>(fraction * 10);
    if (position <= m_progress) return;
    acedSetStatusBarProgressMeterPos(position);
    if (AcApDocument* doc = acDocManager ? acDocManager->curDocument() : nullptr)
        if (AcDbTransactionManager* tm = doc->transactionManager()) tm->flushGraphics();
    acedUpdateDisplay();
    m_progress = position;
}

// A group passes when at least one element inside it passes, at any depth; its own scale is not
// asked and an empty group fails. Elements without pen data fail too.
bool GeomArxView::PassesScaleFilter(const ISGeom& element) const {
    if (m_scaleFilter == -1.0) return true;
    if (IsGroupLike(element.TypeCode())) {
        const auto& group = static_cast<const ISGroupGeom&>(element);
        bool passes = false;
        ISDListIterator it(group.members);
        while (!passes)
            if (ISDNode* node = it.Next())
                passes = PassesScaleFilter(*static_cast<const ISGeom*>(static_cast<ISGeom*>(node)));
            else
                break;
        return passes;
    }
    const auto* pen = dynamic_cast<const ISPenGeom*>(&element);
    // The exact comparison works for a filter taken from CollectScales, which copies the values of
    // this same field.
    return pen && pen->scale == m_scaleFilter;
}

// Called for the top-level elements by both entry operations. An element that is filtered out or
// has an unhandled code returns 1 as well, but gets no entry in the map.
int GeomArxView::ConvertElement(ISGeom* element, AcDbBlockTableRecord* block, int groupMode,
                                ElementMap& map) {
    if (!Db() || !element) return 1;
    if (m_elementCount > 0) SetProgress(0.1 + 0.8 * m_elementIndex / m_elementCount);
    // Counted before the filter, so the progress also advances over skipped elements.
    ++m_elementIndex;
    if (!PassesScaleFilter(*element)) return 1;
    // The type code alone selects the class and the casts are unchecked. Each code must therefore
    // stay with the class its elements really have.
    switch (element->TypeCode()) {
    case 8:
        return ConvertMarker(static_cast<ISMarkerGeom&>(*element), block, map);
    case 11:
    case 31:
        return ConvertLine(static_cast<ISLineGeom&>(*element), block, map);
    case 12:
    case 26:
        return ConvertArc(static_cast<ISArcGeom&>(*element), block, map);
    case 16:
        return ConvertArcCross(static_cast<ISArcCrossGeom&>(*element), block, map);
    case 13:
    case 17:
        return ConvertEllipse(static_cast<ISEllipsisGeom&>(*element), block, map);
    case 23:
        return ConvertSpline(static_cast<ISSplineGeom&>(*element), block, map);
    case 24:
        return ConvertConstructionLine(static_cast<ISLineGeom&>(*element), block, map);
    case 15:
    case 22:
        return ConvertGroupElement(static_cast<ISGroupGeom&>(*element), block, groupMode, map);
    case 7:
        return ConvertDimension(static_cast<ISDimensionGeom&>(*element), block, map);
    case 14:
        return ConvertText(static_cast<ISTextGeom&>(*element), block, map);
    case 18:
    case 19:
        return ConvertHatchElement(static_cast<ISHatchGeom&>(*element), block, groupMode, map);
    case 27:
        return ConvertContour(static_cast<ISContourGeom&>(*element), block, groupMode, map);
    default:
        ++m_stats.otherElements;
        return 1;
    }
}

// Drops the open styles, cached text style ids, counters and last arrow block, so that a later run
// looks them up anew. The report file name and the scale factor stay.
void GeomArxView::Reset() {
    CloseDimStyles();
    m_stdTextStyle = AcDbObjectId::kNull;
    m_massTextStyle = AcDbObjectId::kNull;
    m_stats = Statistics{};
    TvxConvDimProto::ResetArrowCache();
}

void GeomArxView::SetReportFile(const wchar_t* name) {
    if (name) m_reportFileName = name;
}

// Adds each distinct scale in the order first met: 1, 2, 1 adds 1 and 2. Values already in the
// list are kept and not repeated. A null group means the whole model.
void GeomArxView::CollectScales(std::vector<double>& scales, const ISGroupGeom* group) const {
    if (!group) {
        ISGeomModel* model = Model();
        if (!model) return;
        group = &model->elements;
    }
    ISDListIterator it(group->members);
    while (ISDNode* node = it.Next()) {
        const ISGeom& element = *static_cast<ISGeom*>(node);
        const int code = element.TypeCode();
        if (code == 15) {
            CollectScales(scales, &static_cast<const ISGroupGeom&>(element));
            continue;
        }
        // Only plain groups (code 15) are entered. The other group-like elements add neither their
        // own scale nor those of their members.
        if (code == 18 || code == 19 || code == 22 || code == 27) continue;
        const auto* pen = dynamic_cast<const ISPenGeom*>(&element);
        if (!pen) continue;
        if (std::find(scales.begin(), scales.end(), pen->scale) == scales.end()) scales.push_back(pen->scale);
    }
}
