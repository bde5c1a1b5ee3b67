/*
 * Fills a drawing database with sample entities at fixed coordinates. buildSampleEntities makes
 * each entity on the heap and hands it to appendToBlock, which leaves it closed in the block or
 * deleted, so later steps go by object id. The 2D polyline and the block reference are stored
 * first and then reopened to take their vertices and attribute. The ids of the line and the circle
 * are kept to the end, where the group and the draw order refer to them. A table or object that
 * does not open is passed over without a report.
 */
#include "SampleDrawing.h"

#include "db/AcDb2dPolyline.h"
#include "db/AcDb3dSolid.h"
#include "db/AcDbArc.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDimension.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbGroup.h"
#include "db/AcDbHatch.h"
#include "db/AcDbLine.h"
#include "db/AcDbMText.h"
#include "db/AcDbPoint.h"
#include "db/AcDbPolyline.h"
#include "db/AcDbPolyFaceMesh.h"
#include "db/AcDbSolid.h"
#include "db/AcDbSortentsTable.h"
#include "db/AcDbSpline.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"
#include "db/AcDbXline.h"
#include "ge/AcGePoint2d.h"

AcDbObjectId appendToBlock(AcDbObjectId blockId, AcDbEntity* ent) {
    AcDbBlockTableRecord* block = nullptr;
    AcDbObjectId id;
    if (acdbOpenObject(block, blockId, AcDb::kForWrite) != Acad::eOk) {
        delete ent;
        return id;
    }
    // On either path the caller's pointer is finished after this: the entity is closed or deleted.
    // Anything more must be done by opening the returned id.
    if (block->appendAcDbEntity(id, ent) != Acad::eOk)
        delete ent;
    else
        ent->close();
    block->close();
    return id;
}

void buildSampleEntities(AcDbDatabase* db) {
    AcDbObjectId ms = db->modelSpaceId();
    const AcDbObjectId lineId =
        appendToBlock(ms, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 50, 0)));
    const AcDbObjectId circleId =
        appendToBlock(ms, new AcDbCircle(AcGePoint3d(50, 50, 0), AcGeVector3d(0, 0, 1), 25));
    // Angles are in radians, so the arc runs from 0 to about 172 degrees, just short of a half
    // circle.
    appendToBlock(ms, new AcDbArc(AcGePoint3d(150, 50, 0), 20, 0.0, 3.0));
    auto* ellipse = new AcDbEllipse;
    // The major axis vector gives a radius of 30 and the ratio 0.5 a minor radius of 15; the range
    // from 0 to two pi closes the ellipse.
    ellipse->set(AcGePoint3d(200, 50, 0), AcGeVector3d(0, 0, 1), AcGeVector3d(30, 0, 0), 0.5, 0.0,
                 AcGe::kTwoPi);
    appendToBlock(ms, ellipse);
    appendToBlock(ms, new AcDbPoint(AcGePoint3d(10, 10, 0)));
    appendToBlock(ms, new AcDbSolid(AcGePoint3d(0, 100, 0), AcGePoint3d(10, 100, 0), AcGePoint3d(5, 110, 0)));
    auto* pline = new AcDbPolyline;
    pline->addVertexAt(0, AcGePoint2d(0, 200));
    // A bulge belongs to the segment that starts at its vertex and is the tangent of a quarter of
    // the arc's angle: 0.5 gives about 106 degrees between (50,200) and (50,250).
    pline->addVertexAt(1, AcGePoint2d(50, 200), 0.5);
    pline->addVertexAt(2, AcGePoint2d(50, 250));
    pline->setClosed(true);
    appendToBlock(ms, pline);
    auto* pline2d = new AcDb2dPolyline;
    // The vertices are objects of their own under the polyline, so it enters the database first.
    // appendToBlock has closed it, hence the reopening; with a null id that fails and no vertex is
    // made.
    AcDbObjectId p2 = appendToBlock(ms, pline2d);
    AcDb2dPolyline* open = nullptr;
    if (acdbOpenObject(open, p2, AcDb::kForWrite) == Acad::eOk) {
        for (AcDb2dVertex* v :
             {new AcDb2dVertex(AcGePoint3d(100, 200, 0)), new AcDb2dVertex(AcGePoint3d(150, 200, 0), 0.3),
              new AcDb2dVertex(AcGePoint3d(150, 250, 0))}) {
            if (open->appendVertex(v) == Acad::eOk)
                v->close();
            else
                delete v;
        }
        open->close();
    }
    AcGePoint3dArray fit;
    fit.append(AcGePoint3d(0, 300, 0));
    fit.append(AcGePoint3d(30, 330, 0));
    fit.append(AcGePoint3d(60, 300, 0));
    fit.append(AcGePoint3d(90, 320, 0));
    appendToBlock(ms, new AcDbSpline(fit));
    auto* text = new AcDbText;
    text->setPosition(AcGePoint3d(0, 400, 0));
    text->setHeight(2.5);
    text->setTextString(L"Größe Ø 20");
    appendToBlock(ms, text);
    auto* mtext = new AcDbMText;
    mtext->setLocation(AcGePoint3d(50, 400, 0));
    // The string holds a single backslash before the P, the MText code for a new paragraph, so
    // this makes two lines.
    mtext->setContents(L"Zeile 1\\PZeile 2");
    appendToBlock(ms, mtext);
    auto* xline = new AcDbXline;
    xline->setBasePoint(AcGePoint3d(0, 500, 0));
    // The direction must have length 1; normal() turns (1,1,0) into about (0.707,0.707,0).
    xline->setUnitDir(AcGeVector3d(1, 1, 0).normal());
    appendToBlock(ms, xline);
    auto* ray = new AcDbRay;
    ray->setBasePoint(AcGePoint3d(0, 520, 0));
    ray->setUnitDir(AcGeVector3d(1, 0, 0));
    appendToBlock(ms, ray);
    // A polyface of two triangles with the diagonal hidden, and a solid box.
    auto* mesh = new AcDbPolyFaceMesh;
    for (const AcGePoint3d& p : {AcGePoint3d(200, 200, 0), AcGePoint3d(240, 200, 0), AcGePoint3d(240, 230, 0),
                                 AcGePoint3d(200, 230, 0)})
        mesh->appendVertex(new AcDbPolyFaceMeshVertex(p));
    // Faces name vertices by their place in the order appended, from 1; a 0 in the fourth place
    // makes a triangle. A negative number hides the edge starting at that vertex: -3 hides 3 to 1
    // here, and -1 hides 1 to 3 in the next face, which is the same diagonal.
    mesh->appendFaceRecord(new AcDbFaceRecord(1, 2, -3, 0));
    mesh->appendFaceRecord(new AcDbFaceRecord(3, 4, -1, 0));
    appendToBlock(ms, mesh);
    auto* box = new AcDb3dSolid;
    box->createBox(20, 10, 5);
    // createBox centres the box on the origin. Moving it up by 2.5, half its height, sets its base
    // on z = 0, and it then spans x 250 to 270 and y 200 to 210.
    box->transformBy(AcGeMatrix3d::translation(AcGeVector3d(260, 205, 2.5)));
    appendToBlock(ms, box);

    // A block with an attribute definition, and a reference to it with its attribute.
    AcDbBlockTable* table = nullptr;
    AcDbObjectId blockId;
    if (db->getBlockTable(table, AcDb::kForWrite) == Acad::eOk) {
        auto* block = new AcDbBlockTableRecord;
        block->setName(L"POSNR");
        // The record is closed before it gets any content, because appendToBlock opens it again
        // for writing. If the table does not open or refuses the record, blockId does not become
        // valid and the reference below is left out.
        if (table->add(blockId, block) == Acad::eOk)
            block->close();
        else
            delete block;
        table->close();
    }
    if (!blockId.isNull()) {
        appendToBlock(blockId, new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 5));
        appendToBlock(blockId, new AcDbAttributeDefinition(AcGePoint3d(0, 0, 0), L"1", L"POS", L"Position",
                                                           AcDbObjectId()));
        auto* ref = new AcDbBlockReference(AcGePoint3d(300, 300, 0), blockId);
        AcDbObjectId refId = appendToBlock(ms, ref);
        AcDbBlockReference* r = nullptr;
        if (acdbOpenObject(r, refId, AcDb::kForWrite) == Acad::eOk) {
            // The attribute shares the tag POS with the definition but carries its own value, 12
            // instead of the default 1. Its position is in drawing coordinates: the definition's
            // (0,0) moved to the insertion point (300,300).
            auto* att = new AcDbAttribute(AcGePoint3d(300, 300, 0), L"12", L"POS", AcDbObjectId());
            if (r->appendAttribute(att) == Acad::eOk)
                att->close();
            else
                delete att;
            r->close();
        }
    }

    // Dimensions (each makes its own "*D" block).
    auto* aligned = new AcDbAlignedDimension;
    aligned->setXLine1Point(AcGePoint3d(0, 600, 0));
    aligned->setXLine2Point(AcGePoint3d(100, 600, 0));
    aligned->setDimLinePoint(AcGePoint3d(50, 620, 0));
    appendToBlock(ms, aligned);
    auto* rotated = new AcDbRotatedDimension;
    rotated->setXLine1Point(AcGePoint3d(0, 700, 0));
    rotated->setXLine2Point(AcGePoint3d(80, 760, 0));
    rotated->setDimLinePoint(AcGePoint3d(40, 780, 0));
    // Rotation 0 measures along x only, so the value is 80, although the two points lie 100 apart
    // (80 across, 60 up).
    rotated->setRotation(0.0);
    appendToBlock(ms, rotated);
    auto* radial = new AcDbRadialDimension;
    radial->setCenter(AcGePoint3d(50, 50, 0));
    // This point is 25 to the right of the centre and so lies on the sample circle, whose radius
    // the dimension shows.
    radial->setChordPoint(AcGePoint3d(75, 50, 0));
    appendToBlock(ms, radial);
    auto* ordinate = new AcDbOrdinateDimension;
    ordinate->setOrigin(AcGePoint3d(0, 0, 0));
    ordinate->setDefiningPoint(AcGePoint3d(100, 50, 0));
    ordinate->setLeaderEndPoint(AcGePoint3d(100, 80, 0));
    appendToBlock(ms, ordinate);
    auto* angular = new AcDb3PointAngularDimension;
    angular->setCenterPoint(AcGePoint3d(150, 50, 0));
    angular->setXLine1Point(AcGePoint3d(170, 50, 0));
    angular->setXLine2Point(AcGePoint3d(150, 70, 0));
    // The arc point picks which side is measured: (165,65) lies between the two rays, so the angle
    // is 90 degrees and not 270.
    angular->setArcPoint(AcGePoint3d(165, 65, 0));
    appendToBlock(ms, angular);

    auto* hatch = new AcDbHatch;
    hatch->setPattern(AcDbHatch::kPreDefined, L"SOLID");
    AcGePoint2dArray loop;
    loop.append(AcGePoint2d(400, 0));
    loop.append(AcGePoint2d(450, 0));
    loop.append(AcGePoint2d(450, 50));
    loop.append(AcGePoint2d(400, 50));
    AcGeDoubleArray bulges;
    bulges.append(0);
    bulges.append(0);
    bulges.append(0);
    bulges.append(0);
    // The loop is a square of side 50 with one bulge for each vertex; the zeros make its sides
    // straight.
    hatch->appendLoop(AcDbHatch::kExternal | AcDbHatch::kPolyline, loop, bulges);
    // The fill is computed from the pattern and the loops, so both must be set by now.
    hatch->evaluateHatch();
    appendToBlock(ms, hatch);

    // A group of the older layout and a draw order with the line on top.
    AcDbDictionary* groups = nullptr;
    if (db->getGroupDictionary(groups, AcDb::kForWrite) == Acad::eOk) {
        auto* group = new AcDbGroup(L"Linie und Kreis");
        AcDbObjectId groupId;
        // The group goes into the dictionary before it takes members; if it is refused, it still
        // belongs to this code and is deleted.
        if (groups->setAt(L"SAMPLE", group, groupId) == Acad::eOk) {
            group->append(lineId);
            group->append(circleId);
            group->close();
        } else {
            delete group;
        }
        groups->close();
    }
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, ms, AcDb::kForWrite) == Acad::eOk) {
        AcDbSortentsTable* order = nullptr;
        // The last argument has the table created when the block has none yet.
        if (space->getSortentsTable(order, AcDb::kForWrite, true) == Acad::eOk) {
            order->moveToTop(AcDbObjectIdArray{lineId});
            order->close();
        }
        space->close();
    }
}
