// AcadDb: the drawing's named records the commands need (layers, the
// construction layer, linetypes, text and multiline styles, a viewport
// configuration, the suite's dimension styles) and the arrow blocks and
// dimension variables that follow the drawing's dimension settings.
#include <cmath>
#include <cwchar>
#include <string>

#include "AcadDb.h"
#include "CorvaneEntityProtocols.h"
#include "CorvaneVars.h"
#include "DimensionCvProto.h"
#include "SelectionSet.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbDimension.h"
#include "db/AcDbLine.h"
#include "db/AcDbMlineStyle.h"
#include "db/AcDbSolid.h"
#include "db/AcDbSymbolTable.h"

namespace {

// The host's own limit for the length of a symbol name.
constexpr size_t kMaxLayerName = 255;
constexpr const ACHAR* kDefaultFont = L"isoct.shx";
constexpr const ACHAR* kDimStyle = L"corvane";
// The host takes a style named parent$4 as the parent's variant for radius dimensions.
constexpr const ACHAR* kRadiusDimStyle = L"corvane$4";
constexpr const ACHAR* kHostOpen90 = L"_OPEN90";
using AcGe::kPi;

bool IsForbiddenInLayerName(wchar_t c) {
    // wcschr also finds the terminator of the list, so a null character would count as forbidden
    // without the second test.
    return std::wcschr(L" \"*,/:;<=>?\\|`", c) != nullptr && c != L'\0';
}

// The values of the suite's dimension style; the radius child differs in
// DIMTOFL only.
void SetCorvaneDimDefaults(AcDbDimStyleTableRecord* rec, bool textOutsideLines) {
    AcCmColor red;
    red.setColorIndex(1);
    AcCmColor blue;
    blue.setColorIndex(5);
    rec->setDimadec(2);
    rec->setDimalt(false);
    rec->setDimaltd(2);
    // Alternate units are inches for a drawing in millimetres: 50.8 times 1/25.4 shows as 2, with
    // the inch mark from DIMAPOST behind it.
    rec->setDimaltf(1.0 / 25.4);
    rec->setDimaltrnd(0.0);
    rec->setDimalttd(2);
    rec->setDimalttz(0);
    rec->setDimaltu(2);
    rec->setDimaltz(0);
    rec->setDimapost(L"\"");
    rec->setDimasz(3.5);
    rec->setDimatfit(0);
    rec->setDimaunit(0);
    rec->setDimazin(2);
    // A null block id selects the host's built-in closed filled arrowhead.
    rec->setDimblk(AcDbObjectId());
    rec->setDimblk1(AcDbObjectId());
    rec->setDimblk2(AcDbObjectId());
    rec->setDimcen(0.0);
    rec->setDimclrd(red);
    rec->setDimclre(red);
    rec->setDimclrt(blue);
    rec->setDimdec(2);
    rec->setDimdle(0.0);
    rec->setDimdli(7.0);
    rec->setDimdsep(L',');
    rec->setDimexe(1.5);
    rec->setDimexo(0.0);
    rec->setDimfrac(0);
    rec->setDimgap(2.0);
    rec->setDimjust(0);
    rec->setDimldrblk(AcDbObjectId());
    rec->setDimlfac(1.0);
    rec->setDimlim(false);
    rec->setDimlunit(2);
    rec->setDimlwd(AcDb::kLnWt025);
    rec->setDimlwe(AcDb::kLnWt025);
    rec->setDimpost(L"");
    rec->setDimrnd(0.0);
    rec->setDimsah(false);
    rec->setDimscale(1.0);
    rec->setDimsd1(false);
    rec->setDimsd2(false);
    rec->setDimse1(false);
    rec->setDimse2(false);
    rec->setDimsoxd(false);
    rec->setDimtad(1);
    rec->setDimtdec(2);
    // Tolerance text is two thirds of the main text height: 3.5 gives about 2.33.
    rec->setDimtfac(2.0 / 3.0);
    rec->setDimtih(false);
    rec->setDimtix(false);
    rec->setDimtm(0.0);
    rec->setDimtmove(0);
    // The one value that differs between the two styles: whether a dimension line is drawn between
    // the extension lines even when the text stands outside.
    rec->setDimtofl(textOutsideLines);
    rec->setDimtoh(false);
    rec->setDimtol(false);
    rec->setDimtolj(1);
    rec->setDimtp(0.0);
    rec->setDimtsz(0.0);
    rec->setDimtvp(0.0);
    rec->setDimtxt(3.5);
    rec->setDimtzin(8);
    rec->setDimupt(true);
    // 8 drops trailing zeros, so with two decimals and the comma separator 12.50 is shown as 12,5.
    rec->setDimzin(8);
}

// Finds the style; when the drawing lacks it, adds it with the suite's values.
Acad::ErrorStatus EnsureDimStyle(AcDbDimStyleTable* table, const ACHAR* name, bool textOutsideLines) {
    AcDbObjectId id;
    Acad::ErrorStatus es = table->getAt(name, id);
    AcDbDimStyleTableRecord* rec = nullptr;
    // Finding the name is not enough: the record must also open. Only eKeyNotFound leads to a new
    // record; any other error goes back to the caller unchanged.
    if (es == Acad::eOk) es = acdbOpenObject(rec, id, AcDb::kForRead);
    if (es == Acad::eOk) {
        rec->close();
        return es;
    }
    if (es != Acad::eKeyNotFound) return es;
    rec = new AcDbDimStyleTableRecord;
    rec->setName(name);
    SetCorvaneDimDefaults(rec, textOutsideLines);
    // Once added, the record belongs to the database and may only be closed; a refused one still
    // belongs to this function and is deleted.
    if (table->add(rec) == Acad::eOk)
        rec->close();
    else
        delete rec;
    return es;
}

// The arrow's opening angle from the name's last two characters; -1 when
// they are no number.
int ArrowAngle(const std::wstring& name) {
    // "_OPEN15" gives 1 * 10 + 5 = 15, while "_DOT" gives -1. Only two digits are read, so results
    // lie between 0 and 99.
    if (name.size() < 2) return -1;
    const wchar_t tens = name[name.size() - 2];
    const wchar_t ones = name[name.size() - 1];
    if (tens < L'0' || tens > L'9' || ones < L'0' || ones > L'9') return -1;
    return (tens - L'0') * 10 + (ones - L'0');
}

void InitArrowEntity(AcDbEntity* ent, AcDbDatabase* db) {
    // The database defaults come first because they set layer, linetype and colour themselves and
    // would overwrite the values below.
    ent->setDatabaseDefaults(db);
    ent->setLayer(L"0");
    ent->setLinetype(L"BYBLOCK");
    // Colour 0 is BYBLOCK. With layer 0 and the BYBLOCK linetype, the arrow takes its look from
    // the dimension that uses it.
    ent->setColorIndex(0);
}

} // namespace

// ---------------------------------------------------------------- layers

std::wstring AcadDb::CleanLayerName(const ACHAR* name) {
    // A null name becomes an empty one, which CreateLayer rejects. Forbidden characters are
    // replaced one for one, so "a/b c" becomes "a_b_c" and the length stays within the limit. Two
    // different names can therefore end up as the same layer.
    std::wstring clean = name ? name : L"";
    if (clean.size() > kMaxLayerName) clean.resize(kMaxLayerName);
    for (wchar_t& c : clean)
        if (IsForbiddenInLayerName(c)) c = L'_';
    return clean;
}

// The id is valid for eOk and for kLayerExists; the two codes let the caller tell a new layer from
// one that was there. An existing layer keeps its colour and its on, frozen and locked state.
Acad::ErrorStatus AcadDb::CreateLayer(const ACHAR* name, AcDbObjectId& id) {
    id.setNull();
    if (!m_database) return kNoDatabase;
    const std::wstring clean = CleanLayerName(name);
    if (clean.empty()) return Acad::eInvalidInput;
    // Opened for write from the start, because a missing layer is added through the same pointer.
    AcDbLayerTable* layers = nullptr;
    Acad::ErrorStatus es = m_database->getLayerTable(layers, AcDb::kForWrite);
    if (es != Acad::eOk) return es;
    if (layers->getAt(clean.c_str(), id) == Acad::eOk) {
        layers->close();
        return kLayerExists;
    }
    id.setNull();
    auto* layer = new AcDbLayerTableRecord;
    layer->setName(clean.c_str());
    layer->setIsFrozen(false);
    layer->setIsOff(false);
    layer->setIsLocked(false);
    AcCmColor white;
    white.setColorIndex(7);
    layer->setColor(white);
    layer->setLinetypeObjectId(m_database->continuousLinetype());
    // add makes the database the owner. After a failure the record is still ours to delete, and
    // the id is cleared so that it cannot be used by mistake.
    es = layers->add(id, layer);
    if (es == Acad::eOk) {
        layer->close();
    } else {
        delete layer;
        id.setNull();
    }
    layers->close();
    return es;
}

// Returns the construction layer, making it when needed, or the current layer when that fails. The
// fallback is not stored in m_constructionLayerId, so callers detect it by comparing the result
// with that member.
AcDbObjectId AcadDb::GetConstructionLayer() {
    AcDbObject* obj = nullptr;
    // The stored id is tested by opening it, since the layer may have been erased in the meantime;
    // an erased one does not open and the layer is then looked up or made again.
    if (!m_constructionLayerId.isNull() && acdbOpenObject(obj, m_constructionLayerId, AcDb::kForRead, false,
                                                          AcDbLayerTableRecord::desc()) == Acad::eOk) {
        obj->close();
        return m_constructionLayerId;
    }
    if (!m_database) return AcDbObjectId();
    AcDbObjectId id;
    const Acad::ErrorStatus es = CreateLayer(kConstructionLayerName, id);
    if (es != Acad::eOk && es != kLayerExists) return m_database->clayer();
    // Stored before the layer is switched off, because TurnConstructionLayerOff calls this method
    // again and then finds the id at its top. A layer that already existed keeps the on or off
    // state it has.
    m_constructionLayerId = id;
    // Auxiliary points and lines stay out of sight until the user shows them.
    if (es == Acad::eOk) TurnConstructionLayerOff(true);
    return id;
}

// Compares with the stored id only and looks nothing up, so the answer is false until
// GetConstructionLayer has stored one.
bool AcadDb::IsConstructionLayerCurrent() {
    return m_database && !m_constructionLayerId.isNull() && m_database->clayer() == m_constructionLayerId;
}

void AcadDb::SetConstructionLayerCurrent(bool restore) {
    if (!m_database) return;
    if (restore && !m_previousLayerId.isNull()) {
        m_database->setClayer(m_previousLayerId);
        return;
    }
    const AcDbObjectId layer = GetConstructionLayer();
    // A result other than the stored id is the fallback, which must not be made current as if it
    // were the construction layer.
    if (layer.isNull() || layer != m_constructionLayerId) return;
    const AcDbObjectId current = m_database->clayer();
    // When the construction layer is current already, the saved layer stays as it is; otherwise it
    // would be replaced by the construction layer itself and the way back would be lost.
    if (current == layer) return;
    // The old layer is remembered only after the switch has worked.
    if (m_database->setClayer(layer) == Acad::eOk) m_previousLayerId = current;
}

void AcadDb::TurnConstructionLayerOff(bool off) {
    const AcDbObjectId layerId = GetConstructionLayer();
    // Without the construction layer the fallback (the current layer) is left alone.
    if (layerId.isNull() || layerId != m_constructionLayerId) return;
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, layerId, AcDb::kForWrite) != Acad::eOk) return;
    layer->setIsOff(off);
    layer->close();
    // Without this call the current drawing's display would not follow a layer state set directly
    // in the record.
    applyCurDwgLayerTableChanges();
}

// The result tells whether the state was changed, not whether the layer exists: switching off a
// layer that is off already gives false, just as an unknown name does. A caller can use it to know
// whether there is something to switch back.
bool AcadDb::TurnLayerOff(const ACHAR* name, bool off) {
    if (!name || !*name || !m_database) return false;
    AcDbLayerTable* layers = nullptr;
    if (m_database->getLayerTable(layers, AcDb::kForRead) != Acad::eOk) return false;
    AcDbLayerTableRecord* layer = nullptr;
    const Acad::ErrorStatus es = layers->getAt(name, layer, AcDb::kForWrite);
    // The record stays open on its own, so the table can be closed before the result is looked at.
    layers->close();
    if (es != Acad::eOk) return false;
    const bool changed = layer->isOff() != off;
    if (changed) layer->setIsOff(off);
    layer->close();
    return changed;
}

// Entities without Corvane protocols keep their layer, and those that cannot be opened for write
// are passed over.
void AcadDb::SetDefaultLayer(AcDbObjectIdArray& ids) {
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
        if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent)) proto->ApplyTypeLayer(ent);
        ent->close();
    }
}

// ---------------------------------------------------------------- linetypes and styles

Acad::ErrorStatus AcadDb::CreateLinetype(const ACHAR* name, const ACHAR* file, AcDbObjectId& id) {
    id.setNull();
    if (!m_database) return kNoDatabase;
    if (!name || !*name) return Acad::eInvalidInput;
    // Runs before and after loading. It writes straight into the caller's id and closes the table
    // each time, so the table is not held open while the file is loaded.
    auto lookUp = [&]() {
        AcDbLinetypeTable* table = nullptr;
        Acad::ErrorStatus es = m_database->getLinetypeTable(table, AcDb::kForRead);
        if (es != Acad::eOk) return es;
        es = table->getAt(name, id);
        table->close();
        return es;
    };
    if (lookUp() == Acad::eOk) return Acad::eOk;
    // A file without the linetype shows in the second look-up.
    acdbLoadLineTypeFile(name, file, m_database);
    return lookUp();
}

Acad::ErrorStatus AcadDb::CreateTextStyle(const ACHAR* name, const ACHAR* font, AcDbObjectId& id) {
    id.setNull();
    // No name means no style was asked for: success with a null id. Callers that pass null have to
    // expect that pair.
    if (!name) return Acad::eOk;
    if (!m_database) return kNoDatabase;
    // Read access is enough when the style exists; the table is upgraded to write only when one
    // must be added.
    AcDbTextStyleTable* table = nullptr;
    Acad::ErrorStatus es = m_database->getTextStyleTable(table, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    if (table->getAt(name, id) == Acad::eOk) {
        table->close();
        return Acad::eOk;
    }
    id.setNull();
    // A table that cannot be written reports why: callers must not take
    // success without an id.
    if ((es = table->upgradeOpen()) != Acad::eOk) {
        table->close();
        return es;
    }
    auto* style = new AcDbTextStyleTableRecord;
    // Each step runs only if the one before it worked, so es holds the first error and a
    // half-filled style does not reach the table.
    es = style->setName(name);
    if (es == Acad::eOk) es = style->setFileName(font ? font : kDefaultFont);
    if (es == Acad::eOk) es = table->add(id, style);
    if (es == Acad::eOk) {
        style->close();
    } else {
        delete style;
        id.setNull();
    }
    table->close();
    return es;
}

Acad::ErrorStatus AcadDb::CreateMLineStyle(const ACHAR* name, const ACHAR* file, AcDbObjectId& id) {
    id.setNull();
    if (!m_database) return kNoDatabase;
    if (!name || !*name) return Acad::eInvalidInput;
    // Multiline styles live in a dictionary, not in a symbol table, but the pattern is that of
    // CreateLinetype: look, load, look again.
    auto lookUp = [&]() {
        AcDbDictionary* dict = nullptr;
        Acad::ErrorStatus es = m_database->getMLStyleDictionary(dict, AcDb::kForRead);
        if (es != Acad::eOk) return es;
        es = dict->getAt(name, id);
        dict->close();
        return es;
    };
    if (lookUp() == Acad::eOk) return Acad::eOk;
    id.setNull();
    // Unlike in CreateLinetype, an error from loading goes straight to the caller. After a
    // successful load the second look-up still decides, since the file may not contain this name.
    const Acad::ErrorStatus es = acdbLoadMlineStyleFile(name, file);
    if (es != Acad::eOk) return es;
    return lookUp();
}

Acad::ErrorStatus AcadDb::CreateViewportConfiguration(const ACHAR* name) {
    if (!m_database) return kNoDatabase;
    if (!name || !*name) return Acad::eInvalidInput;
    AcDbViewportTable* table = nullptr;
    Acad::ErrorStatus es = m_database->getViewportTable(table, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    // An existing configuration of this name is kept as it is, whatever its tiles look like.
    if (table->has(name)) {
        table->close();
        return Acad::eOk;
    }
    if ((es = table->upgradeOpen()) != Acad::eOk) {
        table->close();
        return es;
    }
    struct Tile {
        AcGePoint2d lowerLeft, upperRight;
        AcGeVector3d direction;
    };
    // A configuration is a set of records that share one name, one for each tile. Corners are
    // fractions of the drawing area from 0 to 1, and the direction points from the target to the
    // viewer. Upper right is an oblique view from above, upper left a view from the left, lower
    // left the plan view and lower right the front view.
    const Tile tiles[] = {
        {{0.5, 0.5}, {1, 1}, {-1, -1, 1}},
        {{0, 0.5}, {0.5, 1}, {-1, 0, 0}},
        {{0, 0}, {0.5, 0.5}, {0, 0, 1}},
        {{0.5, 0}, {1, 0.5}, {0, -1, 0}},
    };
    for (const Tile& tile : tiles) {
        auto* rec = new AcDbViewportTableRecord;
        rec->setName(name);
        rec->setLowerLeftCorner(tile.lowerLeft);
        rec->setUpperRightCorner(tile.upperRight);
        rec->setViewDirection(tile.direction);
        es = table->add(rec);
        if (es == Acad::eOk)
            rec->close();
        else
            delete rec;
    }
    table->close();
    return es;
}

// ---------------------------------------------------------------- dimension styles

Acad::ErrorStatus AcadDb::CreateCorvaneDimStyles() {
    if (!m_database) return kNoDatabase;
    AcDbDimStyleTable* table = nullptr;
    Acad::ErrorStatus es = m_database->getDimStyleTable(table, AcDb::kForWrite);
    if (es != Acad::eOk) return es;
    // The parent comes before its radius child. The flag is DIMTOFL, true for the parent and false
    // for the child.
    EnsureDimStyle(table, kDimStyle, true);
    es = EnsureDimStyle(table, kRadiusDimStyle, false);
    table->close();
    return es;
}

// Gives the current style, or its child for one dimension type, open for read; the caller closes
// it. With "corvane" current, child 4 looks for "corvane$4". A negative child asks for the current
// style itself.
Acad::ErrorStatus AcadDb::GetDimStyle(AcDbDimStyleTableRecord*& rec, int child) {
    rec = nullptr;
    if (!m_database) return kNoDatabase;
    Acad::ErrorStatus es = acdbOpenObject(rec, m_database->dimstyle(), AcDb::kForRead);
    if (es != Acad::eOk || child < 0) return es;
    const std::wstring childName = rec->name() + L"$" + std::to_wstring(child);
    AcDbDimStyleTable* table = nullptr;
    // From here on the parent is open and is a valid answer, so a table that cannot be opened or a
    // missing child still gives eOk with the parent.
    if (m_database->getDimStyleTable(table, AcDb::kForRead) != Acad::eOk) return Acad::eOk;
    AcDbDimStyleTableRecord* childRec = nullptr;
    if (table->getAt(childName.c_str(), childRec, AcDb::kForRead) == Acad::eOk) {
        // The parent is closed before the pointer is replaced, so that the caller has exactly one
        // record to close.
        rec->close();
        rec = childRec;
    }
    table->close();
    return Acad::eOk;
}

Acad::ErrorStatus AcadDb::GetDimStyle(AcDbDimStyleTableRecord*& rec, const ACHAR* name) {
    rec = nullptr;
    if (!m_database) return kNoDatabase;
    // A null name stands for the drawing's current style. On success the record is open for read
    // and the caller closes it.
    if (!name) return acdbOpenObject(rec, m_database->dimstyle(), AcDb::kForRead);
    AcDbDimStyleTable* table = nullptr;
    Acad::ErrorStatus es = m_database->getDimStyleTable(table, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    es = table->getAt(name, rec, AcDb::kForRead);
    table->close();
    if (es != Acad::eOk) rec = nullptr;
    return es;
}

// ---------------------------------------------------------------- dimension arrows

Acad::ErrorStatus AcadDb::CreateDimArrow(const ACHAR* name) {
    if (!name) return Acad::eInvalidInput;
    const std::wstring arrow = name;
    // The host brings this arrow itself, so success is reported without making a block.
    if (arrow == kHostOpen90) return Acad::eOk;
    if (!m_database) return kNoDatabase;
    const int angle = ArrowAngle(arrow);
    // Names without two digits at the end, such as "_DOT", have no geometry here.
    if (angle < 0) return Acad::eInvalidInput;

    const AcGePoint3d tip(1, 0, 0);
    AcDbBlockTableRecord* block = nullptr;
    Acad::ErrorStatus es = CreateBlock(block, tip, name);
    if (es != Acad::eOk) return es;

    const bool right = angle == 90;
    // The head is 1 long, from x = 0 to the tip at x = 1, so half its width is the tangent of half
    // the angle; dividing by 360 halves the angle and turns it into radians in one go. For 30
    // degrees that is tan(15°), about 0.268.
    const double half = std::tan(angle * kPi / 360.0);
    // At 90 degrees the head is only half as long: 0.5 back and 0.5 to the side also gives 45
    // degrees on each side of the axis.
    const AcGePoint3d upper = right ? AcGePoint3d(0.5, 0.5, 0) : AcGePoint3d(0, half, 0);
    const AcGePoint3d lower = right ? AcGePoint3d(0.5, -0.5, 0) : AcGePoint3d(0, -half, 0);
    AcDbVoidPtrArray entities;
    // "_OPEN" is a shaft with two strokes, "_CLOSED" an outlined triangle, and every other name
    // with an angle becomes a filled triangle.
    if (arrow.find(L"_OPEN") != std::wstring::npos) {
        entities.append(new AcDbLine(AcGePoint3d::kOrigin, tip));
        entities.append(new AcDbLine(tip, upper));
        entities.append(new AcDbLine(tip, lower));
    } else if (arrow.find(L"_CLOSED") != std::wstring::npos) {
        entities.append(new AcDbLine(upper, lower));
        entities.append(new AcDbLine(tip, upper));
        entities.append(new AcDbLine(tip, lower));
    } else {
        entities.append(new AcDbSolid(upper, tip, lower));
    }
    // The right-angled head ends at x = 0.5, so this line bridges the rest back to the origin,
    // where the dimension line ends.
    if (right) entities.append(new AcDbLine(AcGePoint3d::kOrigin, AcGePoint3d(0.5, 0, 0)));

    for (void* item : entities) {
        auto* ent = static_cast<AcDbEntity*>(item);
        InitArrowEntity(ent, m_database);
        AcDbObjectId id;
        es = FastAppendEntity(id, ent, block, false);
        // An entity that the block did not take has no other owner and is deleted here.
        if (es != Acad::eOk) delete ent;
    }
    block->close();
    return es;
}

Acad::ErrorStatus AcadDb::UpdateDimArrow() {
    if (!m_database) return kNoDatabase;
    const int type = TheCorvaneVars(AcDb::kForRead, m_document)->GetDimArrowType(true);
    const int style = TheCorvaneVars(AcDb::kForRead, m_document)->GetDimArrowStyle(true);
    const int angle = TheCorvaneVars(AcDb::kForRead, m_document)->GetDimArrowAngle(true);

    std::wstring arrow;
    double size = 0.0;
    // Set only for the arrows drawn by CreateDimArrow; "_OBLIQUE", "_DOT", "_ORIGIN" and "_NONE"
    // are names the host knows itself.
    bool ownBlock = false;
    if (type == CorvaneVars::kArrowOblique) {
        arrow = L"_OBLIQUE";
        size = 3.18;
    } else if (type == CorvaneVars::kArrowDot) {
        arrow = style == 2 ? L"_DOT" : L"_ORIGIN";
        size = style == 2 ? 1.125 : 1.875;
    } else if (type == CorvaneVars::kArrowNone) {
        arrow = L"_NONE";
        size = 0.0;
    } else {
        // The name is built from style and angle: open with 30 degrees gives "_OPEN30" and size
        // 2.9. An angle outside the listed ones falls back to 15, and a style that is neither open
        // nor closed to filled.
        arrow = style == CorvaneVars::kArrowOpen     ? L"_OPEN"
                : style == CorvaneVars::kArrowClosed ? L"_CLOSED"
                                                     : L"_FILLED";
        switch (angle) {
        case CorvaneVars::kArrow20:
            arrow += L"20";
            size = 3.69;
            break;
        case CorvaneVars::kArrow30:
            arrow += L"30";
            size = 2.9;
            break;
        case CorvaneVars::kArrow90:
            arrow += L"90";
            size = 3.18;
            break;
        default:
            arrow += L"15";
            size = 3.72;
            break;
        }
        ownBlock = true;
    }

    Acad::ErrorStatus result = Acad::eOk;
    if (ownBlock) {
        result = CreateDimArrow(arrow.c_str());
        // A block that is there already serves as well as a new one, so the variables below are
        // still set, and eDuplicateRecordName is what the caller gets back. Other errors leave the
        // drawing's arrow settings untouched.
        if (result != Acad::eOk && result != Acad::eDuplicateRecordName) return result;
    }
    // The block has to be in the drawing before its name is set here.
    m_database->setDimblk1(arrow.c_str());
    m_database->setDimblk2(arrow.c_str());
    m_database->setDimasz(size);
    return result;
}

Acad::ErrorStatus AcadDb::UpdateDimPrefixSuffix() {
    if (!m_database) return kNoDatabase;
    // A setting may come back as a null pointer, from which a std::wstring must not be built.
    auto text = [](const ACHAR* t) { return std::wstring(t ? t : L""); };
    const std::wstring prefix = text(TheCorvaneVars(AcDb::kForRead, m_document)->GetDimPrefix(true));
    const std::wstring suffix = text(TheCorvaneVars(AcDb::kForRead, m_document)->GetDimSuffix(true));
    const std::wstring unitSuffix = text(TheCorvaneVars(AcDb::kForRead, m_document)->GetDimunitSuffix(true));

    // The unit suffix follows the drawing's length factor: metres,
    // kilometres, inches, otherwise the setting.
    const double factor = m_database->dimlfac();
    std::wstring unit;
    if (factor == 0.001)
        unit = L"m";
    else if (factor == 0.000001)
        unit = L"km";
    else if (factor == 1.0 / 25.4)
        unit = L"\"";
    else
        unit = unitSuffix;

    // "<>" marks the place of the measured value and is needed only with a prefix; without it the
    // host puts the text behind the value. Prefix "ca. ", unit "m" and suffix " max" give "ca. <>m
    // max", without the prefix just "m max". If all are empty, DIMPOST is cleared.
    std::wstring post;
    if (!prefix.empty()) post = prefix + L"<>";
    post += unit;
    post += suffix;
    m_database->setDimpost(post.c_str());
    return Acad::eOk;
}

Acad::ErrorStatus AcadDb::UpdateDimsUnitfac(double factor) {
    if (!m_database) return kNoDatabase;
    // Every dimension of the drawing, whatever the actual group.
    AcDbObjectIdArray dims;
    {
        SelectionSet selection;
        selection.SetEntityFilter(L"DIMENSION");
        selection.SetGroupSelectAll(1);
        // The ids are copied because the selection set ends with this block. If nothing is
        // selected the list stays empty and the method still returns eOk.
        if (selection.SelectByFilterOnly() == RTNORM) dims = *selection.GetEntities();
    }
    for (const AcDbObjectId& id : dims) {
        AcDbDimension* dim = nullptr;
        if (acdbOpenObject(dim, id, AcDb::kForWrite) != Acad::eOk) continue;
        if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(dim)) {
            // Suffix and factor change the picture once.
            DimensionCvProto::PictureBatch batch;
            proto->UpdateDimUnitSuffix(dim, factor);
            proto->SetDimUnitFactor(dim, factor);
        }
        // The batch has ended with the block above, while the dimension was still open for write.
        dim->close();
    }
    return Acad::eOk;
}
