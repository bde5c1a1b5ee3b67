// The conversion settings tree TVX2DWG: the per-machine registry tree that the
// configurator writes, the engine's Tarvix import reads whole and cvacaddb24's
// configuration manager reads for pen colours and lineweights.
//
// This header is the contract between the three: key and value names, the
// default set, the defaults writer and the storage rules that every writer
// keeps and every reader relies on:
//  * texts are REG_SZ without a terminating NUL (the configurator writes through
//    the code-page interface, the plug-ins through the wide one); a reader
//    takes the length the registry returns and treats an arriving NUL the same;
//  * REG_DWORD values carry the setting in the lowest byte, the others are 0;
//    readers look at the first data byte only;
//  * numbers that name values are decimal without sign or leading zeros, and a
//    reader finds an entry by comparing the name with that text;
//  * numbers inside texts are read as a leading decimal number, 0 when there
//    is none; real numbers are written with at most 7 significant digits;
//  * list keys hold only REG_SZ values that matter; other types are ignored.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "win/WinTypes.h"

namespace convtree {

// Root of the tree under HKEY_LOCAL_MACHINE.
inline constexpr std::string_view kRoot = "Software\\Wexmoor Software Entwicklungs GmbH\\TVX2DWG";
inline constexpr std::wstring_view kRootW = L"Software\\Wexmoor Software Entwicklungs GmbH\\TVX2DWG";

// Keys, relative to the root.
inline constexpr std::string_view kColor = "Color";
inline constexpr std::string_view kColorPen = "Color\\Pen";
inline constexpr std::string_view kColorLineWeight = "Color\\LineWeight";
inline constexpr std::string_view kColorFill = "Color\\Fill";
inline constexpr std::string_view kDimension = "Dimension";
inline constexpr std::string_view kDimensionArrows = "Dimension\\Arrows";
inline constexpr std::string_view kGroup = "Group";
inline constexpr std::string_view kLayer = "Layer";
inline constexpr std::string_view kLayerPen2Layer = "Layer\\Pen2Layer";
inline constexpr std::string_view kLayerLayer2Layer = "Layer\\Layer2Layer";
inline constexpr std::string_view kLinestyle = "Linestyle";
inline constexpr std::string_view kText = "Text";

// Value names.
inline constexpr std::string_view kTemplate = "Template";
inline constexpr std::string_view kACADKoord = "ACADKoord";
inline constexpr std::string_view kTolDezimal = "TolDezimal";
inline constexpr std::string_view kStil = "Stil";
inline constexpr std::string_view kTVXGruppen = "TVXGruppen";
inline constexpr std::string_view kSchraffur = "Schraffur";
inline constexpr std::string_view kInteraktiv = "Interaktiv";
inline constexpr std::string_view kGroupColor = "Color";
inline constexpr std::string_view kTyp = "Typ";
inline constexpr std::string_view kAbstand = "Abstand";
inline constexpr std::string_view kWinkel = "Winkel";
inline constexpr std::string_view kDopSchraffur = "DopSchraffur";
inline constexpr std::string_view kInfo = "Info";
inline constexpr std::string_view kAbsatz = "Absatz";
inline constexpr std::string_view kAbsatzfaktor = "Absatzfaktor";
inline constexpr std::string_view kEinzeilenfaktor = "Einzeilenfaktor";
inline constexpr std::string_view kZeilenabstandsfaktor = "Zeilenabstandsfaktor";
inline constexpr std::string_view kAutoCADStil = "AutoCADStil";
inline constexpr std::string_view kFontDat = "FontDat";

// Templates of converted drawings: whichever writer runs first on a machine fixes it.
inline constexpr std::string_view kConfiguratorTemplate = "corvane2006.dwt";
inline constexpr std::string_view kEngineTemplate = "corvane2007.dwt";

// Tarvix arrow kinds 0 to 15 are the value names of "Dimension\Arrows".
inline constexpr int kArrowCount = 16;

// Lineweight words of "Color\LineWeight" and the host's codes for them.
inline constexpr int kLineWeightByLayer = -1;
inline constexpr int kLineWeightByBlock = -2;
inline constexpr int kLineWeightDefault = -3;

// One default value. Texts are code page 1252 bytes ("\xC4" is the letter A umlaut).
struct DefaultValue {
    std::string_view name;
    DWORD type = REG_SZ;   // REG_SZ or REG_DWORD
    std::string_view text; // REG_SZ data
    DWORD number = 0;      // REG_DWORD data
};

struct DefaultKey {
    std::string_view path; // relative to the root; empty for the root itself
    std::span<const DefaultValue> values;
};

// Who writes the defaults: the configurator (code-page interface) or a plug-in
// (wide interface). They write the same set, except "Template".
enum class DefaultsWriter { Configurator, Engine };

// The default set in writing order: root, "Color", "Color\Fill", "Color\Pen",
// "Color\LineWeight", "Dimension", "Dimension\Arrows", "Group", "Layer",
// "Layer\Pen2Layer", "Layer\Layer2Layer", "Linestyle", "Text", "Text\DIN1",
// "Text\ISO3098-1", "Text\mass", "Text\std".
std::span<const DefaultKey> DefaultSet(DefaultsWriter writer);

// The default arrow of each Tarvix arrow kind.
const std::array<std::string_view, kArrowCount>& DefaultArrows();

// The decimal name of a number, as value names are written ("7", never "07").
std::string DecimalName(long long number);
std::wstring DecimalNameW(long long number);

// Reads a value name as a number by its leading decimal digits ("07" and
// "7a" are 7). False for a name that does not start with a digit: such a
// value names no number and is ignored.
bool ParseDecimalName(std::string_view name, unsigned& number);
bool ParseDecimalName(std::wstring_view name, unsigned& number);

// The leading decimal integer of a text after blanks and an optional sign,
// 0 when there is none; clamped to the range of int.
int LeadingInt(std::string_view text);
int LeadingInt(std::wstring_view text);

// The leading decimal real number of a text after blanks and an optional sign
// (digits, a fraction, an exponent), 0 when there is none; single precision.
float LeadingReal(std::string_view text);
float LeadingReal(std::wstring_view text);

// A real number as the configurator writes it: the shortest decimal form with
// at most 7 significant digits, decimal point ".".
std::string FormatReal(float value);

// A lineweight text: "ByLayer" -1, "ByBlock" -2, "Default" and "ByLwDefault"
// -3 (exact case), anything else its leading number.
int LineWeightFromText(std::wstring_view text);

// The first data byte of a value whatever its type; 0 for empty data.
int FirstByte(std::span<const BYTE> data);

// A REG_DWORD as written: the lowest byte of the setting, the other bytes 0.
std::array<BYTE, 4> DwordBytes(int setting);

// Texts read from registry data: the text ends at the data's length or at the
// first NUL, so a value stored with a terminator reads the same as one without.
std::string_view TextFromData(std::string_view data);
std::wstring_view TextFromData(std::wstring_view data);

// Writes every default value that is missing below `rootPath` under
// HKEY_LOCAL_MACHINE, key by key in the order of DefaultSet. Keys are created
// writable by users with an explicit access list (ConvKeySecurity). A key that
// cannot be created is skipped; an existing value is never changed, whatever
// its type or length. A default named by a number is present too when a text
// value names the same number by its leading digits ("07" for "7"), as the
// readers take it. An empty root path does nothing. Returns the number of
// values written.
int WriteConversionDefaults(std::wstring_view rootPath, DefaultsWriter writer);

} // namespace convtree
