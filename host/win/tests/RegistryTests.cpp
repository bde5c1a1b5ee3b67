/*
 * Checks a registry that is kept in one text file for each root key, through the wide and ANSI
 * Win32 functions and through the parser and writer of that text. Tests write through a handle and
 * compare what comes back, often after a reload that makes the registry read its file again, and
 * compare the file's text before and after. Others change the file behind the registry's back or
 * from a forked process, and expect the next call to see it. Outside a batch a change is written
 * during the call that makes it, so a failed write shows in that call's result.
 */
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "WinTestRoot.h"
#include "win/CodePage.h"
#include "win/RegHive.h"
#include "win/Registry.h"
#include "win/RegistryStore.h"
#include "win/FileBytes.h"
#include "win/WinPath.h"

namespace fs = std::filesystem;

namespace {

// Several levels deep, so a single create call has to make each missing key on the way.
constexpr const wchar_t* kProductKey = L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30";

// One value as the enumeration returns it. The comparison takes in the exact spelling of the name,
// the type and each data byte, so comparing two lists also compares their order.
struct Value {
    std::wstring name;
    DWORD type = 0;
    std::vector<BYTE> data;
    bool operator==(const Value&) const = default;
};

class WinRegistry : public WinTestRoot {
protected:
    // Opens the key if it exists already; disposition tells which of the two happened. The caller
    // closes the handle. On failure it is null and the failure is noted, as a function that
    // returns a value cannot use ASSERT.
    HKEY Create(HKEY root, const wchar_t* path, REGSAM sam = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(
            RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &key, disposition),
            ERROR_SUCCESS);
        return key;
    }

    // The size counts bytes and includes the terminator: L"12345" gives 6 characters of four
    // bytes, 24 in all.
    static LONG SetSz(HKEY key, const wchar_t* name, const std::wstring& text) {
        return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    }

    static LONG SetDword(HKEY key, const wchar_t* name, DWORD v) {
        return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    }

    // Every value of a key through the W interface, in enumeration order.
    static std::vector<Value> AllValues(HKEY key) {
        std::vector<Value> out;
        for (DWORD i = 0;; ++i) {
            wchar_t name[256];
            DWORD cch = 256;
            DWORD type = 0;
            DWORD cb = 0;
            // The first call for an index has no data buffer and fetches the name, the type and
            // the size in bytes; the second fetches the data into a vector of that size.
            LONG rc = RegEnumValueW(key, i, name, &cch, nullptr, &type, nullptr, &cb);
            if (rc == ERROR_NO_MORE_ITEMS) {
                break;
            }
            EXPECT_EQ(rc, ERROR_SUCCESS);
            Value v{name, type, std::vector<BYTE>(cb)};
            // The first call replaced the buffer size in cch by the length of the name. Left so,
            // the second call would find no room for the terminator.
            cch = 256;
            EXPECT_EQ(RegEnumValueW(key, i, name, &cch, nullptr, &type, v.data.data(), &cb), ERROR_SUCCESS);
            out.push_back(std::move(v));
        }
        return out;
    }

    static std::vector<std::wstring> Subkeys(HKEY key) {
        std::vector<std::wstring> out;
        wchar_t name[256];
        DWORD cch = 256;
        for (DWORD i = 0;
             RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS; ++i) {
            // After a successful call cch holds the name's length without the terminator; the loop
            // sets it back to the buffer size for the next key. A failure other than the end of
            // the list ends the loop too.
            out.emplace_back(name, cch);
            cch = 256;
        }
        return out;
    }
};

TEST_F(WinRegistry, EveryTypeSurvivesARestartByteForByte) {
    DWORD disposition = 0;
    HKEY key = Create(HKEY_CURRENT_USER, kProductKey, KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));

    ASSERT_EQ(SetSz(key, L"SymbolPath", L"C:\\Sym \"quoted\" ä€"), ERROR_SUCCESS);
    // Three bytes without the terminator, which must not be added when the value is stored.
    ASSERT_EQ(RegSetValueExA(key, "NoTerminator", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3),
              ERROR_SUCCESS);
    const std::wstring expand = L"%windir%\\x";
    ASSERT_EQ(RegSetValueExW(key, L"Editor", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(expand.c_str()),
                             static_cast<DWORD>((expand.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, L"MaxEchoEntities", 42), ERROR_SUCCESS);
    // Bytes that a text file could lose or change: a zero, 0xFF and both line-break characters.
    const BYTE binary[] = {0x00, 0xFF, 0x10, 0x0A, 0x0D};
    ASSERT_EQ(RegSetValueExW(key, L"Blob", 0, REG_BINARY, binary, sizeof binary), ERROR_SUCCESS);
    // With the terminator the compiler adds, the array has 6 characters: a, 0, b, b, 0, 0. Sizeof
    // therefore covers the empty string that ends the list.
    const wchar_t multi[] = L"a\0bb\0"; // two strings and the final terminator
    ASSERT_EQ(
        RegSetValueExW(key, L"List", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, L"Empty", 0, REG_NONE, nullptr, 0), ERROR_SUCCESS);
    // Two bytes under the type REG_DWORD; the size has to survive although a full number would
    // have four.
    const BYTE shortDword[] = {7, 0};
    ASSERT_EQ(RegSetValueExW(key, L"ShortDword", 0, REG_DWORD, shortDword, 2), ERROR_SUCCESS);
    const std::wstring line = L"one\ntwo";
    ASSERT_EQ(SetSz(key, nullptr, line), ERROR_SUCCESS); // the default value, with a line break

    const std::vector<Value> before = AllValues(key);
    // Eight named values and the default value, which is set through a null name.
    ASSERT_EQ(before.size(), 9u);
    const std::string fileBefore = Read(win::RegistryHiveFile(HKEY_CURRENT_USER));
    RegCloseKey(key);

    // Makes the registry forget what it holds in memory, so what follows has to come from the
    // file, as after a restart.
    win::RegistryReload();
    key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kProductKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(AllValues(key), before);
    // A change after the restart writes the same text for what did not change.
    HKEY write = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kProductKey, 0, KEY_SET_VALUE, &write), ERROR_SUCCESS);
    // The other spelling finds the same value, and neither its stored name nor its place may
    // change.
    ASSERT_EQ(SetDword(write, L"MAXECHOENTITIES", 42), ERROR_SUCCESS);
    EXPECT_EQ(Read(win::RegistryHiveFile(HKEY_CURRENT_USER)), fileBefore);
    RegCloseKey(write);
    RegCloseKey(key);
}

TEST_F(WinRegistry, HiveFileIsReadableRegText) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Maker");
    ASSERT_EQ(SetSz(key, L"Location", L"C:\\Program Files\\Corvane\\"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, L"Revision", 0x2a), ERROR_SUCCESS);
    RegCloseKey(key);
    // Each key on the way has a section of its own, even without values. Backslashes in a text are
    // doubled, and a number is written as eight lower-case hexadecimal digits.
    const std::string text = Read(win::Root() / "registry" / "HKLM.reg");
    EXPECT_EQ(text, "Windows Registry Editor Version 5.00\n"
                    "\n[HKEY_LOCAL_MACHINE]\n"
                    "\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
                    "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker]\n"
                    "\"Location\"=\"C:\\\\Program Files\\\\Corvane\\\\\"\n"
                    "\"Revision\"=dword:0000002a\n");
}

TEST_F(WinRegistry, WideAndAnsiInterfacesShareTheStoredText) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, L"Software\\Wexmoor Software Entwicklungs GmbH\\TVX2DWG");

    // ANSI in, wide out: "ä€" as code page 1252 bytes with terminator.
    const char ansi[] = "\xE4\x80";
    ASSERT_EQ(RegSetValueExA(key, "Template", 0, REG_SZ, reinterpret_cast<const BYTE*>(ansi), 3),
              ERROR_SUCCESS);
    DWORD type = 0;
    DWORD cb = 0;
    // A call without a buffer returns the size: two characters and the terminator, 12 bytes,
    // although 3 bytes were stored through the ANSI function. The size left in cb is then the
    // buffer size of the next call.
    ASSERT_EQ(RegQueryValueExW(key, L"Template", nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(cb, 3 * sizeof(WCHAR));
    wchar_t wide[8] = {};
    ASSERT_EQ(RegQueryValueExW(key, L"Template", nullptr, nullptr, reinterpret_cast<BYTE*>(wide), &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(wide), L"ä€");

    // Wide in, ANSI out; a character without a code page byte reads as '?'.
    ASSERT_EQ(SetSz(key, L"Name", L"Grüße Ω"), ERROR_SUCCESS);
    // Read under the name in lower case, as value names are found without regard to case.
    char bytes[16] = {};
    cb = sizeof bytes;
    ASSERT_EQ(RegQueryValueExA(key, "name", nullptr, &type, reinterpret_cast<BYTE*>(bytes), &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(cb, 8u);
    // The literal is split because the e after \xDF would otherwise be read as a further
    // hexadecimal digit. The length 8 keeps the terminator in the comparison.
    EXPECT_EQ(std::string(bytes, cb), std::string("Gr\xFC\xDF"
                                                  "e ?\0",
                                                  8));

    // No terminator stays no terminator through both interfaces.
    ASSERT_EQ(RegSetValueExA(key, "Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);
    // The size goes both ways: it has to hold the buffer size before each call and holds the size
    // of the data after it.
    cb = sizeof wide;
    ASSERT_EQ(RegQueryValueExW(key, L"Raw", nullptr, nullptr, reinterpret_cast<BYTE*>(wide), &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(cb, 3 * sizeof(WCHAR));
    EXPECT_EQ(std::wstring(wide, 3), L"abc");

    // A wide byte count that is not whole characters keeps a stray byte: an odd size.
    const std::wstring ab = L"ab";
    // Nine bytes are two characters of four bytes and the first byte of a third. The wide
    // functions give back all nine; the ANSI size is 2, as the stray byte makes no character.
    ASSERT_EQ(RegSetValueExW(key, L"Odd", 0, REG_SZ, reinterpret_cast<const BYTE*>(ab.c_str()), 9),
              ERROR_SUCCESS);
    ASSERT_EQ(RegQueryValueExW(key, L"Odd", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, 9u);
    ASSERT_EQ(RegQueryValueExA(key, "Odd", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, 2u);

    // Key and value names through ANSI.
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyExA(key, "Schl\xFCssel", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    // The byte 0xFC of code page 1252 became the one character ü, so the wide enumeration shows
    // the full name.
    EXPECT_EQ(Subkeys(key), std::vector<std::wstring>{L"Schlüssel"});
    RegCloseKey(sub);
    RegCloseKey(key);
}

TEST_F(WinRegistry, QueryRulesForSizesAndSmallBuffers) {
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Q");
    ASSERT_EQ(SetSz(key, L"Text", L"12345"), ERROR_SUCCESS);
    const DWORD needed = 6 * sizeof(WCHAR);

    DWORD cb = 0;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExW(key, L"Text", nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, needed);

    // Too long for the buffer: ERROR_MORE_DATA, the needed size, the buffer untouched.
    DWORD four = 0xDEADBEEF;
    cb = sizeof four;
    EXPECT_EQ(RegQueryValueExW(key, L"Text", nullptr, &type, reinterpret_cast<BYTE*>(&four), &cb),
              ERROR_MORE_DATA);
    EXPECT_EQ(cb, needed);
    EXPECT_EQ(four, 0xDEADBEEFu);
    EXPECT_EQ(type, REG_SZ);

    std::vector<BYTE> exact(needed);
    cb = needed;
    EXPECT_EQ(RegQueryValueExW(key, L"Text", nullptr, nullptr, exact.data(), &cb), ERROR_SUCCESS);
    // Through the ANSI function the same text needs 6 bytes, one for each character and one for
    // the terminator, and that is the size returned.
    cb = 1;
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, nullptr, exact.data(), &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 6u);

    // A buffer whose size is not given is an error, whereas the size without a buffer is the usual
    // question for the length.
    EXPECT_EQ(RegQueryValueExW(key, L"Text", nullptr, nullptr, exact.data(), nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(key, L"Missing", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);

    // Enumeration: a name buffer too small, then a data buffer too small.
    wchar_t name[4];
    // "Text" has four characters and needs a fifth place for its terminator, so a buffer of four
    // is too small.
    DWORD cch = 4;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    wchar_t longName[8];
    cch = 8;
    // Now the name fits, but 4 bytes are offered for data of 24; the size needed comes back as it
    // does from a query.
    cb = 4;
    EXPECT_EQ(RegEnumValueW(key, 0, longName, &cch, nullptr, &type, exact.data(), &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, needed);
    cch = 8;
    EXPECT_EQ(RegEnumValueW(key, 1, longName, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    HKEY sub = Create(key, L"Longer");
    RegCloseKey(sub);
    cch = 6;
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    // "Longer" needs seven places with its terminator, while the length returned leaves the
    // terminator out and is 6.
    cch = 7;
    wchar_t keyName[7];
    EXPECT_EQ(RegEnumKeyExW(key, 0, keyName, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(cch, 6u);
    EXPECT_EQ(RegEnumKeyExW(key, 1, keyName, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

TEST_F(WinRegistry, EnumerationOrderSurvivesARestart) {
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Order");
    // Created out of order on purpose: subkeys are listed sorted, whereas values keep the order in
    // which they were set.
    for (const wchar_t* name : {L"beta", L"_under", L"Alpha", L"Zeta", L"gamma"}) {
        RegCloseKey(Create(key, name));
    }
    for (const wchar_t* name : {L"z", L"A", L"m"}) {
        ASSERT_EQ(SetDword(key, name, 1), ERROR_SUCCESS);
    }
    ASSERT_EQ(SetDword(key, L"a", 2), ERROR_SUCCESS); // same value (case), keeps its place
    ASSERT_EQ(RegDeleteValueW(key, L"Z"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, L"z", 3), ERROR_SUCCESS); // new again: goes last

    // Sorted without regard to case, as if in capitals: the underscore comes after Z there, while
    // among small letters it would come before a.
    const std::vector<std::wstring> keys = {L"Alpha", L"beta", L"gamma", L"Zeta", L"_under"};
    EXPECT_EQ(Subkeys(key), keys);
    auto names = [](const std::vector<Value>& values) {
        std::vector<std::wstring> out;
        for (const Value& v : values)
            out.push_back(v.name);
        return out;
    };
    EXPECT_EQ(names(AllValues(key)), (std::vector<std::wstring>{L"A", L"m", L"z"}));
    RegCloseKey(key);

    win::RegistryReload();
    // Opened in another spelling than the one it was created with, as key names too are found
    // without regard to case.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\order", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(Subkeys(key), keys);
    EXPECT_EQ(names(AllValues(key)), (std::vector<std::wstring>{L"A", L"m", L"z"}));
    RegCloseKey(key);
}

TEST_F(WinRegistry, QueryInfoKeyFigures) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, L"Software\\Info");
    RegCloseKey(Create(key, L"Pen"));
    RegCloseKey(Create(key, L"LineWeight"));
    ASSERT_EQ(SetSz(key, L"Template", L"abcde"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, L"LongestValueName", 1), ERROR_SUCCESS);

    DWORD subkeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &values, &maxName,
                               &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 2u);
    // Lengths of names are in characters and leave out the terminator, so a caller adds one for
    // its buffer.
    EXPECT_EQ(maxSub, 10u); // "LineWeight"
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 16u); // "LongestValueName"
    // The largest data size is in bytes with the terminator: "abcde" takes 24, more than the 4 of
    // the number.
    EXPECT_EQ(maxData, 6 * sizeof(WCHAR));
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    // The ANSI function counts the same text in code page bytes, 5 and the terminator, which is
    // still more than the number's 4.
    EXPECT_EQ(maxData, 6u);
    RegCloseKey(key);
}

TEST_F(WinRegistry, OnlyLeafKeysCanBeDeleted) {
    // Creating App1 also makes AppMgr above it. The variable is used again below for the handle of
    // AppMgr itself.
    HKEY parent = Create(HKEY_CURRENT_USER, L"Software\\AppMgr\\App1");
    RegCloseKey(parent);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\AppMgr", 0, KEY_ALL_ACCESS, &parent),
              ERROR_SUCCESS);
    HKEY child = nullptr;
    // Held open across the deletion, to see what a handle does whose key has gone.
    ASSERT_EQ(RegOpenKeyExW(parent, L"App1", 0, KEY_READ, &child), ERROR_SUCCESS);

    // Refused while App1 exists below it. The same call succeeds further down, once AppMgr has no
    // subkeys.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\AppMgr"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(parent, L"App1"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(parent, L"App1"), ERROR_FILE_NOT_FOUND);
    DWORD values = 0;
    // The handle is still valid but its key is gone, hence ERROR_KEY_DELETED and not
    // ERROR_INVALID_HANDLE. Such a handle still has to be closed.
    EXPECT_EQ(RegQueryInfoKeyW(child, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    // The handle in parent is still open, and this does not hinder the deletion.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\AppMgr"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(HKEY_CURRENT_USER, L"Nothing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L""), ERROR_ACCESS_DENIED);
    RegCloseKey(child);
    RegCloseKey(parent);

    // After the reload the key is still missing, so the deletion was written to the file and not
    // just made in memory.
    win::RegistryReload();
    HKEY gone = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\AppMgr", 0, KEY_READ, &gone),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(WinRegistry, HandlesAndAccessRights) {
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\H");
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle is refused from then on, by a second close as well as by a write.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetDword(key, L"x", 1), ERROR_INVALID_HANDLE);
    // The root keys are constants, not opened handles; closing one succeeds, and the calls below
    // go on using it.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Missing", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);

    HKEY readOnly = nullptr;
    // The rights asked for at opening stay with the handle: one opened for reading can neither set
    // a value nor create a key.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(readOnly, L"x", 1), ERROR_ACCESS_DENIED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExW(readOnly, L"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_ACCESS_DENIED);
    DWORD disposition = 0;
    // This key exists, so nothing has to be created and the read-only handle suffices. The new
    // handle has its own rights, which is why the write through it succeeds.
    ASSERT_EQ(RegCreateKeyExW(readOnly, L"h", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(SetDword(sub, L"x", 1), ERROR_SUCCESS);

    HKEY writeOnly = nullptr;
    // The reverse case: a handle for setting values cannot read them, not even the size of one.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\H", 0, KEY_SET_VALUE, &writeOnly), ERROR_SUCCESS);
    DWORD cb = 0;
    EXPECT_EQ(RegQueryValueExW(writeOnly, L"x", nullptr, nullptr, nullptr, &cb), ERROR_ACCESS_DENIED);
    RegCloseKey(writeOnly);
    RegCloseKey(sub);
    RegCloseKey(readOnly);
}

TEST_F(WinRegistry, SecurityAttributesAreRecorded) {
    SECURITY_DESCRIPTOR sd;
    ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    // TRUE with a null pointer means that a DACL is present and empty of any list, which grants
    // access to everyone. It is not the same as having no DACL, and the text recorded below names
    // it.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
    SECURITY_ATTRIBUTES sa{sizeof sa, &sd, TRUE};
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Secure", 0, nullptr, 0, KEY_ALL_ACCESS, &sa,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(win::RegistryKeySecurity(key), L"null DACL, inherit");
    RegCloseKey(key);
    // The recorded text has to come back from the hive file, not just from memory.
    win::RegistryReload();
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Secure", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(win::RegistryKeySecurity(key), L"null DACL, inherit");
    RegCloseKey(key);
}

// A hive with damaged lines keeps every key and value that reads; the lines
// that do not are named, and the file stays as it was until the next change
// keeps it beside as *.bad.
TEST_F(WinRegistry, DamagedHiveKeepsWhatReads) {
    // Nothing has used this hive yet, so neither the file nor its folder can be counted on; the
    // folder is made by hand.
    const fs::path file = win::RegistryHiveFile(HKEY_LOCAL_MACHINE);
    fs::create_directories(file.parent_path());
    const std::string damaged = "Windows Registry Editor Version 5.00\n"
                                "[HKEY_LOCAL_MACHINE\\X]\n"
                                "\"a\"=dword:00000001\n"
                                "\"v\"=hex:zz\n"
                                "\"M\xFCller\"=\"x\"\n"
                                "\"b\"=\"kept\"\n"
                                "[HKEY_LOCAL_MACHINE\\Y\n"
                                "\"lost\"=dword:00000002\n"
                                "[HKEY_LOCAL_MACHINE\\Z]\n"
                                "\"c\"=dword:00000003\n";
    // WriteFileAtomic returns an error value that is false on success, hence ASSERT_FALSE.
    ASSERT_FALSE(win::WriteFileAtomic(file, damaged));

    // Started before the first access, because that is when the file is read and the complaints
    // are written.
    testing::internal::CaptureStderr();
    HKEY x = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"X", 0, KEY_READ, &x), ERROR_SUCCESS);
    const std::string message = testing::internal::GetCapturedStderr();
    for (const char* line : {"line 4", "line 5", "line 7", "line 8"}) {
        EXPECT_NE(message.find(line), std::string::npos) << line << " in " << message;
    }
    EXPECT_EQ(message.find("line 3"), std::string::npos) << message;
    const std::vector<Value> kept = AllValues(x);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].name, L"a");
    EXPECT_EQ(kept[1].name, L"b");
    RegCloseKey(x);
    HKEY z = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Z", 0, KEY_READ, &z), ERROR_SUCCESS);
    EXPECT_EQ(AllValues(z).size(), 1u);
    RegCloseKey(z);
    EXPECT_EQ(Read(file), damaged); // reading changes nothing
    EXPECT_FALSE(fs::exists(file.string() + ".bad"));

    // The first change replaces the file. The old text must be beside it by then, since the new
    // one no longer has the lines that could not be read.
    HKEY w = Create(HKEY_LOCAL_MACHINE, L"W");
    RegCloseKey(w);
    EXPECT_EQ(Read(fs::path(file.string() + ".bad")), damaged);
    const std::string written = Read(file);
    for (const char* part : {"[HKEY_LOCAL_MACHINE\\W]", "\"b\"=\"kept\"", "[HKEY_LOCAL_MACHINE\\Z]"}) {
        EXPECT_NE(written.find(part), std::string::npos) << part;
    }
}

// A file that is no hive at all starts empty and is kept the same way.
TEST_F(WinRegistry, FileThatIsNoHiveStartsEmptyAndIsKeptAsBad) {
    const fs::path file = win::RegistryHiveFile(HKEY_CURRENT_USER);
    fs::create_directories(file.parent_path());
    // The literal is split so that the E is not taken as a further digit of \x7f.
    const std::string garbage = "\x7f"
                                "ELF\x01\x02 not a hive";
    ASSERT_FALSE(win::WriteFileAtomic(file, garbage));
    testing::internal::CaptureStderr();
    // This one call both reads the bad file and changes the hive, so the copy is made here at
    // once. The message is captured just to keep the output quiet.
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\New");
    testing::internal::GetCapturedStderr();
    RegCloseKey(key);
    EXPECT_EQ(Read(fs::path(file.string() + ".bad")), garbage);
    EXPECT_NE(Read(file).find("[HKEY_CURRENT_USER\\Software\\New]"), std::string::npos);
}

// A batch of changes reaches the hive file in one write at its end; a write
// that fails then drops the batch, and what was there before stays.
TEST_F(WinRegistry, BatchWritesTheHiveOnce) {
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Batch");
    ASSERT_EQ(SetDword(key, L"before", 1), ERROR_SUCCESS);
    const fs::path file = win::RegistryHiveFile(HKEY_CURRENT_USER);
    // The state the file must keep for as long as the batch below is open.
    const std::string before = Read(file);
    {
        win::RegistryBatch batch;
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(SetDword(key, (L"n" + std::to_wstring(i)).c_str(), static_cast<DWORD>(i)),
                      ERROR_SUCCESS);
        }
        // Found again without regard to case among many values, and after one goes.
        EXPECT_EQ(RegDeleteValueW(key, L"N100"), ERROR_SUCCESS);
        // Reads inside the batch see its changes, which are in memory but not yet in the file.
        DWORD v = 0;
        DWORD cb = sizeof v;
        EXPECT_EQ(RegQueryValueExW(key, L"N150", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb),
                  ERROR_SUCCESS);
        EXPECT_EQ(v, 150u);
        EXPECT_EQ(Read(file), before);
        EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
    }
    win::RegistryReload();
    key = Create(HKEY_CURRENT_USER, L"Software\\Batch");
    // 200 values were added to the one from before and one was deleted: 1 + 200 - 1.
    EXPECT_EQ(AllValues(key).size(), 200u);

    const std::string full = Read(file);
    {
        win::RegistryBatch batch;
        // Succeeds, because inside a batch nothing is written yet; the failure appears at Commit.
        ASSERT_EQ(SetDword(key, L"lost", 7), ERROR_SUCCESS);
        win::FailNextAtomicWriteForTests(10);
        testing::internal::CaptureStderr();
        EXPECT_EQ(batch.Commit(), ERROR_CANTWRITE);
        testing::internal::GetCapturedStderr();
    }
    DWORD cb = 0;
    // Looks at memory as well as at the file: a value that failed to be written must not remain
    // readable, or the two would differ until the next reload.
    EXPECT_EQ(RegQueryValueExW(key, L"lost", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Read(file), full);
    RegCloseKey(key);
}

TEST_F(WinRegistry, ChangesByAnotherProgramAreSeen) {
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Shared");
    ASSERT_EQ(SetDword(key, L"n", 1), ERROR_SUCCESS);
    std::string text = Read(win::RegistryHiveFile(HKEY_CURRENT_USER));
    // The old and the new text are both 14 characters long, so the rest of the file keeps its
    // place.
    text.replace(text.find("dword:00000001"), 14, "dword:00000002");
    ASSERT_FALSE(win::WriteFileAtomic(win::RegistryHiveFile(HKEY_CURRENT_USER), text));
    DWORD v = 0;
    DWORD cb = sizeof v;
    // Asked through the handle opened before the file was replaced. It has to follow the key to
    // the newly read content.
    ASSERT_EQ(RegQueryValueExW(key, L"n", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb), ERROR_SUCCESS);
    EXPECT_EQ(v, 2u);
    RegCloseKey(key);
}

// Another process of the suite on the same root changes a value: the next
// call here sees it, through a handle opened before.
TEST_F(WinRegistry, ChangesByAnotherProcessOfTheSuiteAreSeenAtOnce) {
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Shared");
    ASSERT_EQ(SetDword(key, L"n", 1), ERROR_SUCCESS);
    DWORD v = 0;
    DWORD cb = sizeof v;
    // Reads once before the fork, so that this process has the value 1 in memory and the 2
    // expected later must come from the other process.
    ASSERT_EQ(RegQueryValueExW(key, L"n", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb), ERROR_SUCCESS);
    ASSERT_EQ(v, 1u);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens its own handle and reports through its exit code, since a failed
        // expectation there would not reach this process. It leaves with _exit, so that it does
        // not run the exit handlers it inherited from the test program.
        HKEY own = nullptr;
        const bool ok =
            RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Shared", 0, KEY_SET_VALUE, &own) == ERROR_SUCCESS &&
            SetDword(own, L"n", 2) == ERROR_SUCCESS;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    cb = sizeof v;
    ASSERT_EQ(RegQueryValueExW(key, L"n", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb), ERROR_SUCCESS);
    EXPECT_EQ(v, 2u);
    RegCloseKey(key);
}

// The change counters are taken only from a segment that is this user's own
// and no one else's: one that another user (or anyone, through its mode) can
// reach is left alone, and the registry still sees the other processes'
// changes by looking at the files.
TEST_F(WinRegistry, SharedCountersAreTakenOnlyFromTheUsersOwnSegment) {
    // The field mode is the access mode the segment is made with, otherUser has it made under
    // another uid, and taken is whether the registry should then use it.
    struct Case {
        const char* what;
        int mode;
        bool otherUser;
        bool taken;
    };
    const Case cases[] = {
        {"made here, private", 0600, false, true},
        {"made here, open to all", 0666, false, false},
        {"made by another user", 0600, true, false},
    };
    // Holds the low bits of the process number, so that test runs side by side hardly meet. Each
    // case moves on by one and so has a segment of its own.
    int key = 0x5e000000 | (::getpid() & 0xFFFFF);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++key;
        // Another user exists to test with only where this test may take another uid.
        if (c.otherUser && ::geteuid() != 0) continue;
        // Made in a forked process because a change of uid by root could not be undone here. The
        // segment outlives its maker. IPC_EXCL makes an existing segment with this key a failure,
        // so the mode tested is the one asked for.
        const pid_t maker = ::fork();
        ASSERT_GE(maker, 0);
        if (maker == 0) {
            if (c.otherUser && ::setuid(65534) != 0) ::_exit(2);
            ::_exit(::shmget(key, 65536, IPC_CREAT | IPC_EXCL | c.mode) < 0 ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(maker, &status, 0), maker);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // From here on the registry looks for its counters under this key, and so does the writer
        // forked below, which inherits the setting.
        win::RegistryCountersKeyForTests(key);
        EXPECT_EQ(win::RegistryCountersShared(), c.taken);

        HKEY key1 = Create(HKEY_CURRENT_USER, L"Software\\Counted");
        ASSERT_EQ(SetDword(key1, L"n", 1), ERROR_SUCCESS);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            HKEY own = nullptr;
            const bool ok = RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Counted", 0, KEY_SET_VALUE, &own) ==
                                ERROR_SUCCESS &&
                            SetDword(own, L"n", 2) == ERROR_SUCCESS;
            ::_exit(ok ? 0 : 1);
        }
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        DWORD v = 0;
        DWORD cb = sizeof v;
        ASSERT_EQ(RegQueryValueExW(key1, L"n", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb),
                  ERROR_SUCCESS);
        // Expected in all of the cases: refusing the segment may change how the other process's
        // write is noticed, but not that it is.
        EXPECT_EQ(v, 2u);
        // A System V segment stays until it is removed, even when no process uses it, so the case
        // also removes its own.
        RegCloseKey(key1);
        ::shmctl(::shmget(key, 0, 0), IPC_RMID, nullptr);
    }
    // Later tests must not go on with the key of the last case, whose segment is gone.
    win::RegistryCountersKeyForTests(0);
}

// A hive file edited by something outside the suite (a text editor) is read
// again once the clock has moved on.
TEST_F(WinRegistry, AHiveEditedOutsideTheSuiteIsReadAgain) {
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Edited");
    ASSERT_EQ(SetDword(key, L"n", 1), ERROR_SUCCESS);
    const fs::path file = win::RegistryHiveFile(HKEY_CURRENT_USER);
    std::string text = Read(file);
    text.replace(text.find("dword:00000001"), 14, "dword:00000002");
    // Also adds a line at the end, which belongs to the last key in the file, and ends it the way
    // a Windows editor would.
    text += "\"m\"=dword:00000003\r\n";
    {
        // Written in place, not replaced by a new file as WriteFileAtomic does it. The block
        // closes the stream, so that the whole text is in the file before the registry looks.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    DWORD v = 0;
    // Asks again about once a millisecond, at most 2000 times, and stops as soon as the new value
    // shows.
    for (int i = 0; i < 2000 && v != 2; ++i) {
        DWORD cb = sizeof v;
        ASSERT_EQ(RegQueryValueExW(key, L"n", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb),
                  ERROR_SUCCESS);
        if (v != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(v, 2u);
    RegCloseKey(key);
}

TEST_F(WinRegistry, FailedHiveWriteDropsTheChange) {
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\W");
    ASSERT_EQ(SetDword(key, L"kept", 1), ERROR_SUCCESS);
    const std::string before = Read(win::RegistryHiveFile(HKEY_CURRENT_USER));
    // Makes the next atomic write fail, so the value set below cannot reach the disk.
    win::FailNextAtomicWriteForTests(10);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SetDword(key, L"lost", 2), ERROR_CANTWRITE);
    testing::internal::GetCapturedStderr();
    DWORD cb = 0;
    // The value was taken out of memory again too; otherwise it would be readable now and gone
    // after a restart.
    EXPECT_EQ(RegQueryValueExW(key, L"lost", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Read(win::RegistryHiveFile(HKEY_CURRENT_USER)), before);
    RegCloseKey(key);
}

// Setting a value to what it holds already leaves the hive file alone (the
// next write would fail here); a change of data or of type is written.
TEST_F(WinRegistry, UnchangedValuesDoNotRewriteTheHive) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, L"Software\\Same");
    ASSERT_EQ(SetSz(key, L"Name", L"text"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, L"n", 9), ERROR_SUCCESS);
    const std::string before = Read(win::RegistryHiveFile(HKEY_LOCAL_MACHINE));
    // The prepared failure waits for the next write. The calls down to the second Create change
    // nothing, so a needless write among them would use it up and return an error.
    win::FailNextAtomicWriteForTests(0);
    EXPECT_EQ(SetSz(key, L"name", L"text"), ERROR_SUCCESS);
    // Five ANSI bytes, which become the same stored text as the wide call gave; the comparison is
    // made after the conversion.
    EXPECT_EQ(RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("text"), 5),
              ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, L"n", 9), ERROR_SUCCESS);
    HKEY again = Create(HKEY_LOCAL_MACHINE, L"Software\\Same");
    RegCloseKey(again);
    testing::internal::CaptureStderr();
    const DWORD nine = 9;
    // The same four bytes under another type do count as a change, and this first real write meets
    // the failure that was still waiting.
    EXPECT_EQ(RegSetValueExW(key, L"n", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&nine), sizeof nine),
              ERROR_CANTWRITE);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Read(win::RegistryHiveFile(HKEY_LOCAL_MACHINE)), before);
    // The failure held for one write, so this one reaches the file.
    EXPECT_EQ(SetDword(key, L"n", 10), ERROR_SUCCESS);
    EXPECT_NE(Read(win::RegistryHiveFile(HKEY_LOCAL_MACHINE)), before);
    RegCloseKey(key);
}

// The hive reader on hand-written and damaged texts.
TEST(WinRegHive, ReaderAcceptsRegeditFormsAndRefusesDamage) {
    // Pairs a whole file text with whether the strict reader should accept it.
    struct Case {
        std::string text;
        bool ok;
    };
    const std::string h = "Windows Registry Editor Version 5.00\r\n\r\n";
    // The first three show what is accepted: data continued on the next line after a backslash, a
    // byte order mark, plain line feeds, a hive name in small letters, comments, escaped quotes, a
    // short number and the older header. Among the refused, 123456789 has nine digits where 32
    // bits hold eight, and 300 is more than a byte. The form with a minus, which deletes a key in
    // regedit, is refused as well.
    const Case cases[] = {
        {h + "[HKEY_CURRENT_USER\\A]\r\n\"x\"=hex(7):61,00,00,00,\\\r\n  00,00\r\n@=\"d\"\r\n", true},
        {"\xEF\xBB\xBF" + h + "[hkey_current_user\\A\\B]\n; a comment\n\"q\\\"\"=dword:1\n", true},
        {"REGEDIT4\n[HKEY_CURRENT_USER]\n", true},
        {"", false},
        {"garbage\n", false},
        {h + "\"x\"=dword:1\n", false},            // value before any key
        {h + "[HKEY_LOCAL_MACHINE\\A]\n", false},  // other hive
        {h + "[HKEY_CURRENT_USER\\A\n", false},    // no bracket
        {h + "[HKEY_CURRENT_USER\\\\A]\n", false}, // empty key name
        {h + "[HKEY_CURRENT_USER\\A]\n\"x\"=dword:123456789\n", false},
        {h + "[HKEY_CURRENT_USER\\A]\n\"x\"=hex:1,2,300\n", false},
        {h + "[HKEY_CURRENT_USER\\A]\n\"x\"=\"open\n", false},
        {h + "[HKEY_CURRENT_USER\\A]\n\"x\"=hex(\n", false},
        {h + "[HKEY_CURRENT_USER\\A]\n\"x\"=hex:01,\\", false}, // cut off after a continuation
        {h + "[-HKEY_CURRENT_USER\\A]\n", false},
        {h + "[HKEY_CURRENT_USER\\A]\n\"x\"=\xFF\n", false}, // not UTF-8
    };
    for (const Case& c : cases) {
        // A new tree for each case, so that the check for an empty one after a refusal is not
        // misled by the case before.
        win::RegKey root;
        std::string error;
        const bool ok =
            win::ParseRegFile(std::span(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size()),
                              L"HKEY_CURRENT_USER", root, error);
        EXPECT_EQ(ok, c.ok) << c.text << " -> " << error;
        if (!ok) {
            EXPECT_FALSE(error.empty());
            // A refusal must leave nothing half read behind, even where the damage comes after a
            // sound key line.
            EXPECT_TRUE(root.subkeys.empty() && root.values.empty());
        }
    }

    // UTF-16LE with byte order mark, as regedit writes.
    const std::u16string text16 =
        u"Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\Ä]\r\n\"n\"=\"€\"\r\n";
    std::string bytes = "\xFF\xFE";
    // Puts the low byte of each unit first, as the mark FF FE announces.
    for (char16_t u : text16) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    win::RegKey root;
    std::string error;
    ASSERT_TRUE(
        win::ParseRegFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                          L"HKEY_CURRENT_USER", root, error))
        << error;
    // Looked up with a small ä although the file has the capital, so ignoring case goes beyond
    // ASCII.
    const win::RegKey* a = root.FindSubkey(L"ä");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->FindValue(L"N"), nullptr);
    // The reader keeps text data as UTF-16 with the low byte first: AC 20 for the euro sign and
    // two zero bytes for the terminator. That is two bytes a character, where the wide functions
    // count four.
    EXPECT_EQ(a->FindValue(L"N")->data, std::string("\xAC\x20\0\0", 4));

    // An unpaired surrogate in a key name: the UTF-8 file form cannot hold
    // it, so the file is damaged; read leniently, the name holds U+FFFD and
    // writes and reads back unchanged.
    std::string bad = "\xFF\xFE";
    // The loop runs over the array of the literal and so also over its terminator, whose two bytes
    // are cut off afterwards. \xDE72 is a single unit, the second half of a pair without its
    // first.
    for (char16_t u : u"Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\A\xDE72]\r\n") {
        bad.push_back(static_cast<char>(u & 0xFF));
        bad.push_back(static_cast<char>(u >> 8));
    }
    bad.resize(bad.size() - 2); // the literal's terminator
    const auto badSpan = std::span(reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size());
    win::RegKey strict;
    EXPECT_FALSE(win::ParseRegFile(badSpan, L"HKEY_CURRENT_USER", strict, error));
    win::RegKey lenient;
    // Passing this list is what makes the reader lenient: it goes on past damage and notes it
    // here, where the strict call above gave up.
    std::vector<std::string> skipped;
    ASSERT_TRUE(win::ParseRegFile(badSpan, L"HKEY_CURRENT_USER", lenient, error, &skipped)) << error;
    EXPECT_EQ(skipped.size(), 1u);
    // What the lenient reading kept must pass the strict reader when written, and a second writing
    // must give the same text; otherwise a repaired hive would change with each save.
    const std::string written = win::WriteRegFile(lenient, L"HKEY_CURRENT_USER");
    win::RegKey again;
    ASSERT_TRUE(
        win::ParseRegFile(std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()),
                          L"HKEY_CURRENT_USER", again, error))
        << error;
    EXPECT_EQ(win::WriteRegFile(again, L"HKEY_CURRENT_USER"), written);
    // These three bytes are U+FFFD in UTF-8, so the key was kept under a changed name and not
    // dropped.
    EXPECT_NE(written.find("\xEF\xBF\xBD"), std::string::npos);
}

} // namespace
