/*
 * Keeps a solid as a construction tree in the flat array m_nodes: primitives carry sizes and a
 * placement, boolean nodes carry the indexes of their two operands. Operands come before the node
 * that combines them and the last node is the root; booleanOper, getGeomExtents and dwgInFields
 * all depend on that order. The create methods start a new tree of one node, and booleanOper joins
 * two trees. No resulting surface is computed: drawing shows the wires of the primitives, and
 * extents are worked out from their boxes. DWG stores the whole tree, while DXF output takes
 * nothing from it.
 */
#include "db/AcDb3dSolid.h"

#include <algorithm>
#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbExtents.h"
#include "db/AcGi.h"
#include "ge/AcGeTypes.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDb3dSolid, AcDbEntity, ACDB_MAKE_FN(AcDb3dSolid), L"3DSOLID")

namespace {
constexpr Adesk::UInt8 k3dSolidVersion = 1;
// Each segment spans 360 / 48 = 7.5 degrees. The point arrays hold one more entry, because the
// last point repeats the first to close the curve.
constexpr int kCircleSteps = 48;

bool positiveSize(double v) {
    // NaN fails the comparison and infinity fails isfinite, so both are refused along with zero
    // and negative sizes.
    return v > 0.0 && std::isfinite(v);
}

// A rigid motion with a uniform scale that keeps the solid a solid.
bool takesSolidMotion(const AcGeMatrix3d& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m(r, c))) return false;
    // The bottom row must be exactly 0 0 0 1, which refuses matrices with a perspective part.
    if (m(3, 0) != 0.0 || m(3, 1) != 0.0 || m(3, 2) != 0.0 || m(3, 3) != 1.0) return false;
    return cvdb::isUniform(m) && cvdb::uniformScale(m) > 1e-12;
}

// A circle of radius r about the local Z axis at height z, placed by m.
void drawCircle(AcGiWorldDraw* mode, const AcGeMatrix3d& m, double r, double z, double cx = 0.0) {
    AcGePoint3d pts[kCircleSteps + 1];
    for (int i = 0; i <= kCircleSteps; ++i) {
        const double a = AcGe::kTwoPi * i / kCircleSteps;
        pts[i] = m * AcGePoint3d(cx + r * std::cos(a), r * std::sin(a), z);
    }
    mode->geometry().polyline(kCircleSteps + 1, pts);
}

// A circle of radius r in the local XZ plane about (cx, 0, 0), placed by m.
void drawMeridian(AcGiWorldDraw* mode, const AcGeMatrix3d& m, double r, double cx) {
    AcGePoint3d pts[kCircleSteps + 1];
    for (int i = 0; i <= kCircleSteps; ++i) {
        const double a = AcGe::kTwoPi * i / kCircleSteps;
        // For a torus of radii 10 and 2, cx = 10 and r = 2 give a section from x = 8 to 12 and z =
        // -2 to 2.
        pts[i] = m * AcGePoint3d(cx + r * std::cos(a), 0.0, r * std::sin(a));
    }
    mode->geometry().polyline(kCircleSteps + 1, pts);
}
} // namespace

AcDb3dSolid::AcDb3dSolid() = default;
AcDb3dSolid::~AcDb3dSolid() = default;

// Replaces the whole tree, so anything built before is dropped. The meaning of the size slots
// depends on the kind: box x, y, z; sphere radius; frustum height, x radius, y radius, top x
// radius; torus major, minor. Extents and drawing read them by these positions.
Acad::ErrorStatus AcDb3dSolid::setPrimitive(Adesk::Int16 kind, double a, double b, double c, double d) {
    assertWriteEnabled();
    Node n;
    n.kind = kind;
    n.size[0] = a;
    n.size[1] = b;
    n.size[2] = c;
    n.size[3] = d;
    m_nodes.assign(1, n);
    return Acad::eOk;
}

Acad::ErrorStatus AcDb3dSolid::createBox(double xLen, double yLen, double zLen) {
    // The sizes are checked before setPrimitive, here and in the other create methods, so a
    // refused call leaves the present solid as it was.
    if (!positiveSize(xLen) || !positiveSize(yLen) || !positiveSize(zLen)) return Acad::eInvalidInput;
    return setPrimitive(kBox, xLen, yLen, zLen, 0.0);
}

Acad::ErrorStatus AcDb3dSolid::createSphere(double radius) {
    if (!positiveSize(radius)) return Acad::eInvalidInput;
    return setPrimitive(kSphere, radius, 0.0, 0.0, 0.0);
}

Acad::ErrorStatus AcDb3dSolid::createFrustum(double height, double xRadius, double yRadius,
                                             double topXRadius) {
    // A top radius of 0 is allowed and makes a cone. The negated comparison also refuses NaN,
    // which a test for less than 0 would let through.
    if (!positiveSize(height) || !positiveSize(xRadius) || !positiveSize(yRadius) || !(topXRadius >= 0.0) ||
        !std::isfinite(topXRadius))
        return Acad::eInvalidInput;
    return setPrimitive(kFrustum, height, xRadius, yRadius, topXRadius);
}

Acad::ErrorStatus AcDb3dSolid::createTorus(double majorRadius, double minorRadius) {
    // The major radius may be negative, only not zero; extents and drawing use its absolute value
    // where the sign would matter.
    if (!std::isfinite(majorRadius) || !positiveSize(minorRadius) || majorRadius == 0.0)
        return Acad::eInvalidInput;
    return setPrimitive(kTorus, majorRadius, minorRadius, 0.0, 0.0);
}

Acad::ErrorStatus AcDb3dSolid::booleanOper(AcDb::BoolOperType operation, AcDb3dSolid* solid) {
    if (solid == nullptr) return Acad::eNullObjectPointer;
    if (solid == this) return Acad::eInvalidInput;
    // Refused before anything is touched, so both solids keep their trees.
    if (operation == AcDb::kBoolIntersect) return Acad::eNotImplementedYet;
    if (operation != AcDb::kBoolUnite && operation != AcDb::kBoolSubtract) return Acad::eInvalidInput;
    assertWriteEnabled();
    solid->assertWriteEnabled();
    if (solid->m_nodes.empty()) return Acad::eOk;
    if (m_nodes.empty()) {
        // Nothing to subtract from stays nothing; a union is the other solid.
        if (operation == AcDb::kBoolUnite) m_nodes.swap(solid->m_nodes);
        // The argument is used up by a subtraction too, as it is in the general case below.
        solid->m_nodes.clear();
        return Acad::eOk;
    }
    // Links count from the start of their own array, so those of the appended nodes must shift by
    // the nodes already here. If both solids hold two primitives and a union, offset is 3: the
    // other union's links 0 and 1 become 3 and 4, and the new node at index 6 joins 2 and 5. The
    // negative links of primitives stay as they are.
    const auto offset = static_cast<Adesk::Int32>(m_nodes.size());
    for (Node n : solid->m_nodes) {
        if (n.left >= 0) n.left += offset;
        if (n.right >= 0) n.right += offset;
        m_nodes.push_back(n);
    }
    Node op;
    op.kind = operation == AcDb::kBoolUnite ? kUnion : kSubtract;
    // The last old node is this solid's root and the last copied one is the other's. The new node
    // has to be pushed after both to become the root.
    op.left = offset - 1;
    op.right = static_cast<Adesk::Int32>(m_nodes.size()) - 1;
    m_nodes.push_back(op);
    solid->m_nodes.clear();
    return Acad::eOk;
}

bool AcDb3dSolid::isNull() const {
    assertReadEnabled();
    return m_nodes.empty();
}

Acad::ErrorStatus AcDb3dSolid::transformBy(const AcGeMatrix3d& xform) {
    if (!takesSolidMotion(xform)) return Acad::eCannotScaleNonUniformly;
    assertWriteEnabled();
    // Only primitives are moved, since a boolean node gets its shape from its operands. The test
    // needs kUnion and kSubtract to be numbered above the primitive kinds. Multiplying from the
    // left applies xform after the placement already there.
    for (Node& n : m_nodes)
        if (n.kind < kUnion) n.placement.preMultBy(xform);
    xDataTransformBy(xform);
    return Acad::eOk;
}

bool AcDb3dSolid::primitiveExtents(const Node& n, AcDbExtents& ext) {
    // The primitive's own box about its origin; a box's corners are exact.
    double hx = 0, hy = 0, z0 = 0, z1 = 0;
    switch (n.kind) {
    case kBox:
        hx = n.size[0] / 2;
        hy = n.size[1] / 2;
        z0 = -n.size[2] / 2;
        z1 = n.size[2] / 2;
        break;
    case kSphere:
        hx = hy = z1 = n.size[0];
        z0 = -n.size[0];
        break;
    case kFrustum:
        hx = std::max(n.size[1], n.size[3]);
        // The top y radius keeps the base's proportion: radii 4 and 2 with a top x radius of 6
        // give 6 * 2 / 4 = 3, so hx is 6 and hy is 3. The test on size[1] guards the division.
        hy = std::max(n.size[2], n.size[1] > 0.0 ? n.size[3] * n.size[2] / n.size[1] : n.size[3]);
        z0 = -n.size[0] / 2;
        z1 = n.size[0] / 2;
        break;
    case kTorus:
        hx = hy = std::fabs(n.size[0]) + n.size[1];
        z0 = -n.size[1];
        z1 = n.size[1];
        break;
    default:
        // Other kinds have no box of their own, and ext is left untouched.
        return false;
    }
    AcDbExtents local(AcGePoint3d(-hx, -hy, z0), AcGePoint3d(hx, hy, z1));
    local.transformBy(n.placement);
    ext = local;
    return true;
}

Acad::ErrorStatus AcDb3dSolid::getGeomExtents(AcDbExtents& extents) const {
    assertReadEnabled();
    // Bottom up in the order of building: operands come before their node.
    std::vector<AcDbExtents> ext(m_nodes.size());
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        const Node& n = m_nodes[i];
        // A link counts only if it points to an earlier node, whose box is already known in this
        // single pass.
        const bool left = n.left >= 0 && static_cast<std::size_t>(n.left) < i;
        const bool right = n.right >= 0 && static_cast<std::size_t>(n.right) < i;
        if (n.kind == kUnion) {
            if (left) ext[i].addExt(ext[static_cast<std::size_t>(n.left)]);
            if (right) ext[i].addExt(ext[static_cast<std::size_t>(n.right)]);
        } else if (n.kind == kSubtract) {
            // Cutting cannot make a solid larger, so the left box is kept whole. It may exceed
            // what remains: a box 10 long with half cut away still reports 10.
            if (left) ext[i] = ext[static_cast<std::size_t>(n.left)];
        } else {
            primitiveExtents(n, ext[i]);
        }
    }
    // The root's box is the answer. An empty tree has none, and extents is then not written.
    if (ext.empty() || ext.back().isEmpty()) return Acad::eInvalidExtents;
    extents = ext.back();
    return Acad::eOk;
}

Adesk::Boolean AcDb3dSolid::subWorldDraw(AcGiWorldDraw* mode) {
    assertReadEnabled();
    if (mode == nullptr) return true;
    // Goes through every node, not from the root, so subtracted primitives are drawn as well and
    // no wires are trimmed where shapes meet. Boolean nodes fall to the default case and draw
    // nothing.
    for (const Node& n : m_nodes) {
        const AcGeMatrix3d& m = n.placement;
        switch (n.kind) {
        case kBox: {
            const double x = n.size[0] / 2, y = n.size[1] / 2, z = n.size[2] / 2;
            for (const double zz : {-z, z}) {
                const AcGePoint3d ring[5] = {m * AcGePoint3d(-x, -y, zz), m * AcGePoint3d(x, -y, zz),
                                             m * AcGePoint3d(x, y, zz), m * AcGePoint3d(-x, y, zz),
                                             m * AcGePoint3d(-x, -y, zz)};
                mode->geometry().polyline(5, ring);
            }
            // Four upright edges join the two rings.
            for (const double xx : {-x, x})
                for (const double yy : {-y, y}) {
                    const AcGePoint3d edge[2] = {m * AcGePoint3d(xx, yy, -z), m * AcGePoint3d(xx, yy, z)};
                    mode->geometry().polyline(2, edge);
                }
            break;
        }
        case kSphere:
            drawCircle(mode, m, n.size[0], 0.0);
            drawMeridian(mode, m, n.size[0], 0.0);
            break;
        case kFrustum:
            drawCircle(mode, m, n.size[1], -n.size[0] / 2);
            // A cone's top is a single point, so it gets no circle.
            if (n.size[3] > 0.0) drawCircle(mode, m, n.size[3], n.size[0] / 2);
            break;
        case kTorus:
            drawCircle(mode, m, std::fabs(n.size[0]) + n.size[1], 0.0);
            // The inner equator: radii 10 and 2 give 8, against 12 for the outer one. The outer
            // fabs keeps the radius from going negative when the tube is thicker than the major
            // radius.
            drawCircle(mode, m, std::fabs(std::fabs(n.size[0]) - n.size[1]), 0.0);
            drawMeridian(mode, m, n.size[1], n.size[0]);
            drawMeridian(mode, m, n.size[1], -n.size[0]);
            break;
        default:
            break;
        }
    }
    return true;
}

Acad::ErrorStatus AcDb3dSolid::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(k3dSolidVersion);
    filer->writeUInt32(static_cast<Adesk::UInt32>(m_nodes.size()));
    for (const Node& n : m_nodes) {
        // Field order and widths must match dwgInFields, along with the 170 bytes per node it
        // counts on: the kind, 4 sizes and 16 matrix entries as doubles, then two links.
        filer->writeInt16(n.kind);
        for (double v : n.size)
            filer->writeDouble(v);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                filer->writeDouble(n.placement(r, c));
        filer->writeInt32(n.left);
        filer->writeInt32(n.right);
    }
    return filer->filerStatus();
}

Acad::ErrorStatus AcDb3dSolid::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, k3dSolidVersion)) return Acad::eInvalidDwgVersion;
    Adesk::UInt32 count = 0;
    filer->readUInt32(&count);
    if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
    // Each node takes 2 + 20 * 8 + 8 bytes.
    if (count > filer->bytesLeft() / 170) return Acad::eFilerError;
    // The count was held against the bytes left before this allocation, so a damaged count cannot
    // ask for a huge array: 1700 bytes left allow at most 10 nodes.
    std::vector<Node> nodes(count);
    for (Adesk::UInt32 i = 0; i < count; ++i) {
        Node& n = nodes[i];
        filer->readInt16(&n.kind);
        for (double& v : n.size)
            filer->readDouble(&v);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                filer->readDouble(&n.placement(r, c));
        filer->readInt32(&n.left);
        filer->readInt32(&n.right);
        if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
        // Operands come before the node that combines them: the tree has no cycle.
        const bool boolean = n.kind == kUnion || n.kind == kSubtract;
        const auto self = static_cast<Adesk::Int32>(i);
        // Node 0 can therefore never be a boolean, and node 2 may combine only 0 and 1. Both
        // operands are required.
        if (boolean && (n.left < 0 || n.left >= self || n.right < 0 || n.right >= self))
            return Acad::eFilerError;
        if (!boolean && (n.kind < kBox || n.kind > kTorus)) return Acad::eFilerError;
    }
    // The tree is taken over only after every node has passed; an error return above leaves
    // m_nodes as it was.
    m_nodes.swap(nodes);
    return Acad::eOk;
}

Acad::ErrorStatus AcDb3dSolid::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    // No modeller body: the stand-in keeps only the construction.
    filer->writeString(AcDb::kDxfSubclass, L"AcDbModelerGeometry");
    // The values from here on are constants, so solids of different shapes write the same data in
    // these two subclasses.
    filer->writeInt16(70, 1);
    filer->writeBool(290, false);
    filer->writeString(2, L"{00000000-0000-0000-0000-000000000000}");
    filer->writeString(AcDb::kDxfSubclass, L"AcDb3dSolid");
    return filer->filerStatus();
}
