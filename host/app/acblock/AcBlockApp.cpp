// The host's block application "AcadBlock" (module acblock): makes the
// preview image of a drawing (acdbMakeDrawingPreview), as the host does
// before it writes a block to a file.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "db/AcDbBlockReference.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbExtents.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcRxApp.h"
#include "win/Dib.h"

namespace {

// The drawing is scaled into the area inside the margins, 152 by 112 pixels.
constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kMargin = 4;

// Maps the x and y of drawing points to the pixels of a white 24-bit image; z is ignored. The
// scale is fixed in the constructor, so the extents of all that will be drawn must be known first.
class Canvas {
public:
    Canvas(const AcDbExtents& ext) : m_dib(kWidth, kHeight, 24), m_ext(ext) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                m_dib.setPixel(x, y, RGB(255, 255, 255));
        const double w = ext.maxPoint().x - ext.minPoint().x, h = ext.maxPoint().y - ext.minPoint().y;
        // A side without length gets a huge factor, so the other side decides the scale.
        const double sx = w > 0 ? (kWidth - 2 * kMargin) / w : 1e300,
                     sy = h > 0 ? (kHeight - 2 * kMargin) / h : 1e300;
        // The smaller factor lets both sides fit without distortion: extents of 304 by 112 give
        // 0.5 and 1, so 0.5 is used.
        m_scale = std::min(sx, sy);
        // Both sides are zero, as for a single point: any finite scale will do.
        if (m_scale > 1e299) m_scale = 1.0;
    }
    void line(const AcGePoint3d& a, const AcGePoint3d& b) {
        // Both ends are clamped to the image here, so the loop below never leaves it.
        int x0 = px(a), y0 = py(a), x1 = px(b), y1 = py(b);
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1,
                  sy = y0 < y1 ? 1 : -1;
        // Bresenham's method with a negative dy, for all directions. From (0,0) to (4,2) err
        // starts at 2, and the pixels are (0,0), (1,1), (2,1), (3,2) and (4,2).
        int err = dx + dy;
        // Clamped ends are at most 160 pixels apart, counting both, so the bound of 1120 is just a
        // stop against an endless loop.
        for (int guard = 0; guard < 4 * (kWidth + kHeight); ++guard) {
            m_dib.setPixel(x0, y0, RGB(0, 0, 0));
            // Tested after the pixel is set, so a line of no length still leaves a dot.
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    const win::Dib& dib() const { return m_dib; }

private:
    int px(const AcGePoint3d& p) const {
        return std::clamp(static_cast<int>(std::lround(kMargin + (p.x - m_ext.minPoint().x) * m_scale)), 0,
                          kWidth - 1);
    }
    // Turns y over: the lowest y of the extents lands on row 115, larger values on smaller rows.
    int py(const AcGePoint3d& p) const {
        return std::clamp(
            static_cast<int>(std::lround(kHeight - 1 - kMargin - (p.y - m_ext.minPoint().y) * m_scale)), 0,
            kHeight - 1);
    }
    win::Dib m_dib;
    AcDbExtents m_ext;
    double m_scale = 1.0;
};

// Curves as sampled polylines; anything else as its pieces, or its extents.
void drawEntity(Canvas& canvas, const AcDbEntity* e, int depth, std::vector<AcDbObjectId>& path) {
    if (const AcDbCurve* c = AcDbCurve::cast(e)) {
        double s = 0, t = 0;
        // A curve without a finite parameter range cannot be sampled and goes on to the explode
        // and extents steps below.
        if (c->getStartParam(s) == Acad::eOk && c->getEndParam(t) == Acad::eOk && std::isfinite(s) &&
            std::isfinite(t)) {
            AcGePoint3d prev;
            const int n = 48;
            for (int i = 0; i <= n; ++i) {
                AcGePoint3d p;
                // What was drawn up to the failing point stays.
                if (c->getPointAtParam(s + (t - s) * i / n, p) != Acad::eOk) return;
                if (i > 0) canvas.line(prev, p);
                prev = p;
            }
            return;
        }
    }
    // A reference to a block already on the path (one that contains itself)
    // is shown by its extents only.
    AcDbObjectId block;
    // For anything but a block reference the id stays null, so no cycle is found and the path is
    // left alone.
    if (const AcDbBlockReference* ref = AcDbBlockReference::cast(e)) block = ref->blockTableRecord();
    const bool cycle = !block.isNull() && std::find(path.begin(), path.end(), block) != path.end();
    AcDbVoidPtrArray pieces;
    // The order matters: explode is not called at depth 4 or on a cycle, which bounds the
    // recursion.
    if (depth < 4 && !cycle && e->explode(pieces) == Acad::eOk && !pieces.isEmpty()) {
        if (!block.isNull()) path.push_back(block);
        for (void* p : pieces) {
            drawEntity(canvas, static_cast<AcDbEntity*>(p), depth + 1, path);
            // The exploded pieces belong to this function, so each is deleted once drawn.
            delete static_cast<AcDbEntity*>(p);
        }
        // Taken off again so that the same block may appear a second time beside this one; only
        // nesting counts as a cycle.
        if (!block.isNull()) path.pop_back();
        return;
    }
    // Pieces are left here only if explode failed after adding some.
    for (void* p : pieces)
        delete static_cast<AcDbEntity*>(p);
    AcDbExtents ext;
    if (e->getGeomExtents(ext) != Acad::eOk) return;
    const AcGePoint3d a = ext.minPoint(), b = ext.maxPoint();
    canvas.line(a, AcGePoint3d(b.x, a.y, 0));
    canvas.line(AcGePoint3d(b.x, a.y, 0), b);
    canvas.line(b, AcGePoint3d(a.x, b.y, 0));
    canvas.line(AcGePoint3d(a.x, b.y, 0), a);
}

class AcBlockApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        // Lets the host unload the module again; an application is locked in memory by default.
        acrxDynamicLinker->unlockApplication(pkt);
        return AcRx::kRetOK;
    }
};

} // namespace

IMPLEMENT_ARX_ENTRYPOINT(AcBlockApp)

// Draws the model space of pDb into a small image and stores it as the
// drawing's preview. The second argument is not used. 0 on success.
extern "C" __attribute__((visibility("default"))) Acad::ErrorStatus acdbMakeDrawingPreview(AcDbDatabase* pDb,
                                                                                           const void*) {
    if (!pDb) return Acad::eNoDatabase;
    AcDbBlockTableRecord* space = nullptr;
    if (Acad::ErrorStatus es = acdbOpenObject(space, pDb->modelSpaceId(), AcDb::kForRead); es != Acad::eOk)
        return es;
    // The ids are a copy, so the block table record can be closed before its entities are opened.
    std::vector<AcDbObjectId> ids = space->entityIds();
    space->close();
    AcDbExtents all;
    bool any = false;
    // First pass: the union of the extents, which the canvas needs before anything is drawn.
    // Entities without extents do not count.
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* e = nullptr;
        if (id.isErased() || acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        AcDbExtents ext;
        if (e->getGeomExtents(ext) == Acad::eOk) {
            all.addExt(ext);
            any = true;
        }
        e->close();
    }
    // An empty model space gets a box of no size at the origin, for which the canvas uses scale 1.
    if (!any) all.addPoint(AcGePoint3d::kOrigin);
    Canvas canvas(all);
    // Second pass, with the same test for skipping as the first.
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* e = nullptr;
        if (id.isErased() || acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        // Each top-level entity starts with an empty path, as nothing encloses it.
        std::vector<AcDbObjectId> path;
        drawEntity(canvas, e, 0, path);
        e->close();
    }
    // A packed bitmap: the info block with the pixel bits directly behind it in one buffer.
    std::vector<std::uint8_t> packed = canvas.dib().infoBlock();
    const std::vector<std::uint8_t>& bits = canvas.dib().bits();
    packed.insert(packed.end(), bits.begin(), bits.end());
    return pDb->setThumbnailBitmap(packed.data());
}
