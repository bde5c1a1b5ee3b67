// The local line definitions of the seven line classes (layer, linetype and
// colour of each), kept in KMD2ACAD.LTY in the joint folder, the stored
// current layer, and the dialog linetypes with its layer and linetype picks.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr int kLineClassSlots = 11;
inline constexpr std::size_t kLineClassRecordSize = 336;
inline constexpr std::size_t kLineClassTextChars = 100;

// One slot, as held and as stored (texts in code page 1252).
struct LineClassDef {
    bool used = false;
    std::string name;
    std::string layer;
    std::string linetype;
    int colour = 7;
    int currentLayer = 0;
    int linetypeByLayer = 0;
    int colourByLayer = 0;
};

// Each argument may be null (omitted); 0 for a slot above 10.
int LineClassSet(int slot, const wchar_t* name, const wchar_t* layer, const wchar_t* linetype,
                 const int* colour, const int* currentLayer, const int* linetypeByLayer,
                 const int* colourByLayer);
int LineClassesRead();
int LineClassesWrite();
int LineClassGet(int slot, std::wstring& layer, std::wstring& linetype, int& colour);
int LineClassGetLocal(int slot, std::wstring& layer, std::wstring& linetype, int& colour);
// The classes in use, slot 0 first.
std::vector<LineClassDef> LineClassesInUse();
int SetCurrentLayer(const wchar_t* name);
int LineDefinitionsDialog();
// 1 after OK (the name copied when the table has the chosen record), 0 after
// cancel, -1 when the dialog cannot start or ends otherwise.
int PickLayer(std::wstring& name);
int PickLinetype(std::wstring& name);
// The host's word for BYLAYER ("VONLAYER" when it cannot be asked).
std::wstring ByLayerWord();
// The path of KMD2ACAD.LTY.
std::wstring LineClassesPath();

// The records of a file's bytes (whole records only, at most 11).
std::vector<LineClassDef> LineClassesParse(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> LineClassesBytes(const std::vector<LineClassDef>& classes);

void LineDefsResetForTests();
