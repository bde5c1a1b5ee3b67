// A module's numbered user texts, read once from its catalogue file
// (cvacaddb.txt, drafter.txt, Q9Z4ui.txt, cvscale.txt).
//
// The file is single-byte text (code page 1252, C runtime text mode). Each
// record is a decimal number followed by a text in double quotes; a quote
// preceded by a backslash belongs to the text (the backslash stays), line
// breaks inside the quotes are part of the text. The first record of a number
// wins. A text is cut at 10000 characters, and loading ends after that record;
// a text the file ends inside is dropped and loading ends.
//
// A number without a text gives "no message with number N!". That text is one
// string per module, shared by every catalogue of the module and rewritten by
// each miss, so a caller copies it before the next lookup.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

class MessageCatalog {
public:
    // Longest text kept; a longer one is cut and ends the load.
    static constexpr std::size_t kMaxTextLength = 10000;

    // Reads the file; a file that cannot be opened gives an empty catalogue.
    explicit MessageCatalog(const wchar_t* path);
    // Builds the catalogue from the file's bytes as the file would give them.
    static MessageCatalog FromBytes(std::string_view bytes);

    // The text of a number, or the shared missing-number text.
    const std::wstring& GetMessageText(int number) const;

    // The shared missing-number text, formatted for `number`: what a lookup
    // gives when the module has no catalogue at all.
    static const std::wstring& MissingText(int number);

    std::size_t Size() const { return m_texts.size(); }

private:
    MessageCatalog() = default;
    void Load(std::string_view bytes);

    std::map<int, std::wstring> m_texts;
};
