/*
 * Records the geometry an entity draws as a list of Primitive entries and renders such a list as
 * text. drawEntity loads the entity's colour, layer and linetype into the world and viewport
 * recordings, then lets the entity draw itself. Each Geometry call that accepts its input appends
 * an entry through Recording::add, which stamps it with the traits current at that moment, so
 * traits must be set before the geometry they apply to. describe turns the collected entries into
 * one line apiece.
 */
#include "db/GiRecorder.h"

#include <charconv>
#include <climits>
#include <cwctype>

#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"

// Returns 1 once a font file name is known, else 0. A name already in m_fileName wins over the one
// in the style record and counts as success even if the style can't be found.
int AcGiTextStyle::loadStyleRec(AcDbDatabase* db) const {
    if (!db) db = acdbHostApplicationServices()->workingDatabase();
    AcDbTextStyleTable* table = nullptr;
    if (db && !m_styleName.empty() && db->getTextStyleTable(table, AcDb::kForRead) == Acad::eOk) {
        AcDbTextStyleTableRecord* rec = nullptr;
        if (table->getAt(m_styleName.c_str(), rec, AcDb::kForRead) == Acad::eOk) {
            if (m_fileName.empty()) m_fileName = rec->fileName();
            // Record and table are closed only where opening them succeeded, the record first.
            rec->close();
        }
        table->close();
    }
    return m_fileName.empty() ? 0 : 1;
}

namespace cvgi {

// Copies the current traits into a new entry and returns a reference to it, which the callers fill
// in before anything else is added.
Primitive& Recording::add(Primitive::Kind kind) {
    Primitive& p = primitives.emplace_back();
    p.kind = kind;
    p.color = color;
    p.layer = layer;
    p.linetype = linetype;
    p.marker = marker;
    p.fill = fill;
    return p;
}

template <class Base>
Adesk::Boolean Geometry<Base>::circle(const AcGePoint3d& center, double radius,
                                      const AcGeVector3d& normal) const {
    Primitive& p = m_r.add(Primitive::Kind::Circle);
    p.center = center;
    p.radius = radius;
    p.normal = normal;
    // False tells the drawing code to carry on; the geometry methods return it even when they
    // record nothing, as true would ask it to stop.
    return false;
}

template <class Base>
Adesk::Boolean Geometry<Base>::circularArc(const AcGePoint3d& center, double radius,
                                           const AcGeVector3d& normal, const AcGeVector3d& startVector,
                                           double sweepAngle, AcGiArcType arcType) const {
    Primitive& p = m_r.add(Primitive::Kind::Arc);
    p.center = center;
    p.radius = radius;
    p.normal = normal;
    // The start vector shares the direction field with the text baseline; kind tells which meaning
    // applies.
    p.direction = startVector;
    p.sweep = sweepAngle;
    p.arcType = arcType;
    return false;
}

template <class Base>
Adesk::Boolean Geometry<Base>::polyline(Adesk::UInt32 n, const AcGePoint3d* points,
                                        const AcGeVector3d* normal, Adesk::LongPtr baseMarker) const {
    if (!points) return false;
    Primitive& p = m_r.add(Primitive::Kind::Polyline);
    // The points are copied, so the caller's array need not outlive the call.
    p.points.assign(points, points + n);
    if (normal) p.normal = *normal;
    // Kept apart from the marker trait that add has already stamped on the entry.
    p.baseMarker = baseMarker;
    return false;
}

template <class Base>
Adesk::Boolean Geometry<Base>::polygon(Adesk::UInt32 n, const AcGePoint3d* points) const {
    if (!points) return false;
    m_r.add(Primitive::Kind::Polygon).points.assign(points, points + n);
    return false;
}

template <class Base>
Adesk::Boolean Geometry<Base>::text(const AcGePoint3d& position, const AcGeVector3d& normal,
                                    const AcGeVector3d& direction, double height, double width,
                                    double oblique, const ACHAR* msg) const {
    Primitive& p = m_r.add(Primitive::Kind::Text);
    // Text keeps its position as the single element of points, not in center; describe reads
    // points.front() and relies on it.
    p.points = {position};
    p.normal = normal;
    p.direction = direction;
    p.height = height;
    p.widthFactor = width;
    p.oblique = oblique;
    // Building a wstring from a null pointer is undefined, so null becomes empty text. This
    // overload expands no control codes and sets no font.
    p.text = msg ? msg : L"";
    return false;
}

template <class Base>
Adesk::Boolean Geometry<Base>::text(const AcGePoint3d& position, const AcGeVector3d& normal,
                                    const AcGeVector3d& direction, const ACHAR* msg, Adesk::Int32 length,
                                    Adesk::Boolean raw, const AcGiTextStyle& style) const {
    Primitive& p = m_r.add(Primitive::Kind::Text);
    p.points = {position};
    p.normal = normal;
    p.direction = direction;
    p.height = style.textSize();
    p.widthFactor = style.xScale();
    p.oblique = style.obliquingAngle();
    p.font = style.fileName();
    // The cut to length comes before the codes are expanded, so a code counts as three characters:
    // "45%%dX" with length 5 is cut to "45%%d" and recorded as 45 with a degree sign.
    std::wstring t = msg ? msg : L"";
    // A negative length: up to the terminator.
    if (length >= 0 && static_cast<std::size_t>(length) < t.size())
        t.resize(static_cast<std::size_t>(length));
    // Not raw: the control codes %%d, %%p, %%c become their characters.
    if (!raw) {
        std::wstring out;
        for (std::size_t i = 0; i < t.size(); ++i) {
            // A code needs a third character, so a "%%" at the very end stays as it is.
            if (t[i] == L'%' && i + 2 < t.size() && t[i + 1] == L'%') {
                const wchar_t c = static_cast<wchar_t>(std::towlower(t[i + 2]));
                const wchar_t* repl = c == L'd'   ? L"\u00B0"
                                      : c == L'p' ? L"\u00B1"
                                      : c == L'c' ? L"\u2300"
                                                  : nullptr;
                if (repl) {
                    out += repl;
                    // Together with the loop's own increment this skips all three characters. An
                    // unknown code advances by just one, so "%%%d" gives a percent sign followed
                    // by a degree sign.
                    i += 2;
                    continue;
                }
            }
            out += t[i];
        }
        t = out;
    }
    p.text = t;
    return false;
}

template <class Base>
Adesk::Boolean Geometry<Base>::shell(Adesk::Int32 nbVertex, const AcGePoint3d* points,
                                     Adesk::Int32 faceListSize, const Adesk::Int32* faces,
                                     const AcGiEdgeData*, const AcGiFaceData*, const AcGiVertexData*,
                                     const resbuf*, bool) const {
    if (!points || nbVertex < 0 || faceListSize < 0 || (faceListSize > 0 && !faces)) return false;
    // Only faces whose indices name given vertices are kept.
    std::vector<Adesk::Int32> kept;
    for (Adesk::Int32 i = 0; i < faceListSize;) {
        // A face that runs past the list ends it.
        if (faces[i] == INT_MIN) break;
        // The list holds a count, then that many vertex indices. A count may be negative; its sign
        // is dropped for measuring but survives in the copy. INT_MIN is excluded beforehand
        // because negating it overflows.
        const Adesk::Int32 count = faces[i] < 0 ? -faces[i] : faces[i];
        // Comparing with what remains avoids an overflowing sum, and a zero count ends the list.
        if (count == 0 || count > faceListSize - i - 1) break;
        bool ok = true;
        for (Adesk::Int32 k = 1; k <= count; ++k)
            if (faces[i + k] < 0 || faces[i + k] >= nbVertex) ok = false;
        // With 5 vertices, the list 4,0,1,2,3,3,0,1,9 keeps 4,0,1,2,3 and drops the second face,
        // as 9 names no vertex.
        if (ok) kept.insert(kept.end(), faces + i, faces + i + count + 1);
        i += count + 1;
    }
    Primitive& p = m_r.add(Primitive::Kind::Shell);
    // All vertices are stored, used or not, so the kept indices still match.
    p.points.assign(points, points + nbVertex);
    p.faces = kept;
    return false;
}

// The member bodies live in this source file, so both instantiations are made here for other files
// to link against.
template class Geometry<AcGiWorldGeometry>;
template class Geometry<AcGiViewportGeometry>;

void drawEntity(AcDbEntity* entity, WorldDraw& world, ViewportDraw& viewport) {
    if (!entity) return;
    for (Recording* r : {&world.recording(), &viewport.recording()}) {
        r->color = entity->colorIndex();
        r->layer = entity->layerId();
        r->linetype = entity->linetypeId();
    }
    // The viewport pass runs only when worldDraw returns false, meaning the entity still needs it.
    if (!entity->worldDraw(&world)) entity->viewportDraw(&viewport);
}

namespace {

// to_chars ignores the locale and writes the shortest text that reads back as the same double, so
// 2.0 becomes "2". That always fits in 64 characters, hence the unused error code.
std::wstring num(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    return std::wstring(buf, end);
}

std::wstring pt(const AcGePoint3d& p) {
    return num(p.x) + L"," + num(p.y) + L"," + num(p.z);
}

} // namespace

// A circle at 1,2,0 with radius 2.5 and colour 7 gives "circle 1,2,0 r2.5 c7". A zero marker and
// any fill other than kAcGiFillAlways are left out.
std::wstring describe(const std::vector<Primitive>& primitives) {
    std::wstring out;
    for (const Primitive& p : primitives) {
        switch (p.kind) {
        case Primitive::Kind::Circle:
            out += L"circle " + pt(p.center) + L" r" + num(p.radius);
            break;
        case Primitive::Kind::Arc:
            out += L"arc " + pt(p.center) + L" r" + num(p.radius) + L" sweep" + num(p.sweep);
            break;
        case Primitive::Kind::Polyline:
        case Primitive::Kind::Polygon:
            out += p.kind == Primitive::Kind::Polyline ? L"polyline" : L"polygon";
            for (const AcGePoint3d& q : p.points)
                out += L" " + pt(q);
            break;
        case Primitive::Kind::Text:
            out += L"text " + pt(p.points.front()) + L" h" + num(p.height) + L" \"" + p.text + L"\"";
            if (!p.font.empty()) out += L" " + p.font;
            break;
        case Primitive::Kind::Shell:
            out += L"shell " + std::to_wstring(p.points.size()) + L" faces";
            // Faces are printed as stored, counts mixed with indices.
            for (Adesk::Int32 f : p.faces)
                out += L" " + std::to_wstring(f);
            break;
        }
        out += L" c" + std::to_wstring(p.color);
        if (p.marker) out += L" m" + std::to_wstring(p.marker);
        if (p.fill == kAcGiFillAlways) out += L" filled";
        out += L"\n";
    }
    return out;
}

} // namespace cvgi
