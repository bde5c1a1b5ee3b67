// TvxConvSettings: the rules by which a Tarvix drawing becomes host entities,
// read whole from the per-machine TVX2DWG tree before each foreign drawing is
// opened or inserted. One instance per process; the conversion only asks it
// questions through the accessors.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

class TvxConvSettings {
public:
    // The process-wide object, made on first use. Its construction writes the
    // missing defaults of the tree.
    static TvxConvSettings& Instance();
    static bool Exists();
    // Deletes the process-wide object (the engine's unload).
    static void DeleteInstance();
    static void ResetForTests() { DeleteInstance(); }

    TvxConvSettings();
    ~TvxConvSettings() = default;
    TvxConvSettings(const TvxConvSettings&) = delete;
    TvxConvSettings& operator=(const TvxConvSettings&) = delete;

    // 1 when every key was read, else 0; the caller goes on either way.
    int Load();
    // Frees the tables, font sets and arrows; zeroes the text values.
    void Clear();
    int IsLoaded() const { return m_loaded; }

    // Borrowed; null before the first load.
    const wchar_t* GetTemplate() const;
    void SetTemplate(const wchar_t* name);

    int GetPenColor(int pen) const;
    int GetFillColor(int number) const;
    int GetPenLineWeight(int pen) const;
    const wchar_t* GetLayerName(int layer) const;
    const wchar_t* GetPenLayer(int pen) const;
    const wchar_t* GetLinestyleName(int number) const;
    const wchar_t* GetLinestyleFile(int number) const;
    const wchar_t* GetTextStyle(const wchar_t* fontSet) const;
    const wchar_t* GetFontFile(const wchar_t* fontSet) const;
    const wchar_t* GetArrow(unsigned code) const;

    int GetLayerInfo() const;
    int GetTextMode() const;
    int GetGroupMode() const;
    int GetHatchMode() const;
    int GetHatchInteractive() const;
    int GetHatchColor() const;
    int GetHatchDouble() const;
    int GetDimOrdinate() const;
    int GetTolDecimals() const;
    double GetParagraphFactor() const;
    double GetSingleLineFactor() const;
    double GetLineSpacingFactor() const;
    double GetHatchSpacing() const;
    double GetHatchAngle() const;
    const wchar_t* GetHatchPattern() const;

    // The text with each character replaced by the character map of the font
    // set (or, when there is no set of that name, the last set of the
    // fallback name). Either name may be null.
    std::wstring MapText(const wchar_t* source, const wchar_t* fontSet, const wchar_t* fallbackSet) const;

private:
    struct Pair {
        std::wstring name;
        std::wstring data;
    };
    struct LinestyleEntry {
        std::wstring name;                // value name
        std::wstring styleName;           // after the "@"
        std::optional<std::wstring> file; // before the "@"; none without "@"
    };
    struct CharMapEntry {
        std::wstring name;
        std::wstring data;
    };
    struct FontSet {
        std::wstring name;
        std::optional<std::wstring> textStyle;
        std::optional<std::wstring> fontFile;
        int valueCount = 0;
        std::vector<CharMapEntry> charMap;
    };

    int ReadColors();
    int ReadDimension();
    int ReadArrows();
    int ReadGroup();
    int ReadLayers();
    int ReadLinestyles();
    int ReadText();
    static int ReadTable(const wchar_t* key, std::vector<Pair>& table);
    static const Pair* Find(const std::vector<Pair>& table, int number);
    const FontSet* FindFontSet(const wchar_t* name) const;

    int m_loaded = 1;
    std::optional<std::wstring> m_template;

    std::vector<Pair> m_layer2Layer;
    int m_layerInfo = 1;
    std::vector<Pair> m_pen2Layer;
    std::vector<LinestyleEntry> m_linestyles;

    int m_groupMode = 0;
    int m_hatchMode = 0;
    int m_hatchInteractive = 1;
    int m_hatchColor = 1;
    std::optional<std::wstring> m_hatchPattern;
    float m_hatchSpacing = 10.0f;
    float m_hatchAngle = 0.0f;
    int m_hatchDouble = 0;

    std::vector<Pair> m_penColors;
    std::vector<Pair> m_fillColors;
    std::vector<Pair> m_lineWeights;

    int m_fontSetCount = 0;
    int m_textMode = 1;
    float m_paragraphFactor = 0.9f;
    float m_singleLineFactor = 0.88f;
    float m_lineSpacingFactor = 1.0f;
    std::vector<FontSet> m_fontSets;

    int m_dimOrdinate = 0;
    int m_tolDecimals = 0;
    std::array<std::optional<std::wstring>, 16> m_arrows;
};
