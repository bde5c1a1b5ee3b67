/*
 * Builds one assembly out of host solids and adds the resulting entities to the caller's selection
 * set. AssemblyBuild switches to the world UCS where needed and runs an AssemblyBuilder, which
 * takes components from the inserter list up to the assembly mark and numbers them from 1.
 * Primitives are drawn by host commands, while copies, arrays, unions and subtractions work on the
 * groups recorded under other component numbers, so the list order matters. What a command made is
 * found by noting the drawing's last entity beforehand and walking on from it afterwards.
 */
#include "kmdhost/Assembly.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbHostApplicationServices.h"
#include "ed/aced.h"
#include "kmdhost/ElementList.h"
#include "kmdhost/HostVars.h"
#include "kmdhost/LispRegistry.h"

namespace {

// Component kinds.
constexpr int kCompBox = 100;
constexpr int kCompSphere = 101;
constexpr int kCompCylinder = 102;
constexpr int kCompCone = 103;
constexpr int kCompTorus = 104;
// The kinds from here on draw nothing from dimensions. Their e[0], and for the last two also e[1],
// holds the number of a component whose group they work on, so that component must stand earlier
// in the list.
constexpr int kCompCopies = 500;
constexpr int kCompPolarArray = 501;
constexpr int kCompUnion = 550;
constexpr int kCompSubtract = 551;

constexpr int kAsmMaxGroup = 30000;

// A 4 x 4 matrix for row vectors: a point is multiplied from the left, the
// translation stands in the fourth row.
struct AsmMatrix {
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// With row vectors p * (a * b) equals (p * a) * b, so a acts first and b second. Swapping a
// rotation and a shift would turn the shift as well.
AsmMatrix AsmMultiply(const AsmMatrix& a, const AsmMatrix& b) {
    AsmMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

AsmMatrix AsmTranslation(double x, double y, double z) {
    AsmMatrix t;
    t.m[3][0] = x;
    t.m[3][1] = y;
    t.m[3][2] = z;
    return t;
}

// The comparison is exact. A matrix that is off by rounding merely goes through the host's
// transformation.
bool AsmIsIdentity(const AsmMatrix& a) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (a.m[i][j] != (i == j ? 1.0 : 0.0)) return false;
    return true;
}

// A library count as an int, whatever the number (NaN and huge values included).
long AsmCount(double v) {
    // The negated comparison also catches NaN, for which v > -1e9 is false; casting NaN or a value
    // beyond long's range would be undefined. In range the cast drops the fraction: 2.9 gives 2
    // and 0.5 gives 0.
    if (!(v > -1e9)) return -1;
    if (v > 1e9) return 1000000000L;
    return static_cast<long>(v);
}

// ads_name is an array type and cannot be a vector element, so the pair is wrapped in a struct.
struct AsmName {
    std::int64_t n[2] = {0, 0};
};

// One assembly being built: the groups of the components, the work list,
// the marker and the matrix stack.
class AssemblyBuilder {
public:
    explicit AssemblyBuilder(const ads_point p) : m_p{p[0], p[1], p[2]} {}

    // Returns 1, or 0 when a component failed. The selection receives the entities made up to that
    // point in either case.
    int Build(ads_name selection) {
        ads_name before = {0, 0};
        const bool hadLast = acdbEntLast(before) == RTNORM;
        m_groups.clear();
        m_work.clear();
        m_current = AsmTranslation(m_p[0], m_p[1], m_p[2]);

        bool ok = true;
        // The number a also counts kinds that Component passes over, so group numbers match
        // positions in the assembly's list.
        for (int a = 1;; ++a) {
            int kind = 0, compKind = 0, compId = 0;
            double e[6] = {};
            if (!InserterListNext(&kind, nullptr, nullptr, e, nullptr, nullptr, &compKind, &compId)) break;
            // The mark is consumed here, so the next build starts with the following assembly's
            // first component.
            if (compKind == kAssemblyMarkKind) break;
            Push();
            PlacementMatrix placement{};
            MatrixListGet(compId, placement);
            AsmMatrix n;
            for (int i = 0; i < 16; ++i)
                n.m[i / 4][i % 4] = placement.m[i];
            // The component's own placement acts first, then the shift to the assembly point. The
            // other order would turn the assembly point about the world origin.
            m_current = AsmMultiply(n, m_current);
            const bool built = Component(a, compKind, e);
            Pop();
            if (!built) {
                // The list keeps its own read position. Without reading on to the mark, the next
                // build would begin with this assembly's leftovers.
                ok = false;
                // The rest of this assembly is passed over.
                while (InserterListNext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &compKind,
                                        nullptr))
                    if (compKind == kAssemblyMarkKind) break;
                break;
            }
        }
        m_groups.clear();
        m_work.clear();
        // The walk starts at the marker taken before the first component, so sources of copies and
        // arrays are included, while solids erased by a union or subtraction are not.
        for (const AsmName& made : CreatedSince(hadLast, before))
            acedSSAdd(made.n, selection, selection);
        return ok ? 1 : 0;
    }

private:
    void Push() { m_stack.push_back(m_current); }
    void Pop() {
        if (m_stack.empty()) {
            acutPrintf(L"**Error:<failed to pop matrix!>**");
            return;
        }
        m_current = m_stack.back();
        m_stack.pop_back();
    }

    // Creates the group on first use. Callers hold two of these pointers at once, which works
    // because a std::map does not move its elements when another is inserted.
    std::vector<AsmName>* Group(int number) {
        if (number < 1 || number > kAsmMaxGroup) return nullptr;
        return &m_groups[number];
    }
    // The group a library value names; none outside 1 to 30000.
    std::vector<AsmName>* GroupOf(double value) {
        const long n = AsmCount(value);
        return n < 1 || n > kAsmMaxGroup ? nullptr : Group(static_cast<int>(n));
    }

    // The live entities of the current space made after the marker (all of
    // them when the drawing had none).
    static std::vector<AsmName> CreatedSince(bool hadLast, const ads_name marker) {
        std::vector<AsmName> out;
        AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
        const AcDbObjectId space = db ? db->currentSpaceId() : AcDbObjectId();
        ads_name at = {marker[0], marker[1]};
        ads_name next = {0, 0};
        for (int rc = acdbEntNext(hadLast ? at : nullptr, next); rc == RTNORM; rc = acdbEntNext(at, next)) {
            // Advancing before the checks below lets the walk go on past an entity that cannot be
            // opened.
            at[0] = next[0];
            at[1] = next[1];
            // Sub-entities (vertices, attributes) belong to their owner.
            AcDbObjectId id;
            AcDbEntity* e = nullptr;
            if (acdbGetObjectId(id, next) != Acad::eOk || acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk)
                continue;
            const bool top = e->ownerId() == space;
            e->close();
            if (top) out.push_back(AsmName{{next[0], next[1]}});
        }
        return out;
    }

    // A selection set of the group's live entities; false when it has none.
    static bool GroupSelection(const std::vector<AsmName>& group, ads_name out) {
        // A zero pair means that no set exists yet. When the result is true the caller must free
        // the set.
        out[0] = out[1] = 0;
        for (const AsmName& n : group) {
            AcDbObjectId id;
            // Erased members are normal: after a union the group can list both inputs although one
            // of them is gone.
            if (acdbGetObjectId(id, n.n) != Acad::eOk || id.isErased()) continue;
            if (acedSSAdd(n.n, out, out) != RTNORM) continue;
        }
        Adesk::Int32 length = 0;
        if (out[0] == 0 && out[1] == 0) return false;
        if (acedSSLength(out, &length) != RTNORM || length == 0) {
            acedSSFree(out);
            return false;
        }
        return true;
    }

    // Runs one host command for component `a`: the work list holds what it
    // reads; group a gets what it made, or the work list when it made nothing.
    bool Run(int a, resbuf* args, const std::vector<AsmName>& reads, bool mustCreate) {
        // Copied before the command runs, because reads may refer to the very group that is
        // overwritten below.
        m_work = reads;
        ads_name before = {0, 0};
        const bool hadLast = acdbEntLast(before) == RTNORM;
        const int rc = args ? acedCmdS(args) : RTERROR;
        // The list is released here whether or not the command worked; callers free their
        // selection sets but not args.
        acutRelRb(args);
        std::vector<AsmName> made = CreatedSince(hadLast, before);
        std::vector<AsmName>* group = Group(a);
        // A union that keeps its first solid creates no new entity, so the group takes over the
        // inputs and later components can still find the result by this number.
        if (group) *group = made.empty() ? m_work : made;
        if (rc != RTNORM) return false;
        // Primitives demand a new entity; commands that may merely change existing ones do not.
        return !mustCreate || !made.empty();
    }

    // Moves group a by the current matrix as placed at the assembly point.
    bool TransformResult(int a, const AsmMatrix& extra) {
        // Primitives and copies pass the shift by -p as extra, so the placement turns about the
        // assembly point. With p = (10,0,0), e = (5,0,0) and a placement shifting z by 3, the
        // solid drawn at (15,0,0) goes to (5,0,0), (5,0,3) and finally (15,0,3).
        Push();
        m_current = AsmMultiply(extra, m_current);
        const bool ok = Transform(a, m_current);
        Pop();
        return ok;
    }

    bool Transform(int a, const AsmMatrix& matrix) {
        if (AsmIsIdentity(matrix)) return true;
        std::vector<AsmName>* group = Group(a);
        ads_name ss;
        // An empty group has nothing to move and counts as success.
        if (!group || !GroupSelection(*group, ss)) return true;
        ads_matrix host;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                host[i][j] = matrix.m[j][i]; // the host's matrices act on column vectors
        const int rc = acedXformSS(ss, host);
        acedSSFree(ss);
        if (rc == RTNORM) return true;
        acutPrintf(L"\n*****Error: <failed to transform element!>*****");
        for (int i = 0; i < 4; ++i)
            acutPrintf(L"\n<%9lf>,<%9lf>,<%9lf>,<%9lf>", matrix.m[i][0], matrix.m[i][1], matrix.m[i][2],
                       matrix.m[i][3]);
        return false;
    }

    bool Primitive(int a, int kind, const double e[6]) {
        const ads_point q = {m_p[0] + e[0], m_p[1] + e[1], m_p[2] + e[2]};
        resbuf* args = nullptr;
        switch (kind) {
        case kCompBox:
            // The box command asks for length, width and height in that order, so e[4] is the
            // length and e[3] the width.
            args = acutBuildList(RTSTR, L"._box", RT3DPOINT, q, RTSTR, L"_l", RTREAL, e[4], RTREAL, e[3],
                                 RTREAL, e[5], RTSTR, L"", 0);
            break;
        case kCompSphere:
            args = acutBuildList(RTSTR, L"._sphere", RT3DPOINT, q, RTREAL, e[3], RTSTR, L"", 0);
            break;
        case kCompCylinder:
            args =
                acutBuildList(RTSTR, L"._cylinder", RT3DPOINT, q, RTREAL, e[3], RTREAL, e[4], RTSTR, L"", 0);
            break;
        case kCompCone:
            args = acutBuildList(RTSTR, L"._cone", RT3DPOINT, q, RTREAL, e[3], RTREAL, e[4], RTSTR, L"", 0);
            break;
        default:
            args = acutBuildList(RTSTR, L"._torus", RT3DPOINT, q, RTREAL, e[3], RTREAL, e[4], RTSTR, L"", 0);
            break;
        }
        if (!Run(a, args, {}, true)) return false;
        return TransformResult(a, AsmTranslation(-m_p[0], -m_p[1], -m_p[2]));
    }

    static bool TooMany(long items) {
        if (items <= kAssemblyMaxItems) return false;
        acutPrintf(L"\n*****Error: <more than %ld items in one component!>*****", kAssemblyMaxItems);
        return true;
    }

    bool Copies(int a, const double e[6]) {
        std::vector<AsmName>* source = GroupOf(e[0]);
        ads_name ss;
        if (!source || !GroupSelection(*source, ss)) return false;
        // A count below one makes no copies along that axis.
        const long nx = std::max(1L, AsmCount(e[2])), ny = std::max(1L, AsmCount(e[4]));
        if (TooMany(nx * ny)) {
            acedSSFree(ss);
            return false;
        }
        const ads_point origin = {0, 0, 0};
        // With the origin as base point, each target point appended below is a plain displacement.
        resbuf* args = acutBuildList(RTSTR, L"._copy", RTPICKS, ss, RTSTR, L"", RT3DPOINT, origin, 0);
        resbuf* tail = args;
        while (tail && tail->rbnext)
            tail = tail->rbnext;
        bool any = false;
        // With e[1] = 20, e[2] = 3, e[3] = 50 and e[4] = 2 the targets are (20,0), (40,0), (0,50),
        // (20,50) and (40,50). The source is the sixth item and stays where it is.
        for (long j = 0; j < ny && tail; ++j)
            for (long i = 0; i < nx && tail; ++i) {
                if (i == 0 && j == 0) continue;
                const ads_point to = {static_cast<double>(i) * e[1], static_cast<double>(j) * e[3], 0};
                tail->rbnext = acutBuildList(RT3DPOINT, to, 0);
                tail = tail->rbnext;
                any = true;
            }
        if (tail) tail->rbnext = acutBuildList(RTSTR, L"", 0);
        if (!any) {
            // One item only: nothing to copy, no copies to place.
            acutRelRb(args);
            acedSSFree(ss);
            return true;
        }
        const bool ok = Run(a, args, *source, false);
        acedSSFree(ss);
        return ok && TransformResult(a, AsmTranslation(-m_p[0], -m_p[1], -m_p[2]));
    }

    // The array turns about the assembly point p. The final matrix takes that centre to (e[1],
    // e[2], e[3]), applies the placement and adds p again: with p = (10,0,0), e[1] = 5 and no
    // placement, the centre goes from x = 10 to 5 and then to 15.
    bool PolarArray(int a, const double e[6]) {
        const long count = AsmCount(e[5]);
        if (count < 2 || TooMany(count)) return false;
        std::vector<AsmName>* source = GroupOf(e[0]);
        ads_name ss;
        if (!source || !GroupSelection(*source, ss)) return false;
        const ads_point centre = {m_p[0], m_p[1], m_p[2]};
        resbuf* args =
            acutBuildList(RTSTR, L"._array", RTPICKS, ss, RTSTR, L"", RTSTR, L"_p", RT3DPOINT, centre,
                          RTSHORT, static_cast<int>(count), RTREAL, e[4], RTSTR, L"_yes", RTSTR, L"", 0);
        // The command's count includes the source, so a count of 6 makes five new items; these
        // become group a and are the ones moved below.
        const bool ran = Run(a, args, *source, false);
        acedSSFree(ss);
        if (!ran) return false;
        // The new items move to (e2, e3, e4), then by the current matrix.
        return Transform(a,
                         AsmMultiply(AsmTranslation(e[1] - m_p[0], e[2] - m_p[1], e[3] - m_p[2]), m_current));
    }

    // Union of two groups (the first alone when the second is empty); the
    // source groups are emptied when their selection is taken.
    bool Union(int a, const double e[6]) {
        std::vector<AsmName>* first = GroupOf(e[0]);
        std::vector<AsmName>* second = GroupOf(e[1]);
        ads_name ss1, ss2;
        if (!first || !GroupSelection(*first, ss1)) return false;
        std::vector<AsmName> reads = *first;
        // Cleared before the second group is selected. If both values name the same group, the
        // second is then empty and the solids are not passed twice.
        first->clear();
        const bool both = second && GroupSelection(*second, ss2);
        if (both) {
            // Both inputs go into the work list, since group a falls back on it when the command
            // makes nothing new. The current matrix is not applied; the result stays where its
            // inputs are.
            reads.insert(reads.end(), second->begin(), second->end());
            second->clear();
        }
        resbuf* args =
            both ? acutBuildList(RTSTR, L"._union", RTPICKS, ss1, RTPICKS, ss2, RTSTR, L"", RTSTR, L"", 0)
                 : acutBuildList(RTSTR, L"._union", RTPICKS, ss1, RTSTR, L"", RTSTR, L"", 0);
        const bool ok = Run(a, args, reads, false);
        acedSSFree(ss1);
        if (both) acedSSFree(ss2);
        return ok;
    }

    // Subtraction of the second group from the first; never fails.
    bool Subtract(int a, const double e[6]) {
        std::vector<AsmName>* first = GroupOf(e[0]);
        std::vector<AsmName>* second = GroupOf(e[1]);
        ads_name ss1, ss2;
        // With nothing to cut from, the component is skipped and the assembly goes on.
        if (!first || !GroupSelection(*first, ss1)) return true;
        std::vector<AsmName> reads = *first;
        first->clear();
        const bool cut = second && GroupSelection(*second, ss2);
        if (cut) {
            reads.insert(reads.end(), second->begin(), second->end());
            second->clear();
        }
        resbuf* args =
            cut ? acutBuildList(RTSTR, L"._subtract", RTPICKS, ss1, RTSTR, L"", RTPICKS, ss2, RTSTR, L"",
                                RTSTR, L"", 0)
                : acutBuildList(RTSTR, L"._subtract", RTPICKS, ss1, RTSTR, L"", RTSTR, L"", RTSTR, L"", 0);
        // The result is ignored on purpose of the rule above: group a is set by Run even when the
        // command fails.
        Run(a, args, reads, false);
        acedSSFree(ss1);
        if (cut) acedSSFree(ss2);
        return true;
    }

    bool Component(int a, int kind, const double e[6]) {
        switch (kind) {
        case kCompBox:
        case kCompSphere:
        case kCompCylinder:
        case kCompCone:
        case kCompTorus:
            return Primitive(a, kind, e);
        case kCompCopies:
            return Copies(a, e);
        case kCompPolarArray:
            return PolarArray(a, e);
        case kCompUnion:
            return Union(a, e);
        case kCompSubtract:
            return Subtract(a, e);
        default:
            return true; // passed over
        }
    }

    double m_p[3];
    // During a component this is its placement times the shift to the assembly point; between
    // components it is the shift alone.
    AsmMatrix m_current;
    std::vector<AsmMatrix> m_stack;
    std::map<int, std::vector<AsmName>> m_groups;
    // What the running command reads, kept by Run as the fallback content of its group.
    std::vector<AsmName> m_work;
};

} // namespace

// The point must be given in world coordinates. Returns 0 for a null argument, a failed component
// or an exception.
int AssemblyBuild(const ads_point p, ads_name selection) {
    if (!p || !selection) return 0;
    // Built in the world. Where the UCS is the world already (a joint is built
    // there and takes its caller's UCS back as the previous one), the UCS
    // history is left alone: a restore would add to it.
    const bool turned = HostVarGetShort(L"WORLDUCS") == 0;
    // WORLDUCS is 0 when the current UCS differs from the world. The host commands read points in
    // the current UCS, so a turned one would misplace the solids.
    if (turned) {
        HostUcs(L"_save", L"kmd_save");
        HostUcs(L"_world");
    }
    int result = 0;
    try {
        AssemblyBuilder builder(p);
        result = builder.Build(selection);
    } catch (...) {
        // Catching everything here keeps exceptions out of the host and lets the UCS restore below
        // run.
        acutPrintf(L"**Error:<failed to push matrix!>**");
        result = 0;
    }
    if (turned) HostUcs(L"_restore", L"kmd_save");
    return result;
}
