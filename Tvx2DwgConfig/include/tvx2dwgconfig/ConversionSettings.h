// CConversionSettings: the configurator's working copy of the conversion
// settings tree. It is filled from the registry (CTVX2DWG::ReadAll) or from a
// profile file (Serialize), shown and changed by the property pages and
// written back.
//
// Texts are code page 1252 bytes, as the configurator stores them. An empty
// text stands for an absent one: both are shown and written as empty. Each
// field is named after the registry value or key it mirrors. Lists keep the
// order in which the registry enumerates them; counts are the list lengths.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

class CProfileArchive;

// A value of a list key: name = the decimal number, value = the data.
struct SettingPair {
    std::string name;
    std::string value;
    bool operator==(const SettingPair&) const = default;
};

// A value of "Linestyle": data = file + "@" + linetype.
struct LinestyleEntry {
    std::string number;
    std::string linetype;
    std::string file;
    bool operator==(const LinestyleEntry&) const = default;
};

// A character replacement of a font set: value name = character, data = replacement.
struct CharReplacement {
    std::string character;
    std::string replacement;
    bool operator==(const CharReplacement&) const = default;
};

// A subkey of "Text". Its name becomes a registry key name, so it is set only
// through CConversionSettings, which refuses names that are not one key name.
class FontSet {
public:
    const std::string& Name() const { return m_name; }
    int EntryCount() const { return static_cast<int>(entries.size()); }

    std::string style;    // "AutoCADStil"
    std::string fontFile; // "FontDat"
    std::vector<CharReplacement> entries;

    bool operator==(const FontSet&) const = default;

private:
    friend class CConversionSettings;
    std::string m_name;
};

class CConversionSettings {
public:
    CConversionSettings();
    virtual ~CConversionSettings() = default;
    CConversionSettings(const CConversionSettings&) = default;
    CConversionSettings& operator=(const CConversionSettings&) = default;

    // Empties the lists and font sets, zeroes FontSetCount, Absatz and the
    // three factors and drops Stil and Template. The group fields, Info,
    // ACADKoord, TolDezimal and the arrows keep their values, so a following
    // read changes them only where the tree has a value.
    void Clear();

    // The profile file: writes when the archive is storing, reads otherwise.
    // False when the archive failed (a short or damaged file, a refused name).
    virtual bool Serialize(CProfileArchive& archive);

    // A font-set name must be one registry key name: not empty, no backslash,
    // no control character and at most 255 characters.
    static bool IsValidFontSetName(std::string_view name);

    const std::vector<FontSet>& FontSets() const { return m_fontSets; }
    int FontSetCount() const { return static_cast<int>(m_fontSets.size()); }
    // The first set of exactly that name, or null.
    FontSet* FindFontSet(std::string_view name);
    const FontSet* FindFontSet(std::string_view name) const;
    FontSet& FontSetAt(std::size_t index) { return m_fontSets.at(index); }
    // Appends a set with that name; null (and nothing added) for a refused name.
    FontSet* AddFontSet(std::string_view name);
    bool RenameFontSet(std::size_t index, std::string_view name);
    void RemoveFontSet(std::size_t index);
    void ClearFontSets() { m_fontSets.clear(); }

    bool operator==(const CConversionSettings&) const = default;

    std::vector<SettingPair> Layer2Layer;
    int Info = 0;
    std::vector<SettingPair> Pen2Layer;
    std::vector<LinestyleEntry> Linestyle;
    int TVXGruppen = 0;
    int Schraffur = 0;
    int Interaktiv = 1;
    int Color = 1;
    std::string Typ;
    float Abstand = 10.0f;
    float Winkel = 0.0f;
    int DopSchraffur = 0;
    std::vector<SettingPair> Pen;
    std::vector<SettingPair> LineWeight;
    std::vector<SettingPair> Fill;
    int Absatz = 0;
    float Absatzfaktor = 0.0f;
    float Einzeilenfaktor = 0.0f;
    float Zeilenabstandsfaktor = 0.0f;
    std::string Stil;
    int ACADKoord = 0;
    int TolDezimal = 0;
    std::array<std::string, 16> Arrows;
    std::string Template;

private:
    std::vector<FontSet> m_fontSets;
};
