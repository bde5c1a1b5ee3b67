// A fresh stand-in machine for each test, with small helpers on the
// conversion settings tree (code-page interface, as the configurator uses it).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ConversionTree.h"
#include "tvx2dwgconfig/RegistryMessages.h"
#include "testsupport/TempRoot.h"
#include "win/Registry.h"
#include "win/WinPath.h"

// Test base that works on registry keys below convtree::kRoot, each named by its path relative to
// that root. Open supplies the handle for the reads; Values copies a key's values out and closes
// it, and Names, Data and TextsEndInOneNull then work on that copy. Set creates a missing key
// before it writes. Message ids gather in m_messages, in order of arrival, once a test hands the
// sink from Collect to the code it runs.
class T2dTestRoot : public cvtest::RootTest {
protected:
    MessageSink Collect() {
        // The lambda holds this, so the sink must not be called after the fixture is gone.
        return [this](const ConfigMessage& m) { m_messages.push_back(m.id); };
    }

    static std::string Path(const std::string& sub) {
        return sub.empty() ? std::string(convtree::kRoot) : std::string(convtree::kRoot) + "\\" + sub;
    }

    static HKEY Open(const std::string& sub) {
        HKEY key = nullptr;
        // Any failure gives nullptr, not just a missing key. On success the caller has to close
        // the handle.
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, Path(sub).c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            return nullptr;
        return key;
    }

    static bool Exists(const std::string& sub) {
        HKEY key = Open(sub);
        if (key) RegCloseKey(key);
        return key != nullptr;
    }

    struct Value {
        std::string name;
        DWORD type;
        std::string data;
    };

    static std::vector<Value> Values(const std::string& sub) {
        std::vector<Value> out;
        HKEY key = Open(sub);
        if (!key) return out;
        for (DWORD i = 0;; ++i) {
            char name[512];
            std::string data(8192, '\0');
            // Both sizes are in-out: the call replaces them with the lengths it found, so each
            // round sets them back to the full buffers. cch comes back without the name's null, cb
            // counts any null stored in the data.
            DWORD cch = sizeof name, type = 0, cb = static_cast<DWORD>(data.size());
            if (RegEnumValueA(key, i, name, &cch, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                              &cb) != ERROR_SUCCESS)
                break;
            data.resize(cb);
            out.push_back({std::string(name, cch), type, data});
        }
        RegCloseKey(key);
        return out;
    }

    static std::vector<std::string> Names(const std::string& sub) {
        std::vector<std::string> names;
        for (const Value& v : Values(sub))
            names.push_back(v.name);
        return names;
    }

    // The data; a text without its terminating null.
    static std::string Data(const std::string& sub, const std::string& name) {
        // At most one null comes off, so a REG_SZ stored with two still shows one.
        for (const Value& v : Values(sub))
            if (v.name == name)
                return v.type == REG_SZ && !v.data.empty() && v.data.back() == '\0'
                           ? v.data.substr(0, v.data.size() - 1)
                           : v.data;
        return "<missing>";
    }
    // True when every text of the key holds exactly one null, at its end.
    static bool TextsEndInOneNull(const std::string& sub) {
        // The first null must be the last byte: a, b, null passes (2 == 3 - 1), while a, null, b,
        // null fails (1 != 3). A missing key has no values and passes.
        for (const Value& v : Values(sub))
            if (v.type == REG_SZ && (v.data.empty() || v.data.find('\0') != v.data.size() - 1)) return false;
        return true;
    }

    static void Set(const std::string& sub, const std::string& name, DWORD type, const std::string& data) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, Path(sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The bytes go in exactly as given, so a REG_SZ needs its terminating null inside data.
        ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    std::vector<RegistryMessage> m_messages;
};
