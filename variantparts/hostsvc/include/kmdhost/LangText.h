// The plug-in's numbered user texts in several languages: a source file with
// one section a language ("\L NAME" and one text a line), compiled beside it
// into a file with a table of text offsets per language, looked up by number
// with a built-in default for every call site.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Loads the texts of the language file `name` (at most 50 characters) in the
// local base folder: "DEUTSCH" unless the compiled file records another
// choice; the compiled file is rebuilt when stale. 1 when a language was loaded.
int LangLoad(const wchar_t* name);
int LangEnsure();
// Compiles the source into the compiled file; 1, or 0 after an alert.
int LangCompile();
// The numbered text between prefix and suffix (each may be null), or the
// default ("<invalid>" for a null default). The result stays valid until the
// next lookup of the same kind (a text from the file, or a default).
const wchar_t* LangGetText(int id, const wchar_t* prefix, const wchar_t* defaultText, const wchar_t* suffix);
// What the texts of LangGetText stand on (the compiled file as read, the
// language chosen): the same key, the same texts; another where the file
// changed on disk since.
std::wstring LangTextsKey();
int LangSelect(const wchar_t* name);
const wchar_t* LangCurrent();
// The next language name of the compiled file (restart > 0: the first), or null.
const wchar_t* LangListNext(int restart);
// 1 when a new language was chosen and loaded, else 0 (-1: dialog not shown).
int LangSelectDialog();

// The module's messages to the user.
void LangAlert(const wchar_t* text);
void LangAlert8(const char* text);
void LangPrint(const wchar_t* text);
void LangPrint3(const wchar_t* a, const wchar_t* b, const wchar_t* c);

// The file formats, on bytes (code page 1252, one byte a character).
inline constexpr std::uint32_t kLncMagic = 987654321u;
inline constexpr std::size_t kLncHeaderSize = 108;
inline constexpr std::size_t kLncEntrySize = 70;
inline constexpr std::size_t kLangNameChars = 50;

// A language name as it is stored and compared: leading blanks skipped, at most
// 50 characters up to a line feed, a-z and the three umlauts in capitals,
// trailing blanks removed.
std::string LangNormaliseName(std::string_view bytes);

struct LangSourceLanguage {
    std::string name;
    std::vector<std::string> texts; // each with its line feed, as read
};
// The sections of a source file (text-mode bytes): lines of at most 499
// characters, a longer one read as several.
std::vector<LangSourceLanguage> LangParseSource(std::span<const std::uint8_t> bytes);

struct LncLanguage {
    std::string name;
    bool current = false;
    std::int32_t tablePos = 0;
    std::int32_t count = 0;
};
struct LncImage {
    std::string current;
    std::int32_t sourceSize = 0;
    std::vector<LncLanguage> languages;
};
// The compiled file's header and language records, every table and text
// offset checked against the file's bytes; false for a damaged file (no
// last flag, a negative count, a table or text past the end).
bool LncRead(std::span<const std::uint8_t> bytes, LncImage& out);
// The text `id` of a language read by LncRead, up to its line feed; false
// when the table or the offset does not lie in the bytes.
bool LncText(std::span<const std::uint8_t> bytes, std::int32_t tablePos, std::int32_t count, int id,
             std::string& out);
// The compiled file for the languages (all must have the first's count); an
// empty result with the reason in `error` otherwise.
std::vector<std::uint8_t> LncBuild(const std::vector<LangSourceLanguage>& languages,
                                   const std::string& current, std::int32_t sourceSizePlusOne,
                                   std::wstring& error);

void LangResetForTests();
