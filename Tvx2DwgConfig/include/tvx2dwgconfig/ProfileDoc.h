// CProfileDoc: the configurator's document. It holds the working
// configuration for the whole run and keeps it in profile files (".t2a");
// it does not remember the path of a file it opened or saved.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tvx2dwgconfig/ConversionSettings.h"

class CProfileArchive;

class CProfileDoc {
public:
    CConversionSettings& Settings() { return m_settings; }
    const CConversionSettings& Settings() const { return m_settings; }

    // The record, nothing else.
    bool Serialize(CProfileArchive& archive) { return m_settings.Serialize(archive); }

    // Reads a profile file into the record (cleared by the caller before).
    // False when the file cannot be read, ends early or holds counts and
    // lengths that cannot be satisfied; what was read up to there stays.
    bool OnOpenDocument(std::wstring_view path);
    // Writes the record into a profile file, replacing it as a whole.
    bool OnSaveDocument(std::wstring_view path);

    // The same on bytes.
    bool LoadProfile(std::span<const std::byte> bytes);
    std::string SaveProfile();

private:
    CConversionSettings m_settings;
};
