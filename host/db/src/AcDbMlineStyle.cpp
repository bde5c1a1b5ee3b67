/*
 * Holds a multiline style: name, flags, fill colour, end angles and a list of line elements sorted
 * by falling offset. It files itself to DWG and DXF. The second half loads a named style from a
 * text file: the text is split into entries of code and value pairs, a new style is filled from
 * the matching entry, and the result is added to the working database's style dictionary. Until
 * the dictionary accepts it, the new style belongs to the loader.
 */
#include "db/AcDbMlineStyle.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "ColorFiling.h"
#include "DbImpl.h"
#include "RxClassRegistry.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"
#include "ge/AcGeTypes.h"
#include "win/FileBytes.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbMlineStyle, AcDbObject, ACDB_MAKE_FN(AcDbMlineStyle), L"MLINESTYLE")

namespace {

constexpr Adesk::UInt8 kMlineStyleVersion = 1;

AcCmColor byLayer() {
    AcCmColor c;
    c.setByLayer();
    return c;
}

} // namespace

AcDbMlineStyle::AcDbMlineStyle() {
    m_fill.setByLayer();
}
AcDbMlineStyle::~AcDbMlineStyle() = default;

void AcDbMlineStyle::initMlineStyle() {
    assertWriteEnabled();
    m_name = L"Standard";
    m_description.clear();
    m_flags = 0;
    m_fill.setByLayer();
    m_startAngle = m_endAngle = AcGe::kHalfPi;
    // The list is assigned directly, without addElement, so it has to be written in falling order
    // of offset here.
    m_elements = {{0.5, byLayer(), AcDbObjectId()}, {-0.5, byLayer(), AcDbObjectId()}};
}

// Copies the style's own values, name included. Data kept by the base object, such as owner,
// reactors and extended data, stays with each object.
void AcDbMlineStyle::set(const AcDbMlineStyle& src, bool) {
    assertWriteEnabled();
    m_name = src.m_name;
    m_description = src.m_description;
    m_flags = src.m_flags;
    m_fill = src.m_fill;
    m_startAngle = src.m_startAngle;
    m_endAngle = src.m_endAngle;
    m_elements = src.m_elements;
}

Acad::ErrorStatus AcDbMlineStyle::setName(const ACHAR* name) {
    // Length is checked before write access, so a name of 32 characters or more leaves the style
    // untouched and unmodified.
    if (!name || !*name || std::wcslen(name) > 31) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_name = name;
    return Acad::eOk;
}
const ACHAR* AcDbMlineStyle::name() const {
    assertReadEnabled();
    return m_name.c_str();
}
Acad::ErrorStatus AcDbMlineStyle::setDescription(const ACHAR* description) {
    if (description && std::wcslen(description) > 255) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_description = description ? description : L"";
    return Acad::eOk;
}
const ACHAR* AcDbMlineStyle::description() const {
    assertReadEnabled();
    return m_description.c_str();
}

// The flag setters meet here, so the write check and undo record happen in one place. Clearing bit
// 2 in a value of 3 gives 3 & ~2 = 1; the other bits survive.
void AcDbMlineStyle::setFlag(int bit, bool on) {
    assertWriteEnabled();
    m_flags = on ? (m_flags | bit) : (m_flags & ~bit);
}

void AcDbMlineStyle::setShowMiters(bool v) {
    setFlag(kShowMiters, v);
}
bool AcDbMlineStyle::showMiters() const {
    return (m_flags & kShowMiters) != 0;
}
void AcDbMlineStyle::setStartSquareCap(bool v) {
    setFlag(kStartSquare, v);
}
bool AcDbMlineStyle::startSquareCap() const {
    return (m_flags & kStartSquare) != 0;
}
void AcDbMlineStyle::setStartRoundCap(bool v) {
    setFlag(kStartRound, v);
}
bool AcDbMlineStyle::startRoundCap() const {
    return (m_flags & kStartRound) != 0;
}
void AcDbMlineStyle::setStartInnerArcs(bool v) {
    setFlag(kStartInnerArcs, v);
}
bool AcDbMlineStyle::startInnerArcs() const {
    return (m_flags & kStartInnerArcs) != 0;
}
void AcDbMlineStyle::setEndSquareCap(bool v) {
    setFlag(kEndSquare, v);
}
bool AcDbMlineStyle::endSquareCap() const {
    return (m_flags & kEndSquare) != 0;
}
void AcDbMlineStyle::setEndRoundCap(bool v) {
    setFlag(kEndRound, v);
}
bool AcDbMlineStyle::endRoundCap() const {
    return (m_flags & kEndRound) != 0;
}
void AcDbMlineStyle::setEndInnerArcs(bool v) {
    setFlag(kEndInnerArcs, v);
}
bool AcDbMlineStyle::endInnerArcs() const {
    return (m_flags & kEndInnerArcs) != 0;
}
void AcDbMlineStyle::setFilled(bool v) {
    setFlag(kFillOn, v);
}
bool AcDbMlineStyle::filled() const {
    return (m_flags & kFillOn) != 0;
}

void AcDbMlineStyle::setFillColor(const AcCmColor& color) {
    assertWriteEnabled();
    m_fill = color;
}
AcCmColor AcDbMlineStyle::fillColor() const {
    assertReadEnabled();
    return m_fill;
}
void AcDbMlineStyle::setStartAngle(double angle) {
    assertWriteEnabled();
    // An infinite or NaN angle is ignored without notice, and the previous angle stays.
    if (std::isfinite(angle)) m_startAngle = angle;
}
double AcDbMlineStyle::startAngle() const {
    assertReadEnabled();
    return m_startAngle;
}
void AcDbMlineStyle::setEndAngle(double angle) {
    assertWriteEnabled();
    if (std::isfinite(angle)) m_endAngle = angle;
}
double AcDbMlineStyle::endAngle() const {
    assertReadEnabled();
    return m_endAngle;
}

// Elements stay sorted from the largest offset down, as the host keeps them.
Acad::ErrorStatus AcDbMlineStyle::addElement(int& elementIndex, double offset, const AcCmColor& color,
                                             AcDbObjectId linetypeId, bool) {
    if (!std::isfinite(offset) || m_elements.size() >= 16) return Acad::eInvalidInput;
    assertWriteEnabled();
    // Finds the first element with a smaller offset and inserts before it. With 0.5 and -0.5
    // present, 0 lands at index 1; a second 0.5 also lands at 1, after its equal. The caller
    // learns the position through elementIndex.
    auto at = std::find_if(m_elements.begin(), m_elements.end(),
                           [&](const Element& e) { return e.offset < offset; });
    elementIndex = static_cast<int>(at - m_elements.begin());
    m_elements.insert(at, Element{offset, color, linetypeId});
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMlineStyle::removeElementAt(int elem) {
    if (elem < 0 || elem >= numElements()) return Acad::eInvalidIndex;
    assertWriteEnabled();
    m_elements.erase(m_elements.begin() + elem);
    return Acad::eOk;
}

int AcDbMlineStyle::numElements() const {
    assertReadEnabled();
    return static_cast<int>(m_elements.size());
}

// An element whose offset changes may have to move to keep the list sorted, so it is taken out and
// added anew. With offsets 0.5, 0 and -0.5, setting element 0 to -1 puts it at index 2, and an
// index the caller kept may now mean another element.
void AcDbMlineStyle::setElement(int elem, double offset, const AcCmColor& color, AcDbObjectId linetypeId) {
    if (elem < 0 || elem >= numElements() || !std::isfinite(offset)) return;
    assertWriteEnabled();
    // Removing first also frees a place, so a style with the full 16 elements does not get refused
    // by addElement.
    m_elements.erase(m_elements.begin() + elem);
    int index = 0;
    addElement(index, offset, color, linetypeId);
}

void AcDbMlineStyle::getElementAt(int elem, double& offset, AcCmColor& color,
                                  AcDbObjectId& linetypeId) const {
    assertReadEnabled();
    // A bad index leaves the three output arguments as the caller set them.
    if (elem < 0 || elem >= numElements()) return;
    const Element& e = m_elements[static_cast<size_t>(elem)];
    offset = e.offset;
    color = e.color;
    linetypeId = e.linetype;
}

Acad::ErrorStatus AcDbMlineStyle::dwgOutFields(AcDbDwgFiler* f) const {
    if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(f); es != Acad::eOk) return es;
    f->writeUInt8(kMlineStyleVersion);
    f->writeString(m_name);
    f->writeString(m_description);
    f->writeInt32(m_flags);
    cvdb::writeColor(f, m_fill);
    f->writeDouble(m_startAngle);
    f->writeDouble(m_endAngle);
    // One byte is enough for the count: addElement stops at 16, and dwgInFields reads the count
    // from a byte as well.
    f->writeUInt8(static_cast<Adesk::UInt8>(m_elements.size()));
    for (const Element& e : m_elements) {
        f->writeDouble(e.offset);
        cvdb::writeColor(f, e.color);
        f->writeHardPointerId(e.linetype);
    }
    return f->filerStatus();
}

Acad::ErrorStatus AcDbMlineStyle::dwgInFields(AcDbDwgFiler* f) {
    if (Acad::ErrorStatus es = AcDbObject::dwgInFields(f); es != Acad::eOk) return es;
    Adesk::UInt8 version = 0;
    f->readUInt8(&version);
    if (f->filerStatus() != Acad::eOk) return f->filerStatus();
    // The layout depends on the version, so an unknown one is refused before any further field is
    // read.
    if (version != kMlineStyleVersion) return Acad::eInvalidDwgVersion;
    std::wstring name, description;
    Adesk::Int32 flags = 0;
    double start = AcGe::kHalfPi, end = AcGe::kHalfPi;
    Adesk::UInt8 count = 0;
    f->readString(name);
    f->readString(description);
    f->readInt32(&flags);
    const AcCmColor fill = cvdb::readColor(f);
    f->readDouble(&start);
    f->readDouble(&end);
    f->readUInt8(&count);
    std::vector<Element> elements;
    // Elements are taken in filed order without sorting again. The order that addElement relies on
    // therefore comes from dwgOutFields having written them sorted.
    for (int i = 0; i < count && f->filerStatus() == Acad::eOk; ++i) {
        Element e;
        f->readDouble(&e.offset);
        e.color = cvdb::readColor(f);
        AcDbHardPointerId lt;
        f->readHardPointerId(&lt);
        e.linetype = lt;
        elements.push_back(e);
    }
    if (f->filerStatus() != Acad::eOk) return f->filerStatus();
    // Reached only after every read succeeded; until here the style's own fields still have their
    // old values.
    m_name = name;
    m_description = description;
    m_flags = flags;
    m_fill = fill;
    m_startAngle = start;
    m_endAngle = end;
    m_elements = std::move(elements);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMlineStyle::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    f->writeString(AcDb::kDxfSubclass, L"AcDbMlineStyle");
    f->writeString(2, m_name);
    f->writeInt16(70, static_cast<Adesk::Int16>(m_flags));
    f->writeString(3, m_description);
    f->writeInt16(62, static_cast<Adesk::Int16>(m_fill.colorIndex()));
    f->writeAngle(51, m_startAngle);
    f->writeAngle(52, m_endAngle);
    f->writeInt16(71, static_cast<Adesk::Int16>(m_elements.size()));
    for (const Element& e : m_elements) {
        f->writeDouble(49, e.offset);
        f->writeInt16(62, static_cast<Adesk::Int16>(e.color.colorIndex()));
        // BYLAYER stands in for a linetype that is null, erased or not a symbol table record, so
        // group 6 has a name in each element.
        std::wstring linetype = L"BYLAYER";
        // The validity test has to come first, because the stub is followed directly without
        // opening the record.
        if (auto* rec = e.linetype.isValid() && !e.linetype.isErased()
                            ? AcDbSymbolTableRecord::cast(e.linetype.stub()->obj)
                            : nullptr)
            linetype = rec->name();
        f->writeString(6, linetype);
    }
    return f->filerStatus();
}

namespace {

// The style file: "*NAME[,description]" and then group codes and values on
// lines of their own, as in DXF: 70 flags, 3 description, 62 fill colour,
// 51 and 52 the end angles (degrees), 71 the element count, and per element
// 49 offset, 62 colour, 6 linetype.
struct StyleEntry {
    std::wstring name, description;
    // Kept in file order, since the meaning of a 62 depends on whether a 49 came before it.
    std::vector<std::pair<int, std::wstring>> pairs;
};

// Works in two passes: the text is first cut into lines, then the lines are grouped under their
// "*" headers. Lines before the first header are dropped.
std::vector<StyleEntry> readStyleFile(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t pos = 0;
    // The test includes pos == size, where substr still gives an empty string; text ending in a
    // line feed thus yields one last empty line.
    while (pos <= text.size()) {
        size_t eol = text.find(L'\n', pos);
        std::wstring line = text.substr(pos, eol == std::wstring::npos ? std::wstring::npos : eol - pos);
        // Trailing blanks and the carriage return of CR LF line ends go here, so names and codes
        // compare cleanly later.
        while (!line.empty() && (line.back() == L'\r' || line.back() == L' ' || line.back() == L'\t'))
            line.pop_back();
        lines.push_back(line);
        if (eol == std::wstring::npos) break;
        pos = eol + 1;
    }
    std::vector<StyleEntry> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::wstring& l = lines[i];
        if (!l.empty() && l[0] == L'*') {
            const size_t comma = l.find(L',');
            // For "*DBL,Two lines" the comma is at 4, so the name is the 3 characters from
            // position 1, "DBL". Later commas stay in the description.
            out.push_back({l.substr(1, comma == std::wstring::npos ? std::wstring::npos : comma - 1),
                           comma == std::wstring::npos ? L"" : l.substr(comma + 1),
                           {}});
            continue;
        }
        if (out.empty() || i + 1 >= lines.size()) continue;
        wchar_t* end = nullptr;
        const long code = std::wcstol(l.c_str(), &end, 10);
        // A line that does not begin with a usable code, such as a blank or a remark, is passed
        // over alone, and the next line is tried as a code.
        if (end == l.c_str() || code < 0 || code > 1071) continue;
        size_t v = lines[i + 1].find_first_not_of(L" \t");
        out.back().pairs.emplace_back(static_cast<int>(code),
                                      v == std::wstring::npos ? L"" : lines[i + 1].substr(v));
        // The value line is consumed with its code. Otherwise "70" followed by "3" would also read
        // the 3 as a description code.
        ++i;
    }
    return out;
}

// Falls back to BYLAYER for an empty or unknown name and for a table that cannot be opened, so a
// missing linetype does not stop a style from loading.
AcDbObjectId linetypeNamed(AcDbDatabase* db, const std::wstring& name) {
    if (name.empty() || dbFold(name) == L"BYLAYER") return db->byLayerLinetype();
    if (dbFold(name) == L"BYBLOCK") return db->byBlockLinetype();
    AcDbLinetypeTable* table = nullptr;
    AcDbObjectId id;
    if (db->getLinetypeTable(table, AcDb::kForRead) == Acad::eOk) {
        table->getAt(name.c_str(), id);
        table->close();
    }
    return id.isNull() ? db->byLayerLinetype() : id;
}

// Takes indexes 0 to 256 as they are and turns others into BYLAYER, so "300" gives BYLAYER. Text
// without a number parses as 0 and gives index 0.
AcCmColor colorOf(const std::wstring& text) {
    AcCmColor c;
    const long index = std::wcstol(text.c_str(), nullptr, 10);
    if (index >= 0 && index <= 256)
        c.setColorIndex(static_cast<Adesk::UInt16>(index));
    else
        c.setByLayer();
    return c;
}

} // namespace

Acad::ErrorStatus acdbLoadMlineStyleFile(const ACHAR* sname, const ACHAR* fname) {
    if (!sname || !*sname || !fname || !*fname) return Acad::eInvalidInput;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db) return Acad::eNoDatabase;
    std::wstring found;
    if (acdbHostApplicationServices()->findFile(found, fname, db) != Acad::eOk) return Acad::eFileNotFound;
    std::string raw;
    if (win::ReadFileBytes(win::MapPath(found), raw)) return Acad::eFileAccessErr;
    const std::vector<StyleEntry> entries = readStyleFile(win::Cp1252ToWide(raw));
    // Names are compared in folded form and the first matching entry wins when a file repeats one.
    auto entry = std::find_if(entries.begin(), entries.end(),
                              [&](const StyleEntry& e) { return dbFold(e.name) == dbFold(sname); });
    if (entry == entries.end()) return Acad::eKeyNotFound;

    // Not in a database yet, so its setters work without the style being opened, and each failure
    // path below has to delete it.
    auto* style = new AcDbMlineStyle;
    style->setName(entry->name.c_str());
    style->setDescription(entry->description.c_str());
    bool inElement = false;
    double offset = 0.0;
    AcCmColor color;
    color.setByLayer();
    // Ends the element being collected and resets the colour, so the next one does not inherit it.
    // Offset needs no reset, because a new element starts with its own 49.
    auto flush = [&](const std::wstring& linetype) {
        int index = 0;
        style->addElement(index, offset, color, linetypeNamed(db, linetype));
        inElement = false;
        color.setByLayer();
    };
    for (const auto& [code, value] : entry->pairs) {
        switch (code) {
        case 70: {
            const long flags = std::wcstol(value.c_str(), nullptr, 10);
            // The file's bits are mapped one by one through the setters rather than stored as a
            // number. A value of 272 = 256 + 16 switches both square caps on and the other flags
            // off.
            style->setFilled(flags & 1);
            style->setShowMiters(flags & 2);
            style->setStartSquareCap(flags & 16);
            style->setStartInnerArcs(flags & 32);
            style->setStartRoundCap(flags & 64);
            style->setEndSquareCap(flags & 256);
            style->setEndInnerArcs(flags & 512);
            style->setEndRoundCap(flags & 1024);
            break;
        }
        case 3:
            style->setDescription(value.c_str());
            break;
        case 51:
            // Degrees become radians: 90 * (pi/2) / 90 = pi/2, and 45 gives pi/4.
            style->setStartAngle(std::wcstod(value.c_str(), nullptr) * AcGe::kHalfPi / 90.0);
            break;
        case 52:
            style->setEndAngle(std::wcstod(value.c_str(), nullptr) * AcGe::kHalfPi / 90.0);
            break;
        case 49:
            // A 6 normally closes an element. When a new 49 comes first, the open element had no
            // linetype and is stored with BYLAYER.
            if (inElement) flush(L"");
            offset = std::wcstod(value.c_str(), nullptr);
            inElement = std::isfinite(offset);
            break;
        case 62:
            // The same code has two meanings: before the first element it is the fill colour,
            // inside one it is that element's colour.
            if (inElement)
                color = colorOf(value);
            else
                style->setFillColor(colorOf(value));
            break;
        case 6:
            if (inElement) flush(value);
            break;
        // Group 71 ends up here as well: the number of elements follows from the 49 items, not
        // from the stated count.
        default:
            break;
        }
    }
    // The last element has no following 49 to close it, so one still open is stored here.
    if (inElement) flush(L"");

    AcDbDictionary* styles = nullptr;
    Acad::ErrorStatus es = db->getMLStyleDictionary(styles, AcDb::kForWrite);
    if (es != Acad::eOk) {
        delete style;
        return es;
    }
    // An existing style of this name is kept and the load refused, rather than replacing a style
    // that multilines may be using.
    if (styles->has(entry->name.c_str())) {
        styles->close();
        delete style;
        return Acad::eDuplicateRecordName;
    }
    AcDbObjectId id;
    es = styles->setAt(entry->name.c_str(), style, id);
    styles->close();
    if (es != Acad::eOk) {
        delete style;
        return es;
    }
    // After setAt the style is resident and no longer the loader's to delete; it just has to be
    // closed.
    style->close();
    return Acad::eOk;
}
