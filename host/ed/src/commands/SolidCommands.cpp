// The host's solid and mesh commands: BOX, SPHERE, CYLINDER, CONE, TORUS
// (each leaves one new solid), UNION, SUBTRACT (the Booleans of the
// stand-in's constructed solids), PFACE (a polyface mesh from vertices and
// faces) and ARRAY (copies of a selection, polar or rectangular).
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "db/AcDb3dSolid.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbExtents.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbPolyFaceMesh.h"
#include "ed/AcEdCommandStack.h"
#include "ed/CommandBase.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SelectionSets.h"
#include "ed/Ucs.h"
#include "ge/AcGeTypes.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

// The most items ARRAY makes, as the host's own limit.
constexpr long kMaxArrayItems = 100000;
// Vertex numbers of a mesh are 16-bit.
constexpr std::size_t kMaxPfaceVertices = 32767;

// The placement of a primitive centred at `centre` (UCS) in world coordinates.
AcGeMatrix3d solidPlacement(const AcGePoint3d& centre, bool flipZ) {
    // The frame has its origin at the centre and its axes along those of the UCS, so a primitive
    // built around the origin lands upright in the current UCS.
    const Ucs u = currentUcs();
    AcGeMatrix3d m;
    m.setCoordSystem(u.toWcs(centre), u.xdir.normal(), u.ydir.normal(), u.zdir());
    // A half turn about X sends Z to -Z. Multiplied on the right, it acts on the primitive first,
    // in its own coordinates, and so turns it about its centre without moving that.
    if (flipZ) m = m * AcGeMatrix3d::rotation(AcGe::kPi, AcGeVector3d::kXAxis);
    return m;
}

// Adds the solid built by `make`, placed; false when it is refused.
bool addSolid(const std::function<Acad::ErrorStatus(AcDb3dSolid&)>& make, const AcGeMatrix3d& placement) {
    // The unique_ptr frees the solid when building or placing it is refused. Once both have
    // worked, release() hands it to appendEntity(), and a null id from there counts as a refusal
    // too.
    auto solid = std::make_unique<AcDb3dSolid>();
    if (make(*solid) != Acad::eOk || solid->transformBy(placement) != Acad::eOk) return false;
    return !appendEntity(solid.release()).isNull();
}

// A distance answer: a number, or a point whose distance from `from` counts.
bool answerDistance(const Token& t, const AcGePoint3d& from, double& d) {
    // The number is tried first and keeps its sign, so d can be zero or negative here and the
    // callers have to check it. A point gives a plain length: from (1,1,0) to (4,5,0) is 5. Both
    // points must be in the same coordinates.
    if (answerReal(t, d)) return true;
    AcGePoint3d p;
    if (t.kind != Token::Kind::Point && t.kind != Token::Kind::Text) return false;
    if (!answerPoint(t, p)) return false;
    d = (p - from).length();
    return true;
}

// The solids among `ids`, in order.
std::vector<AcDbObjectId> solidsOf(const std::vector<AcDbObjectId>& ids) {
    std::vector<AcDbObjectId> out;
    // The class is tested for null before it is used, which drops ids that have none. The order is
    // kept because the callers take the first solid as the one that survives.
    for (const AcDbObjectId& id : ids)
        if (id.objectClass() && id.objectClass()->isDerivedFrom(AcDb3dSolid::desc()) && !id.isErased())
            out.push_back(id);
    return out;
}

// Merges every solid of `others` into `target` with `op` and erases them.
void combineSolids(const AcDbObjectId& target, const std::vector<AcDbObjectId>& others,
                   AcDb::BoolOperType op) {
    // The target stays open for writing through the whole loop and gathers one result after
    // another. If it can't be opened, nothing is changed.
    AcDb3dSolid* t = nullptr;
    if (acdbOpenObject(t, target, AcDb::kForWrite) != Acad::eOk) return;
    for (const AcDbObjectId& id : others) {
        // Callers may pass a list that contains the target itself, as UNION does, and it must not
        // be merged with itself and erased.
        if (id == target) continue;
        AcDb3dSolid* o = nullptr;
        if (acdbOpenObject(o, id, AcDb::kForWrite) != Acad::eOk) continue;
        const bool merged = t->booleanOper(op, o) == Acad::eOk;
        // Only a solid that was really merged is erased. One that the operation refuses stays in
        // the drawing, and the loop goes on with the next.
        if (merged) o->erase();
        o->close();
    }
    t->close();
}

// --- BOX --------------------------------------------------------------------------------
class BoxCommand : public CommandBase {
public:
    // Stages 0 and 1 ask for corners, or for the centre. Stages 2, 3 and 4 ask for length, width
    // and height.
    bool wantsPoint() const override { return m_stage <= 1; }
    std::wstring prompt() const override {
        switch (m_stage) {
        case 0:
            return L"\nSpecify first corner or [Center]: ";
        case 1:
            return L"\nSpecify other corner or [Cube/Length]: ";
        case 2:
            return L"\nSpecify length: ";
        case 3:
            return L"\nSpecify width: ";
        default:
            return L"\nSpecify height: ";
        }
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel || t.kind == Token::Kind::End) return Step::Cancelled;
        const std::wstring w = answerWord(t);
        if (m_stage == 0) {
            if (t.kind == Token::Kind::Enter) return Step::Cancelled;
            // The stage stays at 0, so the next point is taken as the centre. Once m_centred is
            // set the keyword is no longer looked for, and the answer has to be a point.
            if (!m_centred && isKeyword(w, L"C", L"CENTER")) {
                m_centred = true;
                return Step::More;
            }
            if (!answerPoint(t, m_first)) {
                invalid(L"Point or option keyword required.");
                return Step::More;
            }
            m_stage = 1;
            return Step::More;
        }
        if (m_stage == 1) {
            if (isKeyword(w, L"L", L"LENGTH")) {
                m_stage = 2;
                return Step::More;
            }
            if (isKeyword(w, L"C", L"CUBE")) {
                // A cube uses the length question alone, and its one answer fills all three sizes.
                m_cube = true;
                m_stage = 2;
                return Step::More;
            }
            AcGePoint3d other;
            if (!answerPoint(t, other)) {
                invalid(L"Point or option keyword required.");
                return Step::More;
            }
            // The other corner spans length and width; a centred box reaches it from the centre.
            const double f = m_centred ? 2.0 : 1.0;
            // The differences keep their signs: from (1,1) to (4,-1) gives 3 and -2. With a centre
            // at (5,5) and a corner at (7,8) they are doubled to 4 and 6. A corner level with the
            // first one leaves a zero here, which make() catches.
            m_size[0] = (other.x - m_first.x) * f;
            m_size[1] = (other.y - m_first.y) * f;
            // Length and width are both known now, so just the height is left to ask.
            m_stage = 4;
            return Step::More;
        }
        double v = 0;
        // Zero is refused, but a negative size is accepted and makes the box run the other way
        // from its corner. A point counts by its distance from the first corner or centre.
        if (!answerDistance(t, m_first, v) || v == 0.0) {
            invalid(L"Value must be nonzero.");
            return Step::More;
        }
        if (m_stage == 2 && m_cube) {
            m_size[0] = m_size[1] = m_size[2] = v;
            return make();
        }
        // Stages 2, 3 and 4 fill m_size[0], [1] and [2] in turn, and the height completes the box.
        m_size[m_stage - 2] = v;
        if (m_stage == 4) return make();
        ++m_stage;
        return Step::More;
    }

private:
    Step make() {
        // Sizes taken from two corners haven't been checked before. A zero found at this point
        // ends the command, as there is no single question to go back to.
        for (double s : m_size)
            if (s == 0.0 || !std::isfinite(s)) {
                invalid(L"Value must be nonzero.");
                return Step::Failed;
            }
        // The sizes run from the corner in their signs' directions.
        const AcGePoint3d centre =
            m_centred ? m_first : m_first + AcGeVector3d(m_size[0] / 2, m_size[1] / 2, m_size[2] / 2);
        // The signs have done their work in the centre, and the box itself takes plain lengths. A
        // first corner (1,1,0) with sizes 3, -2 and 4 gives the centre (2.5,0,2) and a box of 3 by
        // 2 by 4. For a centred box the signs make no difference.
        const double x = std::fabs(m_size[0]), y = std::fabs(m_size[1]), z = std::fabs(m_size[2]);
        if (addSolid([&](AcDb3dSolid& s) { return s.createBox(x, y, z); }, solidPlacement(centre, false)))
            return Step::Done;
        invalid(L"Unable to create the solid.");
        return Step::Failed;
    }
    int m_stage = 0;
    bool m_centred = false;
    bool m_cube = false;
    AcGePoint3d m_first;
    double m_size[3] = {0, 0, 0};
};

// --- SPHERE, CYLINDER, CONE, TORUS --------------------------------------------------------
// A centre, a radius (or diameter), then the primitive's second size.
class RoundSolidCommand : public CommandBase {
public:
    enum class Shape { Sphere, Cylinder, Cone, Torus };
    explicit RoundSolidCommand(Shape shape) : m_shape(shape) {}
    // Stage 0 asks for the centre, 1 for the radius, 2 for the diameter in its place, 3 for the
    // height or tube radius, and 4 for the tube diameter.
    bool wantsPoint() const override { return m_stage == 0; }
    std::wstring prompt() const override {
        const bool base = m_shape == Shape::Cylinder || m_shape == Shape::Cone;
        switch (m_stage) {
        case 0:
            return base ? L"\nSpecify center point of base: " : L"\nSpecify center point: ";
        case 1:
            return base ? L"\nSpecify base radius or [Diameter]: " : L"\nSpecify radius or [Diameter]: ";
        case 2:
            return L"\nSpecify diameter: ";
        case 3:
            return m_shape == Shape::Torus ? L"\nSpecify tube radius or [Diameter]: " : L"\nSpecify height: ";
        default:
            return L"\nSpecify tube diameter: ";
        }
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel || t.kind == Token::Kind::End) return Step::Cancelled;
        const std::wstring w = answerWord(t);
        if (m_stage == 0) {
            if (t.kind == Token::Kind::Enter) return Step::Cancelled;
            if (!answerPoint(t, m_centre)) {
                invalid(L"Invalid point.");
                return Step::More;
            }
            m_stage = 1;
            return Step::More;
        }
        // Each diameter stage directly follows its radius stage, so one step forward swaps the
        // question. A height has no diameter, so for cylinder and cone at stage 3 the keyword
        // isn't taken and the answer must be a distance.
        if ((m_stage == 1 || (m_stage == 3 && m_shape == Shape::Torus)) && isKeyword(w, L"D", L"DIAMETER")) {
            ++m_stage;
            return Step::More;
        }
        double v = 0;
        // A point answers the later questions too, and its distance is measured from the centre
        // there as well.
        if (!answerDistance(t, m_centre, v) || v == 0.0) {
            invalid(L"Value must be nonzero.");
            return Step::More;
        }
        // Halved before the checks and before it is stored, so that what follows deals with radii
        // alone: a diameter of 10 becomes 5.
        if (m_stage == 2 || m_stage == 4) v /= 2; // a diameter
        // Stages 1 and 2 end alike. Both store the radius and go on to stage 3, so the diameter
        // question isn't asked again after a radius.
        if (m_stage <= 2) {
            // Only a torus takes a negative radius (its tube then crosses the axis).
            if (v < 0 && m_shape != Shape::Torus) {
                invalid(L"Value must be positive and nonzero.");
                return Step::More;
            }
            m_radius = v;
            // A sphere has no second size, so the 0 passed here is not used.
            if (m_shape == Shape::Sphere) return make(0.0);
            m_stage = 3;
            return Step::More;
        }
        // Only the tube has to be positive at this stage. A negative height passes, and make()
        // builds the cylinder or cone downwards.
        if (m_shape == Shape::Torus && v < 0) {
            invalid(L"Value must be positive and nonzero.");
            return Step::More;
        }
        return make(v);
    }

private:
    // second is the tube radius for a torus and the signed height for a cylinder or cone.
    Step make(double second) {
        const double r = m_radius;
        bool made = false;
        switch (m_shape) {
        case Shape::Sphere:
            made =
                addSolid([&](AcDb3dSolid& s) { return s.createSphere(r); }, solidPlacement(m_centre, false));
            break;
        case Shape::Torus:
            made = addSolid([&](AcDb3dSolid& s) { return s.createTorus(r, second); },
                            solidPlacement(m_centre, false));
            break;
        case Shape::Cylinder:
        case Shape::Cone: {
            // A negative height goes down from the base.
            const double h = std::fabs(second), top = m_shape == Shape::Cone ? 0.0 : r;
            // The frustum is built around its middle, so it is placed half the height away from
            // the base. With the base at z 0 and a height of -6, the middle is at -3, the length
            // is 6, and the flip puts the base on top and a cone's tip at -6.
            const AcGePoint3d mid = m_centre + AcGeVector3d(0, 0, second / 2);
            made = addSolid([&](AcDb3dSolid& s) { return s.createFrustum(h, r, r, top); },
                            solidPlacement(mid, second < 0));
            break;
        }
        }
        if (made) return Step::Done;
        invalid(L"Unable to create the solid.");
        return Step::Failed;
    }
    Shape m_shape;
    int m_stage = 0;
    AcGePoint3d m_centre;
    double m_radius = 0;
};

// --- UNION ------------------------------------------------------------------------------
class UnionCommand : public CommandBase {
public:
    // Objects selected before the command are used straight away, without a question. Otherwise
    // feed() collects them.
    Step start() override {
        if (takePickfirst(m_sel)) return finish();
        return Step::More;
    }
    std::wstring prompt() const override { return m_sel.prompt(); }
    Step feed(const Token& t) override {
        // Until the selection is complete, s holds the step to return, and the command goes on
        // asking through the collector's own prompt.
        if (Step s; !selectionDone(m_sel, t, s)) return s;
        previousSelection() = m_sel.ids();
        return finish();
    }

private:
    Step finish() {
        const std::vector<AcDbObjectId> solids = solidsOf(m_sel.ids());
        // Other kinds of objects in the selection are passed over, and the count is of solids
        // alone. With fewer than two the drawing is left as it was.
        if (solids.size() < 2) {
            print(L"\nAt least 2 solids must be selected.");
            return Step::Done;
        }
        // The first solid keeps its identity and becomes the union, while the others are erased as
        // they are merged. The list still holds the first one, which combineSolids() skips.
        combineSolids(solids.front(), solids, AcDb::kBoolUnite);
        return Step::Done;
    }
    SelectionCollector m_sel;
};

// --- SUBTRACT ---------------------------------------------------------------------------
class SubtractCommand : public CommandBase {
public:
    std::wstring prompt() const override {
        // The heading is printed once for each of the two selections. feed() clears m_fresh at the
        // first answer, so later prompts of the same selection come without it.
        if (m_second) return (m_fresh ? L"\nSelect solids to subtract .." : L"") + m_other.prompt();
        return (m_fresh ? L"\nSelect solids to subtract from .." : L"") + m_from.prompt();
    }
    Step feed(const Token& t) override {
        m_fresh = false;
        // One body of code serves both selections, with the reference choosing the collector that
        // gets the answer.
        SelectionCollector& sel = m_second ? m_other : m_from;
        if (Step s; !selectionDone(sel, t, s)) return s;
        // The end of the first selection only switches to the second. The drawing is not touched
        // until both are complete, so cancelling before then leaves the solids as they were.
        if (!m_second) {
            m_second = true;
            m_fresh = true;
            return Step::More;
        }
        const std::vector<AcDbObjectId> from = solidsOf(m_from.ids());
        // With no solid to subtract from, the command ends without a change, whatever was picked
        // second.
        if (from.empty()) return Step::Done;
        // Several solids to subtract from become one first.
        combineSolids(from.front(), from, AcDb::kBoolUnite);
        std::vector<AcDbObjectId> cut;
        // Solids picked in both selections are left out, or the result would be cut by its own
        // parts. Those already merged are erased by now and drop out in solidsOf(), and the search
        // removes the rest, such as the first solid itself.
        for (const AcDbObjectId& id : solidsOf(m_other.ids()))
            if (std::find(from.begin(), from.end(), id) == from.end()) cut.push_back(id);
        combineSolids(from.front(), cut, AcDb::kBoolSubtract);
        return Step::Done;
    }

private:
    SelectionCollector m_from, m_other;
    bool m_second = false;
    bool m_fresh = true;
};

// --- PFACE ------------------------------------------------------------------------------
// Vertices until Enter, then each face's vertex numbers until Enter (a
// negative number hides the edge from that vertex); an empty face ends.
class PfaceCommand : public CommandBase {
public:
    bool wantsPoint() const override { return !m_facesStarted; }
    std::wstring prompt() const override {
        if (!m_facesStarted) {
            // Vertices count from 1, so the next one has the number of those entered plus 1. Faces
            // and their corners are numbered in the same way.
            const std::wstring n = std::to_wstring(m_points.size() + 1);
            return m_points.empty() ? L"\nSpecify location for vertex 1: "
                                    : L"\nSpecify location for vertex " + n + L" or <define faces>: ";
        }
        const std::wstring head = L"\nFace " + std::to_wstring(m_faces.size() + 1) + L", vertex " +
                                  std::to_wstring(m_current.size() + 1) + L":\nEnter a vertex number";
        return m_current.empty() ? head + L": " : head + L" <next face>: ";
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel || t.kind == Token::Kind::End) return Step::Cancelled;
        if (!m_facesStarted) {
            if (t.kind == Token::Kind::Enter) {
                // Enter before the first vertex gives up the command, while after at least one it
                // turns to the faces.
                if (m_points.empty()) return Step::Cancelled;
                m_facesStarted = true;
                return Step::More;
            }
            AcGePoint3d p;
            if (!answerPoint(t, p)) {
                invalid(L"Invalid point.");
                return Step::More;
            }
            // The limit is the largest positive 16-bit number, so each vertex can be named by an
            // Int16, also with a minus sign.
            if (m_points.size() >= kMaxPfaceVertices) {
                invalid(L"Too many vertices.");
                return Step::Failed;
            }
            // Converted as it is entered, so m_points is in world coordinates and make() needs no
            // placement.
            m_points.push_back(currentUcs().toWcs(p));
            return Step::More;
        }
        // Enter after some vertices closes the face, and Enter at the start of a face builds the
        // mesh. Two in a row therefore finish the command.
        if (t.kind == Token::Kind::Enter) {
            if (m_current.empty()) return make();
            m_faces.push_back(m_current);
            m_current.clear();
            return Step::More;
        }
        long n = 0;
        // Zero is refused because no vertex has that number, and it marks an unused corner in a
        // face record. The size is compared without the sign, so with 8 vertices both 8 and -8
        // pass and 9 doesn't. This also keeps the cast to Int16 below exact.
        if (!answerInt(t, n) || n == 0 || static_cast<std::size_t>(std::labs(n)) > m_points.size()) {
            invalid(L"Vertex number out of range.");
            return Step::More;
        }
        if (m_current.size() >= kMaxPfaceVertices) {
            invalid(L"Too many vertices.");
            return Step::Failed;
        }
        m_current.push_back(static_cast<Adesk::Int16>(n));
        return Step::More;
    }

private:
    Step make() {
        // Vertices without a face leave nothing in the drawing, and that is not treated as a
        // failure.
        if (m_faces.empty()) return Step::Done;
        auto mesh = std::make_unique<AcDbPolyFaceMesh>();
        for (const AcGePoint3d& p : m_points)
            mesh->appendVertex(new AcDbPolyFaceMeshVertex(p));
        for (const std::vector<Adesk::Int16>& f : m_faces) {
            if (f.size() <= 4) {
                // Corners that aren't given stay 0: a face 1, 2, 3 becomes the record 1, 2, 3, 0.
                Adesk::Int16 v[4] = {0, 0, 0, 0};
                for (std::size_t i = 0; i < f.size(); ++i)
                    v[i] = f[i];
                mesh->appendFaceRecord(new AcDbFaceRecord(v[0], v[1], v[2], v[3]));
                continue;
            }
            // A record holds four corners: a longer face becomes a fan of
            // triangles from its first vertex, the edges inside it hidden.
            const std::size_t n = f.size();
            // Takes the absolute value first, so that a number already negative stays hidden
            // instead of turning visible: both 3 and -3 give -3.
            auto hidden = [](Adesk::Int16 v) { return static_cast<Adesk::Int16>(-std::abs(v)); };
            // A face of n vertices gives n - 2 triangles. The face 1 2 3 4 5 becomes (1,2,-3),
            // (-1,3,-4) and (-1,4,5). The middle corner f[i] starts an outer edge in each of them,
            // so it keeps the sign the user gave it.
            for (std::size_t i = 1; i + 1 < n; ++i) {
                // The edge from the first vertex to f[i] lies on the outline in the first triangle
                // only. In the others it is a cut through the face.
                const Adesk::Int16 a = i == 1 ? f[0] : hidden(f[0]);
                // The edge from here back to the first vertex is on the outline only in the last
                // triangle, where it closes the face.
                const Adesk::Int16 c = i + 2 == n ? f[i + 1] : hidden(f[i + 1]);
                mesh->appendFaceRecord(new AcDbFaceRecord(a, f[i], c, 0));
            }
        }
        return appendEntity(mesh.release()).isNull() ? Step::Failed : Step::Done;
    }
    bool m_facesStarted = false;
    std::vector<AcGePoint3d> m_points;
    std::vector<std::vector<Adesk::Int16>> m_faces;
    // The face being entered. It moves to m_faces on Enter, so a face that isn't closed is not
    // built.
    std::vector<Adesk::Int16> m_current;
};

// --- ARRAY ------------------------------------------------------------------------------
class ArrayCommand : public CommandBase {
public:
    Step start() override {
        if (takePickfirst(m_sel)) {
            // The copies add nothing to a locked layer.
            leaveLockedForCopy(m_sel);
            // Nothing is left when the whole selection was on locked layers, and the command ends
            // quietly.
            if (m_sel.ids().empty()) return Step::Done;
            m_stage = Stage::Type;
        }
        return Step::More;
    }
    bool wantsPoint() const override { return m_stage == Stage::Centre; }
    std::wstring prompt() const override {
        switch (m_stage) {
        case Stage::Select:
            return m_sel.prompt();
        case Stage::Type:
            return L"\nEnter the type of array [Rectangular/Polar] <R>: ";
        case Stage::Rows:
            return L"\nEnter the number of rows (---) <1>: ";
        case Stage::Columns:
            return L"\nEnter the number of columns (|||) <1>: ";
        case Stage::RowDistance:
            return L"\nEnter the distance between rows (---): ";
        case Stage::ColumnDistance:
            return L"\nSpecify the distance between columns (|||): ";
        case Stage::Centre:
            return L"\nSpecify center point of array: ";
        case Stage::Count:
            return L"\nEnter the number of items in the array: ";
        case Stage::Angle:
            return L"\nSpecify the angle to fill (+=ccw, -=cw) <360>: ";
        case Stage::Rotate:
            return L"\nRotate arrayed objects? [Yes/No] <Y>: ";
        }
        return L"";
    }
    // After the type, a rectangular array goes through rows, columns and the distances that are
    // needed. A polar one goes through centre, count, angle and rotation. A wrong answer mostly
    // leaves the stage alone, so the same question comes back.
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel || t.kind == Token::Kind::End) return Step::Cancelled;
        const std::wstring w = answerWord(t);
        switch (m_stage) {
        case Stage::Select:
            if (Step s; !selectionDone(m_sel, t, s)) return s;
            // Locked objects go before the selection is kept as the previous one, so that it holds
            // just what is copied.
            leaveLockedForCopy(m_sel);
            if (m_sel.ids().empty()) return Step::Done;
            previousSelection() = m_sel.ids();
            m_stage = Stage::Type;
            return Step::More;
        case Stage::Type:
            if (t.kind == Token::Kind::Enter || isKeyword(w, L"R", L"RECTANGULAR")) {
                m_stage = Stage::Rows;
            } else if (isKeyword(w, L"P", L"POLAR")) {
                m_stage = Stage::Centre;
            } else {
                invalid(L"Invalid option keyword.");
            }
            return Step::More;
        case Stage::Rows:
        case Stage::Columns: {
            // Enter skips the reading of a number and leaves this 1, the default in both prompts.
            long n = 1;
            if (t.kind != Token::Kind::Enter && (!answerInt(t, n) || n < 1 || n > kMaxArrayItems)) {
                invalid(L"Value must be between 1 and " + std::to_wstring(kMaxArrayItems) + L".");
                return Step::More;
            }
            (m_stage == Stage::Rows ? m_rows : m_columns) = n;
            if (m_stage == Stage::Columns) {
                if (m_rows * m_columns > kMaxArrayItems) {
                    invalid(L"Too many array items.");
                    return Step::Failed;
                }
                // A single row and column would hold nothing but the original, so there is no copy
                // to make.
                if (m_rows * m_columns == 1) {
                    invalid(L"One-element array, nothing to do.");
                    return Step::Done;
                }
                // A distance is asked only where there is more than one row or column. With one
                // row there must be several columns here, as one by one has just been ruled out.
                m_stage = m_rows > 1 ? Stage::RowDistance : Stage::ColumnDistance;
            } else {
                m_stage = Stage::Columns;
            }
            return Step::More;
        }
        case Stage::RowDistance:
        case Stage::ColumnDistance: {
            double d = 0;
            // Any number will do. A negative distance builds the array towards negative Y for rows
            // and negative X for columns.
            if (!answerReal(t, d)) {
                invalid(L"Requires numeric distance.");
                return Step::More;
            }
            (m_stage == Stage::RowDistance ? m_rowStep : m_columnStep) = d;
            // With a single column its distance stays 0 and is not asked for, and the copying
            // starts at once.
            if (m_stage == Stage::RowDistance && m_columns > 1) {
                m_stage = Stage::ColumnDistance;
                return Step::More;
            }
            return rectangular();
        }
        case Stage::Centre:
            if (!answerPoint(t, m_centre)) {
                invalid(L"Invalid point.");
                return Step::More;
            }
            m_stage = Stage::Count;
            return Step::More;
        case Stage::Count: {
            long n = 0;
            // The original counts as one of the items, so 2 is the least that makes a copy. It
            // also keeps the division by the count less one in polar() away from zero.
            if (!answerInt(t, n) || n < 2 || n > kMaxArrayItems) {
                invalid(L"Value must be between 2 and " + std::to_wstring(kMaxArrayItems) + L".");
                return Step::More;
            }
            m_count = n;
            m_stage = Stage::Angle;
            return Step::More;
        }
        case Stage::Angle:
            if (t.kind != Token::Kind::Enter && (!answerReal(t, m_fill) || m_fill == 0.0)) {
                invalid(L"Requires a nonzero angle.");
                return Step::More;
            }
            m_stage = Stage::Rotate;
            return Step::More;
        case Stage::Rotate:
            // Anything but yes, no or Enter is sent back here, so the return below can take
            // whatever isn't a yes as a no.
            if (t.kind != Token::Kind::Enter && !isKeyword(w, L"Y", L"YES") && !isKeyword(w, L"N", L"NO")) {
                invalid(L"Invalid option keyword.");
                return Step::More;
            }
            return polar(t.kind == Token::Kind::Enter || isKeyword(w, L"Y", L"YES"));
        }
        return Step::Failed;
    }

private:
    enum class Stage {
        Select,
        Type,
        Rows,
        Columns,
        RowDistance,
        ColumnDistance,
        Centre,
        Count,
        Angle,
        Rotate
    };

    // Copies of the selection, each moved by `m`; false when the drawing refuses them.
    bool copyWith(const std::function<AcGeMatrix3d(const AcDbObjectId&)>& m) {
        // Makes one item of the array: the selection is cloned once into the current space and the
        // clones are moved, while the originals stay put. m is asked with the original's id, so
        // each object can get a matrix of its own.
        AcDbDatabase* db = workingDb();
        AcDbObjectIdArray ids;
        for (const AcDbObjectId& id : m_sel.ids())
            if (!id.isErased()) ids.append(id);
        AcDbIdMapping map;
        if (!db || db->deepCloneObjects(ids, db->currentSpaceId(), map) != Acad::eOk) {
            invalid(L"Unable to copy the objects.");
            return false;
        }
        for (const AcDbObjectId& id : ids) {
            AcDbIdPair pair(id, AcDbObjectId(), false);
            // compute() looks up the clone that belongs to the original's id. An object that
            // wasn't cloned is passed over and does not stop the others.
            if (!map.compute(pair) || !pair.isCloned()) continue;
            AcDbEntity* e = nullptr;
            if (openMadeForWrite(e, pair.value()) != Acad::eOk) continue;
            e->transformBy(m(id));
            e->close();
        }
        return true;
    }

    Step rectangular() {
        const Ucs u = currentUcs();
        for (long r = 0; r < m_rows; ++r)
            for (long c = 0; c < m_columns; ++c) {
                // Row 0, column 0 is the original selection itself.
                if (r == 0 && c == 0) continue;
                // Columns run along the UCS's X and rows along its Y. With distances of 10 between
                // columns and 5 between rows, row 1 and column 2 is moved by (20,5,0), then turned
                // into world directions.
                const AcGeVector3d d = u.toWcs(AcGeVector3d(c * m_columnStep, r * m_rowStep, 0));
                // A refusal stops the array at this item. Copies made for earlier items are not
                // taken back here.
                if (!copyWith([&](const AcDbObjectId&) { return AcGeMatrix3d::translation(d); }))
                    return Step::Failed;
            }
        return Step::Done;
    }

    Step polar(bool rotate) {
        const Ucs u = currentUcs();
        const AcGePoint3d centre = u.toWcs(m_centre);
        const AcGeVector3d axis = u.zdir();
        // A full turn spaces the items evenly; a part of one puts the last at its end.
        const double fill = m_fill * AcGe::kPi / 180.0;
        const bool full = std::fabs(m_fill) >= 360.0;
        // Four items over 360 degrees stand 90 apart. Over 90 degrees they stand 30 apart, at 0,
        // 30, 60 and 90. Dividing a full turn by the count less one would put the last item on top
        // of the original.
        const double step =
            full ? fill / static_cast<double>(m_count) : fill / static_cast<double>(m_count - 1);
        // Item 0 is the original. Each angle is worked out from k and not added up, so rounding
        // errors don't grow along the array.
        for (long k = 1; k < m_count; ++k) {
            const AcGeMatrix3d turn = AcGeMatrix3d::rotation(step * static_cast<double>(k), axis, centre);
            const bool ok = copyWith([&](const AcDbObjectId& id) {
                // For a rotated array one matrix serves the whole selection, which turns about the
                // centre as a group.
                if (rotate) return turn;
                // Unrotated copies move with the middle of their extents, taken
                // along the UCS's axes so that the array does not depend on
                // where the UCS lies in the world.
                AcDbEntity* e = nullptr;
                // The fallback when the object can't be opened or gives no extents. The turn
                // leaves the centre where it is, so the move comes out as zero and the copy lies
                // on its original.
                AcGePoint3d at = centre;
                if (acdbOpenObject(e, id, AcDb::kForRead) == Acad::eOk) {
                    // A temporary copy brought into UCS coordinates, whose extents box therefore
                    // lies along the UCS's axes. The middle of that box goes back to world
                    // coordinates. If the copy or its extents can't be had, the object's own
                    // extents in world axes are used.
                    AcDbEntity* inUcs = nullptr;
                    AcDbExtents ext;
                    if (e->getTransformedCopy(u.toUcsMatrix(), inUcs) == Acad::eOk && inUcs &&
                        inUcs->getGeomExtents(ext) == Acad::eOk)
                        at = u.toWcs(ext.minPoint() + (ext.maxPoint() - ext.minPoint()) * 0.5);
                    else if (ext = AcDbExtents(); e->getGeomExtents(ext) == Acad::eOk)
                        at = ext.minPoint() + (ext.maxPoint() - ext.minPoint()) * 0.5;
                    // The temporary copy was never added to the drawing, so it is deleted here and
                    // not closed. Deleting null does nothing, which covers a copy that was
                    // refused.
                    delete inUcs;
                    e->close();
                }
                // Only the way that the middle point travels is used, not the turn itself. A
                // middle at (10,0) turned 90 degrees about the origin goes to (0,10), so the copy
                // is moved by (-10,10) and keeps its direction.
                return AcGeMatrix3d::translation(turn * at - at);
            });
            if (!ok) return Step::Failed;
        }
        return Step::Done;
    }

    Stage m_stage = Stage::Select;
    SelectionCollector m_sel;
    // Both counts include the original's own row and column.
    long m_rows = 1, m_columns = 1;
    double m_rowStep = 0, m_columnStep = 0;
    AcGePoint3d m_centre;
    long m_count = 0;
    double m_fill = 360.0;
};

} // namespace

void registerSolidCommands() {
    registerHostCommand(L"BOX", factory<BoxCommand>());
    registerHostCommand(L"SPHERE", factory<RoundSolidCommand>(RoundSolidCommand::Shape::Sphere));
    registerHostCommand(L"CYLINDER", factory<RoundSolidCommand>(RoundSolidCommand::Shape::Cylinder));
    registerHostCommand(L"CONE", factory<RoundSolidCommand>(RoundSolidCommand::Shape::Cone));
    registerHostCommand(L"TORUS", factory<RoundSolidCommand>(RoundSolidCommand::Shape::Torus));
    // The flag goes with a start() that takes objects selected beforehand, as UNION and ARRAY
    // have. SUBTRACT needs two separate selections and asks for both.
    registerHostCommand({.name = L"UNION", .make = factory<UnionCommand>(), .flags = ACRX_CMD_USEPICKSET});
    registerHostCommand(L"SUBTRACT", factory<SubtractCommand>());
    registerHostCommand(L"PFACE", factory<PfaceCommand>());
    registerHostCommand({.name = L"ARRAY", .make = factory<ArrayCommand>(), .flags = ACRX_CMD_USEPICKSET});
    // Both spellings run the same command, with the same questions at the command line.
    registerHostCommand({.name = L"-ARRAY", .make = factory<ArrayCommand>(), .flags = ACRX_CMD_USEPICKSET});
}

} // namespace ed
