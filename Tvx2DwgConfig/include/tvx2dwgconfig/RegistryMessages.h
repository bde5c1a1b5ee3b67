// The message boxes of the configurator's registry reader and writer.
//
// All are shown without an owner window. CTVX2DWG reports through a sink so
// that the program shows them as message boxes and tests can collect them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "win/WinTypes.h"

enum class MessageIcon { None, Warning };

// Every situation that the reader and writer report.
enum class RegistryMessage {
    NoReadAccess,       // a key cannot be opened for reading: access denied
    NoWriteAccess,      // a key cannot be created for writing: access denied
    CreateKeyFailed,    // a key cannot be created, any other status
    ValueBuffer,        // enumerating a value of a list key, "Dimension", "Group" or the root fails
    LayerEntryTooLong,  // enumerating the first value of "Layer" fails
    FontSetNames,       // enumerating the subkeys of "Text" fails
    FontSetValueBuffer, // enumerating a value of a font-set key fails
    LinestyleSeparator, // a linestyle value without "@"
    UpdateTextOpen,     // a font-set key cannot be created (or its name is refused)
    WriteValueFailed,   // writing a list value, "Stil", a linestyle or a character replacement fails
};

struct ConfigMessage {
    RegistryMessage id;
    std::wstring text;
    std::wstring caption;
    MessageIcon icon = MessageIcon::Warning;
};

using MessageSink = std::function<void(const ConfigMessage&)>;

// The message of a situation. keyPath is the key's full path (access messages),
// status the registry's result (CreateKeyFailed).
ConfigMessage MakeRegistryMessage(RegistryMessage id, std::wstring_view keyPath = {}, LONG status = 0);
