// CTVX2DWG: reads the whole conversion settings tree into a CConversionSettings
// and writes a record back into the tree, through the registry's code-page
// interface. One object is made for each read or write; it has at most one key
// open at a time.
//
// Writing keeps the tree whole at every moment: each key's values are written
// in place, and only then are the values and font-set keys that the record no
// longer holds deleted, and the values put into the record's order. A key whose
// writing failed is left with everything it held, so a failure midway never
// leaves a half-empty tree; when everything succeeds the tree is exactly the
// record.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ConvKeySecurity.h"
#include "tvx2dwgconfig/ConversionSettings.h"
#include "tvx2dwgconfig/RegistryMessages.h"
#include "win/WinTypes.h"

class CTVX2DWG {
public:
    explicit CTVX2DWG(MessageSink sink = {});
    ~CTVX2DWG();
    CTVX2DWG(const CTVX2DWG&) = delete;
    CTVX2DWG& operator=(const CTVX2DWG&) = delete;

    // Opens root + "\" + subkey (the root for an empty subkey) under
    // HKEY_LOCAL_MACHINE for reading, or with full access; reads its figures.
    int OpenKey(std::string_view subkey, bool write);
    // Creates or opens the key writable by users with an explicit access list.
    int CreateKey(std::string_view subkey);
    void CloseKey();

    // Reads every section into the record, in the order colours, dimension,
    // group, layer, linestyle, text, template; sections that cannot be read
    // leave their fields as they were. Fails only for a missing record.
    int ReadAll(CConversionSettings* record);
    // Writes every section; non-zero only when all of them were written. An
    // empty template leaves the stored "Template" as it is.
    int WriteAll(const CConversionSettings* record);

    // The full path of the key open last and its figures.
    const std::string& KeyPath() const { return m_keyPath; }
    DWORD SubkeyCount() const { return m_subkeys; }
    DWORD ValueCount() const { return m_values; }

private:
    struct Value {
        std::string name;
        DWORD type = 0;
        std::string data;
    };
    // A value written into the open key, remembered for tidying up.
    struct Written {
        std::string name;
        DWORD type;
        std::string data;
    };

    void Report(RegistryMessage id, LONG status = 0) const;
    bool ReadFigures();
    void SetKeyPath(std::string_view subkey);
    // Makes key the open key and reads its figures; closes it when they cannot be read.
    int TakeKey(HKEY key);
    // Enumerates value `index` of the open key with buffers from its figures.
    LONG EnumValue(DWORD index, Value& value) const;
    // Calls body(value) for each value of the open key; true when all were read.
    // An error is reported as onError (when given); a value that grew meanwhile
    // is passed over when passOverGrown, any other error ends the enumeration.
    template <typename Body>
    bool EachValue(Body body, std::optional<RegistryMessage> onError = RegistryMessage::ValueBuffer,
                   bool passOverGrown = false);
    bool ReadPairs(std::string_view subkey, std::vector<SettingPair>& list);

    int GetColors();
    int GetDimension();
    int GetGroup();
    int GetLayer();
    int GetLinestyle();
    int GetText();
    int GetTemplate();

    bool WriteValue(std::string_view name, DWORD type, std::string_view data);
    bool WriteText(std::string_view name, std::string_view text);
    bool WriteDword(std::string_view name, int setting);
    bool WriteReal(std::string_view name, float value);
    // Deletes the open key's values that were not written and puts the rest
    // into writing order. Only after every write of the key succeeded.
    bool TidyKey();
    // Tidies the open key and closes it; whether it was written whole.
    bool FinishKey();
    bool WritePairs(std::string_view subkey, const std::vector<SettingPair>& list, bool dropEmpty);
    bool DeleteKeyTree(HKEY parent, const std::string& name);

    int UpdateColors();
    int UpdateDimension();
    int UpdateGroup();
    int UpdateLayer();
    int UpdateLinestyle();
    int UpdateText();
    int UpdateTemplate();

    MessageSink m_sink;
    std::string m_root;
    std::string m_keyPath;
    HKEY m_key = nullptr;
    CConversionSettings* m_readRecord = nullptr;
    const CConversionSettings* m_writeRecord = nullptr;
    DWORD m_subkeys = 0;
    DWORD m_maxSubkeyLen = 0;
    DWORD m_values = 0;
    DWORD m_maxValueNameLen = 0;
    DWORD m_maxValueLen = 0;
    // What was written into the open key, and whether a write failed.
    std::vector<Written> m_written;
    bool m_keyFailed = false;
    bool m_keyChanged = false; // a value of the open key was set or deleted
    convtree::ConvKeySecurity m_security;
};
