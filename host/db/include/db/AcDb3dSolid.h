#pragma once

#include <vector>

#include "db/AcDb.h"
#include "db/AcDbEntity.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGeMatrix3d.h"

// A solid body. The stand-in has no modeller: it keeps the solid as it was
// built, primitives (box, sphere, frustum, torus) with their sizes and a
// placement, combined by union and subtraction nodes. Its extents are those
// of the construction: exact for boxes, else the primitives' transformed
// bounding boxes (a union: of its operands; a subtraction: of its first).
class AcDb3dSolid : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDb3dSolid);
    AcDb3dSolid();
    ~AcDb3dSolid() override;

    // Each primitive replaces what the solid held; it is centred on the origin
    // (a frustum's axis is Z, from -height/2 to height/2).
    Acad::ErrorStatus createBox(double xLen, double yLen, double zLen);
    Acad::ErrorStatus createSphere(double radius);
    Acad::ErrorStatus createFrustum(double height, double xRadius, double yRadius, double topXRadius);
    Acad::ErrorStatus createTorus(double majorRadius, double minorRadius);
    // Unites with or subtracts `solid`, which is left empty. Intersection is
    // beyond the stand-in (eNotImplementedYet).
    Acad::ErrorStatus booleanOper(AcDb::BoolOperType operation, AcDb3dSolid* solid);
    bool isNull() const;

    // Rigid motion and uniform scale; others are refused
    // (eCannotScaleNonUniformly).
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

protected:
    // Edges and outlines of the primitives.
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* mode) override;

private:
    enum Kind : Adesk::Int16 { kBox = 0, kSphere = 1, kFrustum = 2, kTorus = 3, kUnion = 10, kSubtract = 11 };
    struct Node {
        Adesk::Int16 kind = kBox;
        double size[4] = {0, 0, 0, 0};
        AcGeMatrix3d placement;             // primitives only
        Adesk::Int32 left = -1, right = -1; // operands of a Boolean node (earlier nodes)
    };
    Acad::ErrorStatus setPrimitive(Adesk::Int16 kind, double a, double b, double c, double d);
    static bool primitiveExtents(const Node& n, AcDbExtents& extents);

    // The tree in order of building; the last node is the root.
    std::vector<Node> m_nodes;
};
