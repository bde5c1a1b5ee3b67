// The element rules for hatches, pattern hatches and contours: the boundary
// made of the converted members becomes an associative host hatch (or, in
// hatch mode 1, the hatch lines a block); and the interactive choice of a
// pattern for a hatch that carries a pattern element of its own.
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/GroupManager.h"
#include "engine/tvxconv/GeomArxView.h"
#include "engine/tvxconv/HatchPatternDialog.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbExtents.h"
#include "db/AcDbHatch.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbTransactionManager.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"
#include "tvx/ISElements.h"

namespace {

using AcGe::kPi;

// Two boundary points closer than this meet; a gap of at least the second
// value is closed by a line.
constexpr double kBoundaryMatch = 0.001;
constexpr double kBoundaryGap = 0.000001;

// The curves of a boundary with their end points, and a hashed index of the
// end points in cells of the match distance: a chain is found in time
// linear in the number of curves.
class BoundaryCurves {
public:
    // Without hasPoints, start and end are not to be used, and the curve is left out of the index.
    // BuildBoundaryLoops sets taken when it uses a curve, and nothing sets it back.
    struct Curve {
        AcDbObjectId id;
        AcGePoint3d start, end;
        bool hasPoints = false;
        bool closed = false;
        bool taken = false;
    };

    // The cells hold positions in m_curves, so curves may be added but not removed or reordered.
    void Add(const Curve& curve) {
        const std::size_t index = m_curves.size();
        m_curves.push_back(curve);
        if (!curve.hasPoints) return;
        m_cells[Key(curve.start)].push_back(index);
        // A curve with both ends in one cell, such as a closed one, is listed there only once.
        if (Key(curve.end) != Key(curve.start)) m_cells[Key(curve.end)].push_back(index);
    }
    // A later Add can move the curves in memory, so references into this list hold only once the
    // last curve is in.
    std::vector<Curve>& Curves() { return m_curves; }

    // The first remaining curve in list order with its start, or else its
    // end, within the match distance of the point; npos when none.
    // atStart tells which end matched.
    std::size_t FindNext(const AcGePoint3d& p, bool& atStart) {
        // npos is the largest possible value, so the first match replaces it and after that only a
        // lower index does.
        std::size_t best = npos;
        const std::int64_t cx = Cell(p.x), cy = Cell(p.y);
        // A cell is as wide as the match distance, so a matching end lies at most one cell away in
        // x and y: 0.0009 falls in cell 0 and 0.0011 in cell 1, though they are only 0.0002 apart.
        // Z has no cells; the distance test takes care of it.
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                auto found = m_cells.find(Pack(cx + dx, cy + dy));
                if (found == m_cells.end()) continue;
                std::vector<std::size_t>& list = found->second;
                // Taken curves leave the cell as they are met.
                std::size_t kept = 0;
                // The remaining indices move down within the same vector. The writing position
                // never passes the reading position, so no unread entry is overwritten, and their
                // order is kept.
                for (std::size_t index : list) {
                    if (m_curves[index].taken) continue;
                    list[kept++] = index;
                    if (index < best && Matches(m_curves[index], p)) best = index;
                }
                list.resize(kept);
            }
        // The start wins when both ends match. When nothing is found, atStart keeps the caller's
        // value.
        if (best != npos) atStart = m_curves[best].start.distanceTo(p) < kBoundaryMatch;
        return best;
    }

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    static bool Matches(const Curve& c, const AcGePoint3d& p) {
        return c.start.distanceTo(p) < kBoundaryMatch || c.end.distanceTo(p) < kBoundaryMatch;
    }
    static std::int64_t Cell(double v) {
        // Rounding down keeps the cells equally wide across zero: -0.0005 goes to cell -1, where a
        // plain cast would give 0. The tests below are negated because every comparison with NaN
        // is false; the first one catches it before a cast whose result would be undefined.
        const double cell = std::floor(v / kBoundaryMatch);
        // Far-off or undefined coordinates share the outermost cells; the
        // distance test still decides.
        if (!(cell > -4e15)) return static_cast<std::int64_t>(-4e15);
        if (!(cell < 4e15)) return static_cast<std::int64_t>(4e15);
        return static_cast<std::int64_t>(cell);
    }
    static std::uint64_t Pack(std::int64_t x, std::int64_t y) {
        // Two cells may share a key. That only adds candidates, since FindNext measures the real
        // distance for each of them.
        return static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(y);
    }
    static std::uint64_t Key(const AcGePoint3d& p) { return Pack(Cell(p.x), Cell(p.y)); }

    std::vector<Curve> m_curves;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> m_cells;
};

// The pattern values of a pattern hatch when nothing else gives them: those
// of the settings.
struct PatternChoice {
    std::wstring name = L"_U";
    double scale = 1.0;
    // In radians, as AcDbHatch takes it.
    double angle = 0.0;
    int isDouble = 0;
    int colour = 256;

    static PatternChoice FromSettings() {
        const TvxConvSettings& settings = TvxConvSettings::Instance();
        PatternChoice choice;
        // A null name from the settings keeps the default "_U".
        if (const wchar_t* name = settings.GetHatchPattern()) choice.name = name;
        choice.scale = settings.GetHatchSpacing();
        // The settings hold degrees: 45 becomes about 0.785.
        choice.angle = settings.GetHatchAngle() / 180 * kPi;
        choice.isDouble = settings.GetHatchDouble();
        choice.colour = settings.GetHatchColor();
        return choice;
    }
};

// Null without a document manager or a current document. BuildBoundaryLoops then finds no loops,
// and ChooseHatchPattern skips its flush.
AcDbTransactionManager* CurrentTransactionManager() {
    AcApDocument* doc = acDocManager ? acDocManager->curDocument() : nullptr;
    return doc ? doc->transactionManager() : nullptr;
}

} // namespace

int GeomArxView::ConvertHatchElement(ISHatchGeom& hatch, AcDbBlockTableRecord* block, int groupMode,
                                     ElementMap& map) {
    // A hatch of type 19 counts twice, here and among all hatches.
    if (hatch.TypeCode() == 19) ++m_stats.specialHatches;
    ++m_stats.hatches;
    int result = 0;
    if (TvxConvSettings::Instance().GetHatchMode() != 0) {
        ISGroupGeom lines;
        hatch.GenerateHatchLines(lines);
        // Group mode 0 keeps ConvertGroupElement from dissolving the lines or making a system
        // group of them, so they end up as one block reference.
        result = ConvertElement(&lines, block, 0, map);
    } else {
        result = ConvertHatchWithReactorBlock(hatch, block, groupMode, map);
    }
    if (result != 0) ++m_stats.hatchErrors;
    return result;
}

// Takes the same path as a hatch but has its own counters, so a failed contour does not show among
// the hatch errors.
int GeomArxView::ConvertContour(ISContourGeom& contour, AcDbBlockTableRecord* block, int groupMode,
                                ElementMap& map) {
    ++m_stats.areas;
    const int result = ConvertHatchWithReactorBlock(contour, block, groupMode, map);
    if (result != 0) ++m_stats.areaErrors;
    return result;
}

int GeomArxView::ConvertHatchWithReactorBlock(ISGroupGeom& element, AcDbBlockTableRecord* block,
                                              int groupMode, ElementMap& map) {
    // ConvertHatch takes whatever the group manager lists as new for the boundary. Earlier
    // entities must leave that list first, or they would be chained into the loops.
    if (GroupManager* groups = TheGroupMgr()) groups->AddNewEntitiesToActualGroup(false);
    // Inside a block definition the boundary entities reach the group
    // manager's new entities only while the database reactor watches it.
    AcadDb* db = Db();
    const bool watch = db && groupMode == 0 && block;
    if (watch) db->SetDatabaseReactorBlock(block->objectId());
    const int result = ConvertHatch(block, element, map);
    // Switched off whatever the result, so that the reactor does not go on watching the block
    // after this element.
    if (watch) db->SetDatabaseReactorBlock(AcDbObjectId::kNull);
    return result;
}

// Converts the members, chains them into closed loops and fills a hatch from these. The result is
// 1 when there is no closed loop or when the hatch cannot be evaluated or appended; the converted
// members stay in the drawing even then.
int GeomArxView::ConvertHatch(AcDbBlockTableRecord* block, ISGroupGeom& element, ElementMap& map) {
    AcadDb* db = Db();
    if (!db) return 0;
    {
        ISDListIterator it(element.members);
        while (ISDNode* node = it.Next())
            ConvertElement(static_cast<ISGeom*>(node), block, 1, map);
    }
    AcDbObjectIdArray boundary;
    GroupManager* groups = TheGroupMgr();
    if (groups) {
        // The list is read before the hand-over, and the boundary entities still join the actual
        // group. Without a group manager the boundary stays empty and the hatch fails for want of
        // loops.
        groups->GetNewEntities(boundary);
        groups->AddNewEntitiesToActualGroup(false);
    }
    // A copy, because BuildBoundaryLoops empties the list it is given while ChooseHatchPattern
    // still needs the ids in boundary.
    std::vector<AcDbObjectId> curves(boundary.begin(), boundary.end());
    std::vector<std::vector<AcDbObjectId>> loops;
    BuildBoundaryLoops(block, curves, loops);
    if (loops.empty()) return 1;

    // Owned here until the append succeeds, so the early returns below free it.
    auto hatch = std::make_unique<AcDbHatch>();
    hatch->setNormal(AcGeVector3d::kZAxis);
    hatch->setElevation(0.0);
    hatch->setAssociative(true);
    hatch->setHatchStyle(AcDbHatch::kNormal);

    // The static_casts rest on this code alone: 27 is taken for an ISContourGeom, 19 for an
    // ISHatchPatGeom and any other value for an ISHatchGeom. A further element type sent here
    // needs its own branch first.
    const int code = element.TypeCode();
    if (code == 27) {
        const auto& contour = static_cast<const ISContourGeom&>(element);
        hatch->setColorIndex(static_cast<Adesk::UInt16>(FillColor(contour.fillColor)));
        // When no layer is found for the number, the hatch keeps the layer it was created with.
        const AcDbObjectId layer = LayerByNumber(contour.layer);
        if (!layer.isNull()) hatch->setLayer(layer);
        hatch->setPattern(AcDbHatch::kPreDefined, L"SOLID");
    } else if (code == 19) {
        auto& patternHatch = static_cast<ISHatchPatGeom&>(element);
        if (ISGeom* pattern = patternHatch.pattern.get()) {
            PatternChoice choice;
            if (TvxConvSettings::Instance().GetHatchInteractive() == 0) {
                choice = PatternChoice::FromSettings();
            } else {
                // The settings are the starting values. When the dialog is not confirmed,
                // ChooseHatchPattern leaves them as they are and the hatch is made with them.
                choice = PatternChoice::FromSettings();
                ChooseHatchPattern(block, boundary, *pattern, choice.name, choice.scale, choice.angle,
                                   choice.isDouble, choice.colour);
            }
            hatch->setColorIndex(static_cast<Adesk::UInt16>(choice.colour));
            AcDbObjectId layer;
            if (pattern->TypeCode() == 15)
                layer = LayerByNumber(pattern->GetLayer());
            else if (const auto* pen = dynamic_cast<const ISPenGeom*>(pattern))
                layer = ElementLayer(*pen);
            if (!layer.isNull()) hatch->setLayer(layer);
            // Angle, spacing and scale go in before setPattern, which builds the pattern's lines
            // from them.
            hatch->setPatternAngle(choice.angle);
            // The same number has two meanings: a scale of 2.5 sets the lines of "_U" 2.5 units
            // apart, but enlarges a named pattern 2.5 times.
            if (choice.name == L"_U") {
                hatch->setPatternSpace(choice.scale);
                hatch->setPatternDouble(choice.isDouble != 0);
                hatch->setPattern(AcDbHatch::kUserDefined, L"_U");
            } else {
                hatch->setPatternScale(choice.scale);
                hatch->setPattern(AcDbHatch::kPreDefined, choice.name.c_str());
            }
        }
    } else {
        const auto& lineHatch = static_cast<const ISHatchGeom&>(element);
        if (!lineHatch.families.empty()) {
            // The first family alone decides colour, layer and lines of the host hatch.
            const ISHatchFamily& family = lineHatch.families.front();
            AcDbObjectId layer = LayerByNumber(family.layer);
            if (lineHatch.solid == 1) {
                hatch->setColorIndex(static_cast<Adesk::UInt16>(FillColor(family.fillColor)));
                if (!layer.isNull()) hatch->setLayer(layer);
                hatch->setPattern(AcDbHatch::kPreDefined, L"SOLID");
            } else {
                hatch->setColorIndex(static_cast<Adesk::UInt16>(PenColor(family.pen)));
                hatch->setLineWeight(static_cast<AcDb::LineWeight>(PenLineWeight(family.pen)));
                const AcDbObjectId linetype = LinetypeByNumber(family.linetype);
                if (!linetype.isNull()) hatch->setLinetype(linetype);
                if (!layer.isNull()) hatch->setLayer(layer);
                hatch->setPatternSpace(family.spacing);
                // Passed on without conversion, so the family's angle counts as radians, unlike
                // the angle from the settings.
                hatch->setPatternAngle(family.angle);
                hatch->setPatternDouble(false);
                hatch->setPattern(AcDbHatch::kUserDefined, L"_U");
            }
        }
    }

    // Each chain is appended as a loop of its own, so that with the normal style a loop lying
    // inside another one leaves a hole.
    for (const std::vector<AcDbObjectId>& loop : loops) {
        AcDbObjectIdArray ids;
        for (const AcDbObjectId& id : loop)
            ids.append(id);
        hatch->appendLoop(0, ids);
    }
    // Evaluated before it joins the drawing: when this fails, the hatch is simply freed and
    // nothing has to be erased.
    if (hatch->evaluateHatch(false) != Acad::eOk) return 1;
    AcDbObjectIdArray associated;
    // The ids are read while the hatch is still associative and kept in a list of their own for
    // the reactors below.
    hatch->getAssocObjIds(associated);
    // Associative only once its boundary holds it as reactor: an associative
    // hatch would follow each boundary entity as it is changed here, which
    // makes the time grow with the square of the boundary's size.
    hatch->setAssociative(false);
    AcDbObjectId hatchId;
    if (db->FastAppendEntity(hatchId, hatch.get(), block, false) != Acad::eOk) return 1;
    // The database owns the hatch from here on; freeing it through the pointer as well would
    // destroy an object in use.
    hatch.release();
    // The reactor lets the hatch hear of later changes to its boundary. What is hidden is the
    // loops' content, gap lines included; curves of chains that stayed open belong to no loop and
    // remain visible.
    for (const AcDbObjectId& id : associated) {
        AcDbObject* object = nullptr;
        if (acdbOpenObject(object, id, AcDb::kForWrite, false) != Acad::eOk || !object) continue;
        object->addPersistentReactor(hatchId);
        if (AcDbEntity* entity = AcDbEntity::cast(object)) entity->setVisibility(AcDb::kInvisible, true);
        object->close();
    }
    AcDbObject* appended = nullptr;
    // When the hatch cannot be opened again it stays in the drawing without association, and the
    // result is still 0.
    if (acdbOpenObject(appended, hatchId, AcDb::kForWrite, false) == Acad::eOk && appended) {
        if (auto* made = AcDbHatch::cast(appended)) made->setAssociative(true);
        appended->close();
    }
    return 0;
}

// Follows each unused curve from its end to the next one until the start is reached again. Take
// lines (0,0)-(4,0), (4,3)-(4,0.0004) and (4,3)-(0,0): the second matches with its end, so a gap
// line is added and the chain goes on from (4,3); the third matches with its start and leads back
// to (0,0). The loop is first line, gap line, second, third. Loops are added to the list, and
// curveIds is emptied.
void GeomArxView::BuildBoundaryLoops(AcDbBlockTableRecord* block, std::vector<AcDbObjectId>& curveIds,
                                     std::vector<std::vector<AcDbObjectId>>& loops) {
    AcDbTransactionManager* tm = CurrentTransactionManager();
    // Without a transaction the loops stay empty, which ConvertHatch reports as a failure.
    if (!tm || !tm->startTransaction()) return;
    AcadDb* db = Db();

    BoundaryCurves curves;
    for (const AcDbObjectId& id : curveIds) {
        AcDbObject* object = nullptr;
        // Objects got through the transaction are not closed one by one; endTransaction does that,
        // so every way out below has to reach it.
        if (tm->getObject(object, id, AcDb::kForWrite) != Acad::eOk || !object) continue;
        AcDbCurve* curve = AcDbCurve::cast(object);
        if (!curve) continue;
        BoundaryCurves::Curve c;
        c.id = id;
        // Both ends must be readable; one alone is not enough to chain the curve.
        c.hasPoints = curve->getStartPoint(c.start) == Acad::eOk && curve->getEndPoint(c.end) == Acad::eOk;
        c.closed = curve->isClosed();
        curves.Add(c);
    }
    curveIds.clear();

    // A line from a to b appended to the block; null when it cannot be.
    auto gapLine = [&](const AcGePoint3d& a, const AcGePoint3d& b) {
        // The line belongs to the block once appended, and is deleted here otherwise. On a null id
        // the callers go on without it, and the chain keeps its small gap.
        AcDbObjectId id;
        auto* line = new AcDbLine(a, b);
        if (!db || db->FastAppendEntity(id, line, block, false) != Acad::eOk) {
            delete line;
            return AcDbObjectId();
        }
        return id;
    };

    // No curve is added from here on, so the references into the list stay valid during the
    // search.
    std::vector<BoundaryCurves::Curve>& list = curves.Curves();
    for (std::size_t first = 0; first < list.size(); ++first) {
        BoundaryCurves::Curve& head = list[first];
        if (head.taken) continue;
        head.taken = true;
        // A curve without end points cannot be chained: if closed it is a loop by itself, if open
        // it is passed over.
        if (!head.hasPoints) {
            if (head.closed) loops.push_back({head.id});
            continue;
        }
        std::vector<AcDbObjectId> loop{head.id};
        std::vector<AcDbObjectId> gaps;
        const AcGePoint3d s = head.start;
        AcGePoint3d e = head.end;
        // A curve whose own ends meet, such as a full circle, skips this search and becomes a loop
        // alone.
        while (e.distanceTo(s) >= kBoundaryMatch) {
            bool atStart = true;
            // Where several curves meet, the earliest in the list is followed, and the choice is
            // not taken back if the chain later ends open.
            const std::size_t next = curves.FindNext(e, atStart);
            if (next == BoundaryCurves::npos) break;
            BoundaryCurves::Curve& c = list[next];
            c.taken = true;
            const AcGePoint3d& near = atStart ? c.start : c.end;
            // An offset of 0.0005 gets a line; one of 0.0000005 counts as touching.
            if (near.distanceTo(e) >= kBoundaryGap) {
                const AcDbObjectId gap = gapLine(e, near);
                if (!gap.isNull()) {
                    loop.push_back(gap);
                    // Noted separately, because an open chain gives up its gap lines but not its
                    // curves.
                    gaps.push_back(gap);
                }
            }
            loop.push_back(c.id);
            e = atStart ? c.end : c.start;
        }
        if (e.distanceTo(s) >= kBoundaryMatch) {
            // The chain stays open: no loop; the lines made to close its
            // gaps go again, the curves stay.
            for (const AcDbObjectId& gap : gaps) {
                AcDbObject* object = nullptr;
                if (tm->getObject(object, gap, AcDb::kForWrite) == Acad::eOk && object) object->erase();
            }
            // The curves of this chain stay marked as taken, so none of them starts or joins
            // another one.
            continue;
        }
        if (e.distanceTo(s) >= kBoundaryGap) {
            const AcDbObjectId gap = gapLine(e, s);
            if (!gap.isNull()) loop.push_back(gap);
        }
        loops.push_back(std::move(loop));
    }
    // Ends before ConvertHatch opens the same entities for writing on its own.
    tm->endTransaction();
}

// The last five parameters come in with the values to use if nothing is chosen, and go out with
// the answer.
void GeomArxView::ChooseHatchPattern(AcDbBlockTableRecord* block, const AcDbObjectIdArray& boundary,
                                     ISGeom& pattern, std::wstring& name, double& scale, double& angle,
                                     int& isDouble, int& colour) {
    // An answer remembered for this pattern saves both the preview and the dialog.
    if (HatchAnswers::Find(m_hatchAnswers, pattern, name, scale, angle, isDouble, colour)) return;

    AcDbExtents extents;
    bool hasExtents = false;
    for (const AcDbObjectId& id : boundary) {
        AcDbObject* object = nullptr;
        if (acdbOpenObject(object, id, AcDb::kForRead, false) != Acad::eOk || !object) continue;
        AcDbExtents part;
        if (AcDbEntity* entity = AcDbEntity::cast(object);
            entity && entity->getGeomExtents(part) == Acad::eOk) {
            extents.addExt(part);
            hasExtents = true;
        }
        object->close();
    }

    // The preview: the pattern element drawn at the boundary's corner.
    AcDbObjectIdArray preview;
    {
        // The preview has a map of its own, so entities that are erased again below do not enter
        // the caller's map.
        ElementMap previewMap;
        ConvertElement(&pattern, block, 0, previewMap);
        if (GroupManager* groups = TheGroupMgr()) {
            groups->GetNewEntities(preview);
            // Cleared, so that the preview is not handed to a group later as part of the drawing.
            groups->ClearNewEntities();
        }
    }
    if (hasExtents && !preview.isEmpty()) {
        AcDbObject* object = nullptr;
        // Only the first preview entity is moved. With its lower corner at (2,3) and the
        // boundary's at (10,10), it shifts by (8,7).
        if (acdbOpenObject(object, preview[0], AcDb::kForWrite, false) == Acad::eOk && object) {
            AcDbExtents own;
            if (AcDbEntity* entity = AcDbEntity::cast(object);
                entity && entity->getGeomExtents(own) == Acad::eOk)
                entity->transformBy(AcGeMatrix3d::translation(extents.minPoint() - own.minPoint()));
            object->close();
        }
    }
    // The preview has to be on the screen before the dialog takes over.
    if (AcDbTransactionManager* tm = CurrentTransactionManager()) tm->flushGraphics();
    acedUpdateDisplay();
    const bool zoomed = hasExtents;
    if (zoomed) {
        // A margin of 10 units on each side: a boundary from 0 to 50 is shown from -10 to 60. The
        // corners are converted because the zoom command reads points in the user's coordinate
        // system.
        ads_point low = {extents.minPoint().x - 10, extents.minPoint().y - 10, extents.minPoint().z};
        ads_point high = {extents.maxPoint().x + 10, extents.maxPoint().y + 10, extents.maxPoint().z};
        ads_point lowUcs, highUcs;
        acdbWcs2Ucs(low, lowUcs, false);
        acdbWcs2Ucs(high, highUcs, false);
        acedCommandS(RTSTR, L"_zoom", RTSTR, L"_w", RTPOINT, lowUcs, RTPOINT, highUcs, RTNONE);
    }

    HatchPatternDialog dialog;
    dialog.Init();
    dialog.Run();
    // Only a confirmed dialog changes the pattern values. Otherwise just the wish to remember is
    // read, and the values that came in are the ones stored below.
    int remember = 0;
    if (dialog.Status() == 1)
        remember = dialog.GetResult(&name, scale, angle, isDouble, colour);
    else
        dialog.GetRegister(remember);

    for (const AcDbObjectId& id : preview) {
        AcDbObject* object = nullptr;
        if (acdbOpenObject(object, id, AcDb::kForWrite, false) == Acad::eOk && object) {
            object->erase();
            object->close();
        }
    }
    // Goes back to the previous view only if the zoom above took place; otherwise it would undo a
    // zoom of the user's.
    if (zoomed) acedCommandS(RTSTR, L"_zoom", RTSTR, L"_p", RTNONE);
    if (remember) HatchAnswers::Remember(m_hatchAnswers, &pattern, name, scale, angle, isDouble, colour);
}
