// Host resources of the conversion: colours, lineweights, layers, linetypes,
// multiline styles, text and dimension styles by the small numbers of the
// Tarvix elements, each looked up once per view; and the pen properties that
// every plain entity gets before it is appended.
#include <cstdio>
#include <cwchar>
#include <string>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "engine/tvxconv/GeomArxView.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "db/AcDbEntity.h"
#include "db/AcDbSymbolTable.h"
#include "tvx/ISGeomModel.h"
#include "tvx/ISPenGeom.h"

namespace {

// The drawing access object makes (or finds) each resource.
Acad::ErrorStatus DbCreateLayer(AcadDb* db, const wchar_t* name, AcDbObjectId& id) {
    return db->CreateLayer(name, id);
}
Acad::ErrorStatus DbCreateLinetype(AcadDb* db, const wchar_t* name, const wchar_t* file, AcDbObjectId& id) {
    return db->CreateLinetype(name, file, id);
}
Acad::ErrorStatus DbCreateMLineStyle(AcadDb* db, const wchar_t* name, const wchar_t* file, AcDbObjectId& id) {
    return db->CreateMLineStyle(name, file, id);
}
Acad::ErrorStatus DbCreateTextStyle(AcadDb* db, const wchar_t* name, const wchar_t* font, AcDbObjectId& id) {
    return db->CreateTextStyle(name, font, id);
}
Acad::ErrorStatus DbGetDimStyle(AcadDb* db, AcDbDimStyleTableRecord*& style, const wchar_t* name) {
    return db->GetDimStyle(style, name);
}
Acad::ErrorStatus DbGetCurrentDimStyle(AcadDb* db, AcDbDimStyleTableRecord*& style) {
    // Takes an index in place of a name; OpenDimStyles turns to it when the named style cannot be
    // opened.
    return db->GetDimStyle(style, -1);
}
AcDbObjectId DbGetConstructionLayer(AcadDb* db) {
    return db->GetConstructionLayer();
}

// Ties a Tarvix linetype number to a host linetype. The number is used directly as an index into
// m_linetypes and must stay within 1 to 63.
struct FixedLinetype {
    int number;
    const wchar_t* name;
};
// InitLinetypes fills these slots in advance, so LinetypeByNumber returns them without asking the
// settings, unless their creation failed. ConvertArcCross relies on number 2 and
// ConvertConstructionLine on number 63.
constexpr FixedLinetype kFixedLinetypes[] = {
    {1, L"ACAD_ISO02W100"}, {2, L"ACAD_ISO04W100"}, {61, L"ACAD_ISO05W100"}, {63, L"ACAD_ISO07W100"}};

bool EndsWith(const std::wstring& text, const wchar_t* tail) {
    const std::size_t n = std::wcslen(tail);
    // The length is tested first because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

} // namespace

void GeomArxView::InitLinetypes() {
    AcadDb* db = Db();
    // Slot 0 is the fallback that LinetypeByNumber returns for numbers out of range and for
    // linetypes that cannot be made.
    if (db) DbCreateLinetype(db, L"CONTINUOUS", L"acad.lin", m_linetypes[0]);
    // The slots must be emptied before the fixed linetypes are entered, or this loop would wipe
    // them out again.
    for (int i = 1; i < 64; ++i)
        m_linetypes[i] = AcDbObjectId::kNull;
    if (db)
        for (const FixedLinetype& f : kFixedLinetypes)
            DbCreateLinetype(db, f.name, L"acad.lin", m_linetypes[f.number]);
    for (int i = 1; i < 64; ++i)
        m_mlineStyles[i] = AcDbObjectId::kNull;
}

void GeomArxView::InitLayers() {
    AcadDb* db = Db();
    AcDbObjectId unused;
    // The id is not needed; the call is made only so that the layer exists.
    if (db) DbCreateLayer(db, L"DEFPOINTS", unused);
    // This clears slot 0 as well, so layer "0" has to be created afterwards. That slot is the
    // fallback of LayerByNumber.
    m_layers.fill(AcDbObjectId::kNull);
    m_penLayers.fill(AcDbObjectId::kNull);
    if (db) DbCreateLayer(db, L"0", m_layers[0]);
}

void GeomArxView::OpenDimStyles() {
    CloseDimStyles();
    AcadDb* db = Db();
    if (!db) return;
    // The named style is tried first, then the current one. The pointer is reset in between so
    // that nothing from the failed call is taken for an open style.
    if (DbGetDimStyle(db, m_mainDimStyle, L"corvane") != Acad::eOk || !m_mainDimStyle) {
        m_mainDimStyle = nullptr;
        DbGetCurrentDimStyle(db, m_mainDimStyle);
    }
    // Without a radial style of its own the view shares the main pointer, which CloseDimStyles
    // must then close only once.
    if (DbGetDimStyle(db, m_radialDimStyle, L"corvane$4") != Acad::eOk || !m_radialDimStyle)
        m_radialDimStyle = m_mainDimStyle;
}

void GeomArxView::CloseDimStyles() {
    // The radial style is closed only if it is a separate object. Both pointers are cleared below,
    // so calling this again, as OpenDimStyles does at its start, is harmless.
    if (m_radialDimStyle && m_radialDimStyle != m_mainDimStyle) m_radialDimStyle->close();
    if (m_mainDimStyle) m_mainDimStyle->close();
    m_mainDimStyle = nullptr;
    m_radialDimStyle = nullptr;
}

int GeomArxView::PenColor(int pen) {
    // The range test keeps the index within the 256 cached slots; pens outside it get a fixed
    // colour without a lookup.
    if (pen < 0 || pen >= 256) return 7;
    // Here -1 marks a colour not looked up yet.
    if (m_penColors[pen] == -1) m_penColors[pen] = TvxConvSettings::Instance().GetPenColor(pen);
    return m_penColors[pen];
}

int GeomArxView::FillColor(int number) {
    if (number < 0 || number >= 256) return 7;
    if (m_fillColors[number] == -1) m_fillColors[number] = TvxConvSettings::Instance().GetFillColor(number);
    return m_fillColors[number];
}

int GeomArxView::PenLineWeight(int pen) {
    if (pen < 0 || pen > 15) return -3;
    // Here zero, not -1, marks an empty slot, so a configured weight of zero is looked up on each
    // call with the same result.
    if (m_lineWeights[pen] == 0) m_lineWeights[pen] = TvxConvSettings::Instance().GetPenLineWeight(pen);
    return m_lineWeights[pen];
}

AcDbObjectId GeomArxView::LayerByNumber(int layer) {
    // Checked before both the cache and the model's layer table are indexed.
    if (layer < 0 || layer >= 256) return m_layers[0];
    if (!m_layers[layer].isNull()) return m_layers[layer];
    const TvxConvSettings& settings = TvxConvSettings::Instance();
    ISGeomModel* model = Model();
    const std::wstring comment = model ? model->layerTable[layer].comment : std::wstring();
    const wchar_t* configured = settings.GetLayerName(layer);
    std::wstring name;
    // With comment "Walls" and configured name "A1", mode 1 gives "Walls" and the other modes give
    // "A1". In mode 1 the configured name only fills in for an empty comment.
    if (settings.GetLayerInfo() == 1) {
        name = !comment.empty() ? comment : (configured ? configured : L"");
    } else {
        // A configured name, even an empty one, wins over the comment.
        name = configured ? configured : comment;
    }
    // When neither source gives a name the number itself serves, so layer 17 becomes "17".
    if (name.empty()) name = std::to_wstring(layer);
    AcDbObjectId id;
    if (AcadDb* db = Db()) DbCreateLayer(db, name.c_str(), id);
    // A failure is not cached: this element goes to layer "0" and the next one with the same
    // number tries again.
    if (id.isNull()) return m_layers[0];
    m_layers[layer] = id;
    return id;
}

AcDbObjectId GeomArxView::ElementLayer(const ISPenGeom& element) {
    const int code = element.TypeCode();
    // Elements with these type codes skip the pen layer and go by their layer number alone.
    if (code != 7 && code != 14 && code != 18) {
        const int pen = element.pen;
        if (m_penLayers[pen].isNull()) {
            const wchar_t* name = TvxConvSettings::Instance().GetPenLayer(pen);
            if (name && *name)
                if (AcadDb* db = Db()) DbCreateLayer(db, name, m_penLayers[pen]);
        }
        // A layer configured for the pen wins over the element's own layer number. A pen without
        // one leaves its slot null and falls through.
        if (!m_penLayers[pen].isNull()) return m_penLayers[pen];
    }
    return LayerByNumber(element.layer);
}

AcDbObjectId GeomArxView::LinetypeByNumber(int number) {
    if (number < 0 || number >= 64) return m_linetypes[0];
    if (!m_linetypes[number].isNull()) return m_linetypes[number];
    const TvxConvSettings& settings = TvxConvSettings::Instance();
    const wchar_t* name = settings.GetLinestyleName(number);
    AcDbObjectId id;
    if (name) {
        const wchar_t* file = settings.GetLinestyleFile(number);
        if (!file || !*file) file = L"acad.lin";
        if (AcadDb* db = Db()) DbCreateLinetype(db, name, file, id);
    }
    // Both a missing name and a failed creation end here with the fallback linetype; neither is
    // cached.
    if (id.isNull()) return m_linetypes[0];
    m_linetypes[number] = id;
    return id;
}

AcDbObjectId GeomArxView::MlineStyleByNumber(int number) {
    // A null result is no error: it tells ConvertLine to draw an ordinary line.
    if (number < 4 || number > 60) return AcDbObjectId::kNull;
    if (!m_mlineStyles[number].isNull()) return m_mlineStyles[number];
    const TvxConvSettings& settings = TvxConvSettings::Instance();
    const wchar_t* configured = settings.GetLinestyleName(number);
    const wchar_t* fileText = settings.GetLinestyleFile(number);
    if (!configured || !fileText) return AcDbObjectId::kNull;
    const std::wstring file = fileText;
    std::wstring name = configured;
    // Only a multiline style file (its first ".mln" is its last four
    // characters) with names that fit the host's tables gives a style.
    if (file.size() >= 100 || name.size() >= 32 || !EndsWith(file, L".mln") ||
        file.find(L".mln") != file.size() - 4)
        return AcDbObjectId::kNull;
    AcadDb* db = Db();
    if (!db) return AcDbObjectId::kNull;
    int count = 0;
    // A name may carry a count after a bar: "Wall|3" gives the style name "Wall" and the linetypes
    // "Wall-1" to "Wall-3". The count must be read before the name is cut; a suffix without digits
    // counts as zero.
    if (const std::size_t bar = name.find(L'|'); bar != std::wstring::npos) {
        count = std::wcstol(name.c_str() + bar + 1, nullptr, 10);
        name.resize(bar);
    }
    // The linetypes come from a file with the same stem, so "walls.mln" leads to "walls.lin". They
    // are created before the style so that they are already in the drawing when it is loaded.
    const std::wstring linetypeFile = file.substr(0, file.size() - 4) + L".lin";
    for (int i = 1; i <= count; ++i) {
        const std::wstring linetype = name + L"-" + std::to_wstring(i);
        AcDbObjectId unused;
        DbCreateLinetype(db, linetype.c_str(), linetypeFile.c_str(), unused);
    }
    AcDbObjectId id;
    DbCreateMLineStyle(db, name.c_str(), file.c_str(), id);
    if (!id.isNull()) m_mlineStyles[number] = id;
    return id;
}

AcDbObjectId GeomArxView::TextStyleForFont(const wchar_t* fontSet) {
    const std::wstring font = fontSet ? fontSet : L"std";
    // Only the two fonts "std" and "mass" have a cached style; other fonts go through the settings
    // and CreateTextStyle on each call. A null font set counts as "std".
    AcDbObjectId* cached = nullptr;
    if (font == L"std")
        cached = &m_stdTextStyle;
    else if (font == L"mass")
        cached = &m_massTextStyle;
    if (cached && !cached->isNull()) return *cached;
    const TvxConvSettings& settings = TvxConvSettings::Instance();
    const wchar_t* style = settings.GetTextStyle(font.c_str());
    // The pointer may refer to the local font text, which lives until the function returns.
    if (!style) style = font.c_str();
    AcDbObjectId id;
    if (AcadDb* db = Db()) DbCreateTextStyle(db, style, settings.GetFontFile(font.c_str()), id);
    if (id.isNull()) {
        // The name is written whole, however long the drawing made it.
        WriteOnce(L"AutoCAD Textstil " + font + L" kann nicht erzeugt werden.\n");
        return id;
    }
    if (cached) *cached = id;
    return id;
}

int GeomArxView::TextMode() {
    // Here -1 means not read yet.
    if (m_textMode == -1) m_textMode = TvxConvSettings::Instance().GetTextMode();
    return m_textMode;
}

// Runs on a new entity before Append. Rules that need another linetype, colour or weight set it
// after this call, since it would overwrite earlier values.
void GeomArxView::ApplyPenProperties(AcDbEntity* entity, const ISPenGeom& element) {
    if (!entity) return;
    entity->setColorIndex(static_cast<Adesk::UInt16>(PenColor(element.pen)), true);
    entity->setLineWeight(static_cast<AcDb::LineWeight>(PenLineWeight(element.pen)));
    // Auxiliary elements go to the construction layer whatever m_symbolLayerMode says. For the
    // others a mode of zero leaves the entity's layer untouched.
    if (element.IsAuxiliary()) {
        if (AcadDb* db = Db()) {
            const AcDbObjectId layer = DbGetConstructionLayer(db);
            if (!layer.isNull()) entity->setLayer(layer);
        }
    } else if (m_symbolLayerMode != 0) {
        const AcDbObjectId layer = ElementLayer(element);
        if (!layer.isNull()) entity->setLayer(layer);
    }
    const AcDbObjectId linetype = LinetypeByNumber(element.linetype);
    if (!linetype.isNull()) entity->setLinetype(linetype);
    // An entity without these protocols is left unscaled. The linetype and the entity scale are
    // set before the linetype scale is adjusted; factors of 2 and 50 give an entity scale of 100.
    if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(entity)) {
        proto->SetEntityScale(entity, m_scaleFactor * element.scale);
        proto->AdjustLinetypeScale(entity);
    }
}
