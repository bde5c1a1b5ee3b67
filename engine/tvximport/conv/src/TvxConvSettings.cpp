/*
 * Keeps one shared copy of the converter's settings, read from a tree of registry keys, and
 * answers look-ups from memory. Building the object writes the defaults through CTVX2DWGSettings;
 * Load then opens the root key, clears the tables and runs one reader per branch. While m_loaded
 * is 0 the getters give built-in answers, apart from GetTemplate, which ignores that flag. Strings
 * are handed out as pointers into the stored data, so a caller must copy what it wants to keep
 * past the next Load or DeleteInstance.
 */
#include "engine/tvxconv/TvxConvSettings.h"

#include <algorithm>
#include <memory>

#include "CTVX2DWGSettings.h"
#include "common/ConvTreeKey.h"
#include "common/ConversionTree.h"

namespace {

using convtree::ConvTreeKey;

// A local static is built on first use, so it does not depend on the order in which globals of
// other files are initialised. Exists can test the pointer without creating the settings object.
std::unique_ptr<TvxConvSettings>& TheInstance() {
    static std::unique_ptr<TvxConvSettings> instance;
    return instance;
}

bool IsText(const ConvTreeKey::Value& v) {
    return v.type == REG_SZ;
}

int FirstByte(const ConvTreeKey::Value& v) {
    return convtree::FirstByte(v.data);
}

// Reading stops on an enumeration error; a value that grew while it was
// fetched is retried by ConvTreeKey, so only real errors arrive here.
bool ReadOk(LONG rc) {
    return rc == ERROR_SUCCESS || rc == ERROR_INSUFFICIENT_BUFFER;
}

// Null means that no value was stored, while a stored empty string gives a pointer to an empty
// string. The pointer belongs to the optional's own string, so the argument must outlive the use
// of the result.
const wchar_t* Borrow(const std::optional<std::wstring>& text) {
    return text ? text->c_str() : nullptr;
}

} // namespace

// Creates the object on the first call, and again on the first call after DeleteInstance. Creation
// does not read the settings; the caller has to run Load for that.
TvxConvSettings& TvxConvSettings::Instance() {
    std::unique_ptr<TvxConvSettings>& instance = TheInstance();
    if (!instance) instance = std::make_unique<TvxConvSettings>();
    return *instance;
}

bool TvxConvSettings::Exists() {
    return TheInstance() != nullptr;
}

// References from Instance and strings from the getters dangle after this call.
void TvxConvSettings::DeleteInstance() {
    TheInstance().reset();
}

// Writing the defaults here puts them ahead of any Load on this object. The temporary wstring
// lives until the call ends, so WriteDefaults gets a valid pointer for its duration.
TvxConvSettings::TvxConvSettings() {
    CTVX2DWGSettings defaults;
    defaults.WriteDefaults(std::wstring(convtree::kRootW).c_str());
}

// Returns 1 only if the root key opened and all seven readers returned 1. A reader that fails does
// not set m_loaded back, so after a result of 0 the getters may be answering from partly filled
// tables.
int TvxConvSettings::Load() {
    // Set before the root key is tried, so GetTemplate has a name even when that key is missing.
    // It also replaces a name given earlier through SetTemplate.
    m_template = std::wstring(convtree::kEngineTemplate.begin(), convtree::kEngineTemplate.end());
    {
        const ConvTreeKey root(L"");
        if (!root.IsOpen()) {
            // This return comes before Clear, so tables from an earlier Load stay in memory; the
            // getters hide them by testing m_loaded first.
            m_loaded = 0;
            return 0;
        }
        m_loaded = 1;
        // A template of 256 characters or more does not fit the reader's
        // buffer and is not taken.
        if (std::optional<std::wstring> name = root.QueryText(L"Template", 255))
            m_template = std::move(*name);
    }
    Clear();
    int ok = 1;
    // The &= form, unlike &&, still runs the later readers after one has returned 0.
    ok &= ReadColors();
    ok &= ReadDimension();
    ok &= ReadArrows();
    ok &= ReadGroup();
    ok &= ReadLayers();
    ok &= ReadLinestyles();
    ok &= ReadText();
    return ok;
}

// The readers append to the tables. Without this step a second Load would add its rows behind the
// old ones, and look-ups, which stop at the first match, would go on returning the old data.
void TvxConvSettings::Clear() {
    m_layer2Layer.clear();
    m_pen2Layer.clear();
    m_linestyles.clear();
    m_penColors.clear();
    m_fillColors.clear();
    m_lineWeights.clear();
    m_fontSets.clear();
    for (auto& arrow : m_arrows)
        arrow.reset();
    m_fontSetCount = 0;
    m_textMode = 0;
    m_paragraphFactor = 0.0f;
    m_singleLineFactor = 0.0f;
    m_lineSpacingFactor = 0.0f;
}

// Appends the text values of one key as name and data pairs, in the order they are enumerated, and
// skips other types. Returns 0 if the key does not open or the enumeration fails; rows appended
// before such a failure stay in the table.
int TvxConvSettings::ReadTable(const wchar_t* keyName, std::vector<Pair>& table) {
    const ConvTreeKey key(keyName);
    if (!key.IsOpen()) return 0;
    const LONG rc = key.ForEachValue([&](const ConvTreeKey::Value& v) {
        if (IsText(v)) table.push_back({std::wstring(v.name), v.Text()});
        return true;
    });
    return ReadOk(rc) ? 1 : 0;
}

// The three tables are read in a chain, so a failure in Pen leaves Fill and LineWeight empty.
// Their look-ups then find no row and use their fallbacks.
int TvxConvSettings::ReadColors() {
    if (!ReadTable(L"Color\\Pen", m_penColors)) return 0;
    if (!ReadTable(L"Color\\Fill", m_fillColors)) return 0;
    return ReadTable(L"Color\\LineWeight", m_lineWeights);
}

int TvxConvSettings::ReadDimension() {
    const ConvTreeKey key(L"Dimension");
    if (!key.IsOpen()) return 0;
    const LONG rc = key.ForEachValue([&](const ConvTreeKey::Value& v) {
        // ACADKoord is reduced to 0 or 1, so a first byte of 5 is stored as 1. TolDezimal keeps
        // its byte as it is.
        if (v.name == L"ACADKoord")
            m_dimOrdinate = FirstByte(v) != 0 ? 1 : 0;
        else if (v.name == L"TolDezimal")
            m_tolDecimals = FirstByte(v);
        return true;
    });
    return ReadOk(rc) ? 1 : 0;
}

// Uses the value name as an index: text under the name "3" lands in m_arrows[3]. Names that do not
// parse, and codes past the end of the array, are skipped without affecting the result.
int TvxConvSettings::ReadArrows() {
    const ConvTreeKey key(L"Dimension\\Arrows");
    if (!key.IsOpen()) return 0;
    key.ForEachValue([&](const ConvTreeKey::Value& v) {
        unsigned code = 0;
        if (IsText(v) && convtree::ParseDecimalName(v.name, code) && code < m_arrows.size())
            m_arrows[code] = v.Text();
        return true;
    });
    return 1;
}

// Numbers come from the first byte of the data, while Typ, Abstand and Winkel must be text. If one
// of those three has another type, no branch matches and it is ignored.
int TvxConvSettings::ReadGroup() {
    const ConvTreeKey key(L"Group");
    if (!key.IsOpen()) return 0;
    const LONG rc = key.ForEachValue([&](const ConvTreeKey::Value& v) {
        if (v.name == L"TVXGruppen")
            m_groupMode = FirstByte(v);
        else if (v.name == L"Schraffur")
            m_hatchMode = FirstByte(v);
        else if (v.name == L"Interaktiv")
            m_hatchInteractive = FirstByte(v) != 0 ? 1 : 0;
        else if (v.name == L"Color")
            m_hatchColor = FirstByte(v);
        else if (v.name == L"DopSchraffur")
            m_hatchDouble = FirstByte(v) != 0 ? 1 : 0;
        else if (IsText(v) && v.name == L"Typ")
            m_hatchPattern = v.Text();
        else if (IsText(v) && v.name == L"Abstand")
            m_hatchSpacing = convtree::LeadingReal(v.Text());
        else if (IsText(v) && v.name == L"Winkel")
            m_hatchAngle = convtree::LeadingReal(v.Text());
        return true;
    });
    return ReadOk(rc) ? 1 : 0;
}

// The Layer key must hold at least one value: with none, fetched stays false and the method
// returns 0 before reading either table. Info is noticed only if it is the value enumerated first,
// because the callback returns false to stop there.
int TvxConvSettings::ReadLayers() {
    {
        const ConvTreeKey key(L"Layer");
        if (!key.IsOpen()) return 0;
        // Only the first value is looked at.
        bool fetched = false;
        const LONG rc = key.ForEachValue([&](const ConvTreeKey::Value& v) {
            fetched = true;
            if (v.name == L"Info") m_layerInfo = FirstByte(v) != 0 ? 1 : 0;
            return false;
        });
        if (!fetched || !ReadOk(rc)) return 0;
    }
    if (!ReadTable(L"Layer\\Layer2Layer", m_layer2Layer)) return 0;
    return ReadTable(L"Layer\\Pen2Layer", m_pen2Layer);
}

// Splits each value at its first "@" into file and linetype name. For "acad.lin@DASHED" the sign
// is at index 8, so characters 0 to 7 become the file and the text from index 9 the name. Rows
// gathered before a read error are still converted, though the result is 0.
int TvxConvSettings::ReadLinestyles() {
    std::vector<Pair> table;
    const int ok = ReadTable(L"Linestyle", table);
    for (Pair& p : table) {
        LinestyleEntry e;
        e.name = std::move(p.name);
        const std::size_t at = p.data.find(L'@');
        if (at == std::wstring::npos) {
            // Without "@" the value is a linetype name without a file.
            e.styleName = std::move(p.data);
        } else {
            e.file = p.data.substr(0, at);
            e.styleName = p.data.substr(at + 1);
        }
        m_linestyles.push_back(std::move(e));
    }
    return ok;
}

// Works in two passes: the subkey names are collected as font sets first, then each set's own key
// is opened and read. A set whose key does not open ends the method with 0, and the sets after it
// keep their name but have no contents.
int TvxConvSettings::ReadText() {
    const ConvTreeKey key(L"Text");
    if (!key.IsOpen()) return 0;
    key.ForEachValue([&](const ConvTreeKey::Value& v) {
        if (v.name == L"Absatz")
            m_textMode = std::min(FirstByte(v), 2);
        else if (IsText(v) && v.name == L"Absatzfaktor")
            m_paragraphFactor = convtree::LeadingReal(v.Text());
        else if (IsText(v) && v.name == L"Einzeilenfaktor")
            m_singleLineFactor = convtree::LeadingReal(v.Text());
        else if (IsText(v) && v.name == L"Zeilenabstandsfaktor")
            m_lineSpacingFactor = convtree::LeadingReal(v.Text());
        return true;
    });
    const LONG rc = key.ForEachSubkey([&](std::wstring_view name) {
        FontSet set;
        set.name = std::wstring(name);
        m_fontSets.push_back(std::move(set));
        ++m_fontSetCount;
        return true;
    });
    if (rc != ERROR_SUCCESS) return 0;
    for (FontSet& set : m_fontSets) {
        const ConvTreeKey setKey(L"Text\\" + set.name);
        if (!setKey.IsOpen()) return 0;
        setKey.ForEachValue([&](const ConvTreeKey::Value& v) {
            // Counts values of any type, so valueCount can be larger than the number of texts
            // stored for the set.
            ++set.valueCount;
            if (!IsText(v)) return true;
            if (v.name == L"AutoCADStil")
                set.textStyle = v.Text();
            else if (v.name == L"FontDat")
                set.fontFile = v.Text();
            else
                set.charMap.push_back({std::wstring(v.name), v.Text()});
            return true;
        });
    }
    return 1;
}

// Compares names as text, so a row is found only if its name is spelled exactly as DecimalNameW
// writes the number. The first match wins, and the result points into the table.
const TvxConvSettings::Pair* TvxConvSettings::Find(const std::vector<Pair>& table, int number) {
    const std::wstring name = convtree::DecimalNameW(number);
    for (const Pair& p : table)
        if (p.name == name) return &p;
    return nullptr;
}

const TvxConvSettings::FontSet* TvxConvSettings::FindFontSet(const wchar_t* name) const {
    if (!name) return nullptr;
    for (const FontSet& set : m_fontSets)
        if (set.name == name) return &set;
    return nullptr;
}

const wchar_t* TvxConvSettings::GetTemplate() const {
    return Borrow(m_template);
}

// A null name leaves the current template unchanged.
void TvxConvSettings::SetTemplate(const wchar_t* name) {
    if (name) m_template = name;
}

// Not loaded and not listed give different answers: pen 7 gives 7 while nothing is loaded, but 0
// when the loaded table has no row for it. GetFillColor follows the same rule.
int TvxConvSettings::GetPenColor(int pen) const {
    if (!m_loaded) return pen;
    const Pair* p = Find(m_penColors, pen);
    return p ? convtree::LeadingInt(p->data) : 0;
}

int TvxConvSettings::GetFillColor(int number) const {
    if (!m_loaded) return number;
    const Pair* p = Find(m_fillColors, number);
    return p ? convtree::LeadingInt(p->data) : 0;
}

// Unlike the colours, a pen without a row gets the same default as when nothing is loaded.
int TvxConvSettings::GetPenLineWeight(int pen) const {
    if (!m_loaded) return convtree::kLineWeightDefault;
    const Pair* p = Find(m_lineWeights, pen);
    return p ? convtree::LineWeightFromText(p->data) : convtree::kLineWeightDefault;
}

const wchar_t* TvxConvSettings::GetLayerName(int layer) const {
    if (!m_loaded) return nullptr;
    const Pair* p = Find(m_layer2Layer, layer);
    return p ? p->data.c_str() : nullptr;
}

const wchar_t* TvxConvSettings::GetPenLayer(int pen) const {
    if (!m_loaded) return nullptr;
    const Pair* p = Find(m_pen2Layer, pen);
    return p ? p->data.c_str() : nullptr;
}

const wchar_t* TvxConvSettings::GetLinestyleName(int number) const {
    if (!m_loaded) return nullptr;
    const std::wstring name = convtree::DecimalNameW(number);
    for (const LinestyleEntry& e : m_linestyles)
        if (e.name == name) return e.styleName.c_str();
    return nullptr;
}

// Null can mean that nothing is loaded, that the number has no row, or that its value had no "@".
// GetLinestyleName still returns a name in the last case.
const wchar_t* TvxConvSettings::GetLinestyleFile(int number) const {
    if (!m_loaded) return nullptr;
    const std::wstring name = convtree::DecimalNameW(number);
    for (const LinestyleEntry& e : m_linestyles)
        if (e.name == name) return Borrow(e.file);
    return nullptr;
}

const wchar_t* TvxConvSettings::GetTextStyle(const wchar_t* fontSet) const {
    if (!m_loaded) return nullptr;
    const FontSet* set = FindFontSet(fontSet);
    return set ? Borrow(set->textStyle) : nullptr;
}

const wchar_t* TvxConvSettings::GetFontFile(const wchar_t* fontSet) const {
    if (!m_loaded) return nullptr;
    const FontSet* set = FindFontSet(fontSet);
    return set ? Borrow(set->fontFile) : nullptr;
}

// The range test must come before the array access, since code is the caller's number.
const wchar_t* TvxConvSettings::GetArrow(unsigned code) const {
    if (!m_loaded || code >= m_arrows.size()) return nullptr;
    return Borrow(m_arrows[code]);
}

// In this and the following getters the second operand applies only while nothing is loaded. It
// does not stand in for a value missing from a loaded tree: there the text mode, for example, is
// the 0 set by Clear, not 1.
int TvxConvSettings::GetLayerInfo() const {
    return m_loaded ? m_layerInfo : 1;
}
int TvxConvSettings::GetTextMode() const {
    return m_loaded ? m_textMode : 1;
}
int TvxConvSettings::GetGroupMode() const {
    return m_loaded ? m_groupMode : 0;
}
int TvxConvSettings::GetHatchMode() const {
    return m_loaded ? m_hatchMode : 0;
}
int TvxConvSettings::GetHatchInteractive() const {
    return m_loaded ? m_hatchInteractive : 1;
}
int TvxConvSettings::GetHatchColor() const {
    return m_loaded ? m_hatchColor : 1;
}
int TvxConvSettings::GetHatchDouble() const {
    return m_loaded ? m_hatchDouble : 0;
}
int TvxConvSettings::GetDimOrdinate() const {
    return m_loaded ? m_dimOrdinate : 0;
}
int TvxConvSettings::GetTolDecimals() const {
    return m_loaded ? m_tolDecimals : 0;
}
// The float constant is widened to double, so the fallback is about 0.89999998 and does not
// compare equal to the double 0.9. The 0.88f below behaves alike.
double TvxConvSettings::GetParagraphFactor() const {
    return m_loaded ? m_paragraphFactor : 0.9f;
}
double TvxConvSettings::GetSingleLineFactor() const {
    return m_loaded ? m_singleLineFactor : 0.88f;
}
double TvxConvSettings::GetLineSpacingFactor() const {
    return m_loaded ? m_lineSpacingFactor : 1.0f;
}
double TvxConvSettings::GetHatchSpacing() const {
    return m_loaded ? m_hatchSpacing : 10.0f;
}
double TvxConvSettings::GetHatchAngle() const {
    return m_loaded ? m_hatchAngle : 0.0f;
}
// An empty pattern counts as none and gives null, which differs from the getters that use Borrow.
const wchar_t* TvxConvSettings::GetHatchPattern() const {
    if (!m_loaded || !m_hatchPattern || m_hatchPattern->empty()) return nullptr;
    return m_hatchPattern->c_str();
}

// Translates the text character by character through the map of fontSet, or of fallbackSet if the
// first is not found. With no set found, or nothing loaded, the text comes back unchanged; a null
// source gives an empty string.
std::wstring TvxConvSettings::MapText(const wchar_t* source, const wchar_t* fontSet,
                                      const wchar_t* fallbackSet) const {
    const std::wstring text = source ? source : L"";
    if (!m_loaded) return text;
    const FontSet* taken = nullptr;
    const FontSet* fallback = nullptr;
    for (const FontSet& set : m_fontSets) {
        // A match on fontSet ends the search at once, while a fallback is only remembered, so
        // fontSet wins even when the fallback set is stored before it.
        if (fontSet && set.name == fontSet) {
            taken = &set;
            break;
        }
        if (fallbackSet && set.name == fallbackSet) fallback = &set;
    }
    if (!taken) taken = fallback;
    if (!taken) return text;
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        const CharMapEntry* hit = nullptr;
        // Only the first character of an entry's name is compared, and the first matching entry is
        // taken. Its data may have any length: with "a" mapped to "xy", "bab" becomes "bxyb", and
        // empty data drops the character. Replacements are not mapped again.
        for (const CharMapEntry& e : taken->charMap)
            if (!e.name.empty() && e.name[0] == c) {
                hit = &e;
                break;
            }
        if (hit)
            out += hit->data;
        else
            out += c;
    }
    return out;
}
