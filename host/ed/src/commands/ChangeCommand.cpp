// CHANGE / CHPROP: properties of selected entities: colour, elevation,
// layer, linetype and linetype scale.
#include <cmath>

#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEntity.h"
#include "db/AcDbExtents.h"
#include "db/AcDbLine.h"
#include "ed/AcEdCommandStack.h"
#include "ed/CommandBase.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/HostCommandKit.h"
#include "ed/SelectionSets.h"
#include "ed/Ucs.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

// Works as a small state machine fed one token at a time: Select leads to Point for CHANGE or
// straight to Property for CHPROP, and Property and Value then alternate until Enter at the
// property prompt. A change point ends the command at once.
class ChangeCommand : public CommandBase {
public:
    explicit ChangeCommand(bool propertiesOnly) : m_propsOnly(propertiesOnly) {}
    Step start() override {
        // With a pickfirst set the Select stage is skipped, so the locked-layer filter and the
        // choice of next stage in feed are repeated here; a change to one belongs in the other
        // too.
        if (takePickfirst(m_sel)) {
            leaveLocked(m_sel);
            if (m_sel.ids().empty()) return Step::Done;
            m_stage = m_propsOnly ? Stage::Property : Stage::Point;
        }
        return Step::More;
    }
    bool blanksAllowed() const override {
        // Layer and linetype names may contain spaces, while the other values are single words or
        // numbers.
        return m_stage == Stage::Value && (m_prop == L"LA" || m_prop == L"LT");
    }
    std::wstring prompt() const override {
        switch (m_stage) {
        case Stage::Select:
            return m_sel.prompt();
        case Stage::Point:
            return L"\nSpecify change point or [Properties]: ";
        case Stage::Property:
            return L"\nEnter property to change [Color/Elev/LAyer/LType/ltScale/LWeight/Thickness]: ";
        case Stage::Value:
            if (m_prop == L"C") return L"\nEnter new color [Truecolor/Colorbook] <BYLAYER>: ";
            if (m_prop == L"E") return L"\nSpecify new elevation <0>: ";
            if (m_prop == L"LA") return L"\nEnter new layer name <0>: ";
            if (m_prop == L"LT") return L"\nEnter new linetype name <ByLayer>: ";
            return L"\nSpecify new linetype scale <1>: ";
        }
        return L"";
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        std::wstring w = answerWord(t);
        switch (m_stage) {
        case Stage::Select:
            // A false return means the selection is still open or was cancelled, and s then holds
            // the step to hand back; on true, s is not set and must not be read.
            if (Step s; !selectionDone(m_sel, t, s)) return s;
            leaveLocked(m_sel);
            if (m_sel.ids().empty()) return Step::Done;
            // Stored after the locked objects were dropped, so the previous selection holds just
            // what this command may change.
            previousSelection() = m_sel.ids();
            m_stage = m_propsOnly ? Stage::Property : Stage::Point;
            return Step::More;
        case Stage::Point:
            if (isKeyword(w, L"P", L"PROPERTIES")) {
                m_stage = Stage::Property;
                return Step::More;
            }
            if (t.kind == Token::Kind::Enter) return Step::Done;
            if (AcGePoint3d ucs; answerPoint(t, ucs)) {
                // The answer is in the current UCS, but changePoint measures against entity
                // geometry in world coordinates.
                changePoint(currentUcs().toWcs(ucs));
                return Step::Done;
            }
            if (!answerOutOfRange()) invalid(L"Point or option keyword required.");
            return Step::More;
        case Stage::Property:
            if (t.kind == Token::Kind::Enter) return Step::Done;
            // Layer and linetype need two letters because both begin with L. The short code kept
            // in m_prop is what blanksAllowed, prompt and apply compare with, so a new property
            // needs a branch in each of them: their last case takes any other code for the
            // linetype scale.
            if (isKeyword(w, L"C", L"COLOR"))
                m_prop = L"C";
            else if (isKeyword(w, L"E", L"ELEV"))
                m_prop = L"E";
            else if (isKeyword(w, L"LA", L"LAYER"))
                m_prop = L"LA";
            else if (isKeyword(w, L"LT", L"LTYPE"))
                m_prop = L"LT";
            else if (isKeyword(w, L"S", L"LTSCALE"))
                m_prop = L"S";
            else {
                invalid(L"Invalid option keyword.");
                return Step::More;
            }
            m_stage = Stage::Value;
            return Step::More;
        case Stage::Value:
            // A refused value leaves the stage at Value, so the same question is asked again.
            if (t.kind != Token::Kind::Enter && !apply(t)) return Step::More;
            // Going back to Property lets one run change several properties of the same selection.
            m_stage = Stage::Property;
            return Step::More;
        }
        return Step::Failed;
    }

private:
    enum class Stage { Select, Point, Property, Value };

    // A change point moves each line's nearer end point onto it and makes each
    // circle pass through it; other entities are left as they are.
    void changePoint(const AcGePoint3d& p) {
        for (const auto& id : m_sel.ids()) {
            AcDbEntity* e = nullptr;
            if (acdbOpenObject(e, id, AcDb::kForWrite) != Acad::eOk) continue;
            if (auto* line = AcDbLine::cast(e)) {
                // Equal distances move the start. For a line from (0,0) to (10,0) and the point
                // (4,3) the distances are 5 and about 6.7, so the start moves to (4,3).
                if (line->startPoint().distanceTo(p) <= line->endPoint().distanceTo(p))
                    line->setStartPoint(p);
                else
                    line->setEndPoint(p);
            } else if (auto* circle = AcDbCircle::cast(e)) {
                const double r = circle->center().distanceTo(p);
                // A point on the centre gives r = 0, which is no circle, and leaves the old
                // radius. A centre at (0,0) and the point (3,4) give radius 5.
                if (r > 0 && finiteAround(circle->center(), r)) circle->setRadius(r);
            }
            e->close();
        }
    }

    // Sets the property named by m_prop on each selected entity that opens for write. The answer
    // is read anew for each one, and the first failure ends the loop with false. The text as typed
    // serves for names; the upper-case copy is for the colour words alone.
    bool apply(const Token& t) {
        std::wstring text = tokenText(t), w = upper(text);
        int refused = 0;
        for (const auto& id : m_sel.ids()) {
            AcDbEntity* e = nullptr;
            if (acdbOpenObject(e, id, AcDb::kForWrite) != Acad::eOk) continue;
            Acad::ErrorStatus es = Acad::eOk;
            if (m_prop == L"C") {
                long n = 0;
                if (w == L"BYLAYER")
                    n = 256;
                else if (w == L"BYBLOCK")
                    n = 0;
                else if (!answerInt(t, n) || n < 0 || n > 256)
                    es = Acad::eInvalidInput;
                if (es == Acad::eOk) es = e->setColorIndex(static_cast<Adesk::UInt16>(n));
            } else if (m_prop == L"E") {
                double z = 0;
                AcDbExtents ext;
                if (!answerReal(t, z)) {
                    es = Acad::eInvalidInput;
                } else if (auto* ref = AcDbBlockReference::cast(e)) {
                    // A block reference's elevation is the z of its insertion point,
                    // whatever its contents; its attributes move along.
                    // The point is then set exactly, free of the rounding of the move.
                    const AcGePoint3d at = ref->position();
                    es = e->transformBy(AcGeMatrix3d::translation(AcGeVector3d(0, 0, z - at.z)));
                    if (es == Acad::eOk) es = ref->setPosition(AcGePoint3d(at.x, at.y, z));
                } else if (e->getGeomExtents(ext) == Acad::eOk) {
                    // Flat means that the lowest and highest z agree within 1e-9. A circle at z 2
                    // given elevation 5 is moved up by 3; a line from z 0 to z 4 is counted as
                    // refused. An entity without extents is passed over uncounted.
                    if (std::fabs(ext.maxPoint().z - ext.minPoint().z) < 1e-9)
                        es = e->transformBy(
                            AcGeMatrix3d::translation(AcGeVector3d(0, 0, z - ext.minPoint().z)));
                    else
                        ++refused;
                }
            } else if (m_prop == L"LA") {
                es = e->setLayer(text.c_str());
            } else if (m_prop == L"LT") {
                es = e->setLinetype(text.c_str());
            } else {
                double s = 0;
                // The scale must be above zero; answerReal comes first because it fills s for the
                // second test.
                es = answerReal(t, s) && s > 0 ? e->setLinetypeScale(s) : Acad::eInvalidInput;
            }
            // Closed before the status is looked at, so the early return below leaves no entity
            // open for write.
            e->close();
            if (es != Acad::eOk) {
                invalid(L"Invalid value: " + text);
                return false;
            }
        }
        // An object that is not flat has no one elevation: it is left as it is, and said so.
        if (refused > 0)
            session().output(L"\n" + std::to_wstring(refused) +
                             L" object(s) not flat: elevation not changed.");
        return true;
    }

    // True for CHPROP, which never enters the Point stage.
    bool m_propsOnly;
    Stage m_stage = Stage::Select;
    // Short code of the property being changed: C, E, LA, LT or S; empty until one is chosen.
    std::wstring m_prop;
    SelectionCollector m_sel;
};

} // namespace

void registerChangeCommands() {
    // The factory argument is all that tells the two commands apart. Both carry the pick-set flag
    // because start looks for a pickfirst selection.
    registerHostCommand(
        {.name = L"CHANGE", .make = factory<ChangeCommand>(false), .flags = ACRX_CMD_USEPICKSET});
    registerHostCommand(
        {.name = L"CHPROP", .make = factory<ChangeCommand>(true), .flags = ACRX_CMD_USEPICKSET});
}

} // namespace ed
