#include "tvx2dwgconfig/ConversionSettings.h"

#include <algorithm>

#include "tvx2dwgconfig/ProfileArchive.h"

namespace {

// Stores a list, or reads it: the count, then each element. A load that fails
// keeps every element read whole before the failure, also when the count
// promises more than the file holds; an element cut short is dropped, so that
// no element with absent texts reaches the registry (a value without a name,
// a font set without its key name). Elements are read one by one, each
// taking at least its counts from the file, so no count makes the list
// larger than the file allows.
template <typename T, typename Fn> void SerializeList(CProfileArchive& ar, std::vector<T>& list, Fn element) {
    if (ar.IsLoading() && ar.Failed()) return;
    std::int32_t count = static_cast<std::int32_t>(list.size());
    ar.Int32(count);
    if (ar.IsStoring()) {
        for (T& item : list)
            element(item);
        return;
    }
    list.clear();
    if (ar.Failed()) return;
    if (count < 0) {
        ar.Fail();
        return;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        T item{};
        element(item);
        if (ar.Failed()) return;
        list.push_back(std::move(item));
    }
}

void SerializePairs(CProfileArchive& ar, std::vector<SettingPair>& list) {
    SerializeList(ar, list, [&](SettingPair& pair) {
        ar.String(pair.value);
        ar.String(pair.name);
    });
}

} // namespace

CConversionSettings::CConversionSettings() {
    Arrows.fill(".");
}

void CConversionSettings::Clear() {
    Layer2Layer.clear();
    Pen2Layer.clear();
    Linestyle.clear();
    Pen.clear();
    LineWeight.clear();
    Fill.clear();
    m_fontSets.clear();
    Absatz = 0;
    Absatzfaktor = 0.0f;
    Einzeilenfaktor = 0.0f;
    Zeilenabstandsfaktor = 0.0f;
    Stil.clear();
    Template.clear();
}

bool CConversionSettings::IsValidFontSetName(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '\\' || byte < 0x20 || byte == 0x7F;
    });
}

FontSet* CConversionSettings::FindFontSet(std::string_view name) {
    for (FontSet& set : m_fontSets)
        if (set.m_name == name) return &set;
    return nullptr;
}

const FontSet* CConversionSettings::FindFontSet(std::string_view name) const {
    for (const FontSet& set : m_fontSets)
        if (set.m_name == name) return &set;
    return nullptr;
}

FontSet* CConversionSettings::AddFontSet(std::string_view name) {
    if (!IsValidFontSetName(name)) return nullptr;
    FontSet& set = m_fontSets.emplace_back();
    set.m_name = std::string(name);
    return &set;
}

bool CConversionSettings::RenameFontSet(std::size_t index, std::string_view name) {
    if (index >= m_fontSets.size() || !IsValidFontSetName(name)) return false;
    m_fontSets[index].m_name = std::string(name);
    return true;
}

void CConversionSettings::RemoveFontSet(std::size_t index) {
    if (index < m_fontSets.size()) m_fontSets.erase(m_fontSets.begin() + static_cast<std::ptrdiff_t>(index));
}

bool CConversionSettings::Serialize(CProfileArchive& ar) {
    // Colours.
    SerializePairs(ar, Pen);
    SerializePairs(ar, LineWeight);
    SerializePairs(ar, Fill);
    // Linestyles: file first, number last.
    SerializeList(ar, Linestyle, [&](LinestyleEntry& entry) {
        ar.String(entry.file);
        ar.String(entry.linetype);
        ar.String(entry.number);
    });
    // Layers.
    ar.Int32(Info);
    SerializePairs(ar, Layer2Layer);
    SerializePairs(ar, Pen2Layer);
    // Dimension.
    ar.Int32(ACADKoord);
    ar.Int32(TolDezimal);
    ar.String(Stil);
    for (std::string& arrow : Arrows)
        ar.String(arrow);
    // Group.
    ar.Int32(DopSchraffur);
    ar.Int32(Interaktiv);
    ar.Float32(Winkel);
    ar.Float32(Abstand);
    ar.Int32(Schraffur);
    ar.Int32(Color);
    ar.Int32(TVXGruppen);
    ar.String(Typ);
    // Text: the font sets with their name in third place.
    ar.Float32(Absatzfaktor);
    ar.Float32(Einzeilenfaktor);
    ar.Float32(Zeilenabstandsfaktor);
    ar.Int32(Absatz);
    SerializeList(ar, m_fontSets, [&](FontSet& set) {
        ar.String(set.style);
        ar.String(set.fontFile);
        ar.String(set.m_name);
        // A name that is not one key name would create other keys when written.
        if (ar.IsLoading() && !ar.Failed() && !IsValidFontSetName(set.m_name)) ar.Fail();
        SerializeList(ar, set.entries, [&](CharReplacement& entry) {
            ar.String(entry.replacement);
            ar.String(entry.character);
        });
    });
    return !ar.Failed();
}
