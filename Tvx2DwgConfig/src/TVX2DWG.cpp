/*
 * Moves the conversion settings between a record and a key tree under HKEY_LOCAL_MACHINE. ReadAll
 * and WriteAll set the record pointer that the Get and Update methods dereference, run them
 * section by section and clear it again. m_key holds one open key at a time, and opening or
 * creating another closes it first. Reading walks a key's values with EachValue. Writing creates
 * the key, notes each value in m_written and, except for the root key, ends with TidyKey, which
 * deletes values not written and restores the order of writing.
 */
#include "tvx2dwgconfig/TVX2DWG.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "common/AnsiText.h"
#include "common/ConversionTree.h"
#include "win/CodePage.h"
#include "win/Registry.h"

namespace {

std::string_view AsText(const std::string& data) {
    return convtree::TextFromData(std::string_view(data));
}

// Also serves REG_DWORD data, which Windows keeps lowest byte first, so settings from 0 to 255
// come out whole. The unsigned cast makes a byte of 0xC8 read as 200 and not as a negative number;
// empty data reads as 0.
int FirstByte(const std::string& data) {
    return data.empty() ? 0 : static_cast<unsigned char>(data[0]);
}

// Registry names compare without regard to case.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false; // one character per byte
    const std::wstring wa = AnsiToWide(a), wb = AnsiToWide(b);
    return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(),
                                static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

// Reads the names of key's subkeys, each at most maxLength - 1 characters.
// False when the enumeration failed before the end; names holds those read.
bool SubkeyNames(HKEY key, DWORD maxLength, std::vector<std::string>& names) {
    names.clear();
    std::string name(maxLength, '\0');
    for (DWORD index = 0;; ++index) {
        // Set again in each round: the call takes the buffer size here, terminator included, and
        // overwrites it with the length of the name found.
        DWORD length = maxLength;
        const LONG rc = RegEnumKeyExA(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) return true;
        if (rc != ERROR_SUCCESS) return false;
        names.emplace_back(name.data(), length);
    }
}

} // namespace

CTVX2DWG::CTVX2DWG(MessageSink sink) : m_sink(std::move(sink)), m_root(convtree::kRoot) {}

CTVX2DWG::~CTVX2DWG() {
    CloseKey();
}

// The message carries m_keyPath, which closing a key does not clear. Without a sink the report is
// dropped.
void CTVX2DWG::Report(RegistryMessage id, LONG status) const {
    if (m_sink) m_sink(MakeRegistryMessage(id, AnsiToWide(m_keyPath), status));
}

void CTVX2DWG::CloseKey() {
    if (m_key) RegCloseKey(m_key);
    m_key = nullptr;
}

// Measures the open key so that EnumValue can size its buffers. The registry gives name lengths
// without the terminator, hence the added 1: a longest name of 12 characters needs 13. The figures
// are a snapshot, and a value that grows afterwards makes EnumValue return ERROR_MORE_DATA.
bool CTVX2DWG::ReadFigures() {
    DWORD subkeys = 0, maxSubkey = 0, values = 0, maxName = 0, maxData = 0;
    if (RegQueryInfoKeyA(m_key, nullptr, nullptr, nullptr, &subkeys, &maxSubkey, nullptr, &values, &maxName,
                         &maxData, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    m_subkeys = subkeys;
    m_maxSubkeyLen = maxSubkey + 1;
    m_values = values;
    m_maxValueNameLen = maxName + 1;
    m_maxValueLen = maxData + 1;
    return true;
}

void CTVX2DWG::SetKeyPath(std::string_view subkey) {
    m_keyPath = m_root;
    if (!subkey.empty()) m_keyPath += "\\" + std::string(subkey);
}

// Takes ownership of the handle. A key that cannot be measured is closed at once, because
// EnumValue would otherwise work with the figures of the key before it.
int CTVX2DWG::TakeKey(HKEY key) {
    m_key = key;
    if (!ReadFigures()) {
        CloseKey();
        return 0;
    }
    return 1;
}

int CTVX2DWG::OpenKey(std::string_view subkey, bool write) {
    CloseKey();
    SetKeyPath(subkey);
    HKEY key = nullptr;
    const LONG rc =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, m_keyPath.c_str(), 0, write ? KEY_ALL_ACCESS : KEY_READ, &key);
    if (rc != ERROR_SUCCESS) {
        // Only a denied read is reported. A missing key, or a key that cannot be opened for
        // writing, shows in the return value alone.
        if (!write && rc == ERROR_ACCESS_DENIED) Report(RegistryMessage::NoReadAccess);
        return 0;
    }
    return TakeKey(key);
}

int CTVX2DWG::CreateKey(std::string_view subkey) {
    CloseKey();
    // m_written and the two flags describe the current key only. Names left over from the key
    // before would make TidyKey spare or rewrite values that do not belong here. OpenKey does not
    // reset them, so TidyKey belongs after CreateKey.
    m_written.clear();
    m_keyFailed = false;
    m_keyChanged = false;
    SetKeyPath(subkey);
    HKEY key = nullptr;
    DWORD disposition = 0;
    // An existing key is opened with its values in place, which lets WriteValue compare with them
    // and TidyKey sort out what is left.
    const LONG rc =
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, m_keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, m_security.Attributes(), &key, &disposition);
    if (rc != ERROR_SUCCESS) {
        Report(rc == ERROR_ACCESS_DENIED ? RegistryMessage::NoWriteAccess : RegistryMessage::CreateKeyFailed,
               rc);
        return 0;
    }
    return TakeKey(key);
}

// Fills value only on success; after an error it still holds what the previous call put there.
LONG CTVX2DWG::EnumValue(DWORD index, Value& value) const {
    std::string name(m_maxValueNameLen, '\0');
    std::string data(m_maxValueLen, '\0');
    DWORD nameLength = m_maxValueNameLen;
    DWORD dataSize = m_maxValueLen;
    DWORD type = 0;
    const LONG rc = RegEnumValueA(m_key, index, name.data(), &nameLength, nullptr, &type,
                                  reinterpret_cast<BYTE*>(data.data()), &dataSize);
    if (rc != ERROR_SUCCESS) return rc;
    name.resize(nameLength);
    data.resize(dataSize);
    value.name = std::move(name);
    value.type = type;
    value.data = std::move(data);
    return ERROR_SUCCESS;
}

// Walks the values by index and returns true only when the end was reached. The body must not add
// or delete values, since that shifts the indexes; TidyKey collects the names first for this
// reason. With passOverGrown, a value that outgrew the buffer is skipped, though still reported if
// onError is set; any other error ends the walk.
template <typename Body>
bool CTVX2DWG::EachValue(Body body, std::optional<RegistryMessage> onError, bool passOverGrown) {
    Value value;
    for (DWORD index = 0;; ++index) {
        const LONG rc = EnumValue(index, value);
        if (rc == ERROR_NO_MORE_ITEMS) return true;
        if (rc != ERROR_SUCCESS) {
            if (onError) Report(*onError);
            if (passOverGrown && rc == ERROR_MORE_DATA) continue;
            return false;
        }
        body(value);
    }
}

// ---------------------------------------------------------------- reading

bool CTVX2DWG::ReadPairs(std::string_view subkey, std::vector<SettingPair>& list) {
    if (!OpenKey(subkey, false)) return false;
    // Cleared only once the key is open, so a key that cannot be opened leaves the record's list
    // as it was.
    list.clear();
    EachValue([&](const Value& value) {
        if (value.type == REG_SZ) list.push_back({value.name, std::string(AsText(value.data))});
    });
    CloseKey();
    return true;
}

int CTVX2DWG::GetColors() {
    // Stops at the first list whose key cannot be opened; the lists after it keep what the record
    // held.
    CConversionSettings& r = *m_readRecord;
    return ReadPairs(convtree::kColorPen, r.Pen) && ReadPairs(convtree::kColorLineWeight, r.LineWeight) &&
           ReadPairs(convtree::kColorFill, r.Fill);
}

int CTVX2DWG::GetDimension() {
    CConversionSettings& r = *m_readRecord;
    int result = 1;
    if (OpenKey(convtree::kDimension, false)) {
        // A value that grew meanwhile is passed over; any other error ends the key.
        EachValue(
            [&](const Value& value) {
                if (value.name == convtree::kStil)
                    r.Stil = AsText(value.data);
                else if (value.name == convtree::kACADKoord)
                    r.ACADKoord = FirstByte(value.data) != 0 ? 1 : 0;
                else if (value.name == convtree::kTolDezimal)
                    r.TolDezimal = FirstByte(value.data);
            },
            RegistryMessage::ValueBuffer, true);
        CloseKey();
    } else {
        // The arrows have a key of their own and are still read; only the result remembers the
        // failure.
        result = 0;
    }
    if (!OpenKey(convtree::kDimensionArrows, false)) return 0;
    EachValue([&](const Value& value) {
        // The value's name is the arrow's index in decimal. Names that are no number, or lie past
        // the end of Arrows, are ignored, which keeps the index in range.
        unsigned kind = 0;
        if (value.type == REG_SZ && convtree::ParseDecimalName(std::string_view(value.name), kind) &&
            kind < r.Arrows.size())
            r.Arrows[kind] = AsText(value.data);
    });
    CloseKey();
    return result;
}

int CTVX2DWG::GetGroup() {
    CConversionSettings& r = *m_readRecord;
    if (!OpenKey(convtree::kGroup, false)) return 0;
    // A value the key does not hold leaves its field in the record untouched, so defaults set
    // beforehand survive. The three on/off settings are brought to 0 or 1 whatever byte was
    // stored.
    EachValue([&](const Value& value) {
        const std::string& name = value.name;
        if (name == convtree::kTVXGruppen)
            r.TVXGruppen = FirstByte(value.data);
        else if (name == convtree::kSchraffur)
            r.Schraffur = FirstByte(value.data);
        else if (name == convtree::kGroupColor)
            r.Color = FirstByte(value.data);
        else if (name == convtree::kInteraktiv)
            r.Interaktiv = FirstByte(value.data) != 0 ? 1 : 0;
        else if (name == convtree::kDopSchraffur)
            r.DopSchraffur = FirstByte(value.data) != 0 ? 1 : 0;
        else if (name == convtree::kTyp)
            r.Typ = AsText(value.data);
        else if (name == convtree::kAbstand)
            r.Abstand = convtree::LeadingReal(AsText(value.data));
        else if (name == convtree::kWinkel)
            r.Winkel = convtree::LeadingReal(AsText(value.data));
    });
    CloseKey();
    return 1;
}

int CTVX2DWG::GetLayer() {
    CConversionSettings& r = *m_readRecord;
    if (!OpenKey(convtree::kLayer, false)) return 0;
    // "Layer" holds the single value "Info": only its first value counts.
    Value value;
    const LONG rc = EnumValue(0, value);
    // An empty key is no error: Info keeps its value and the two lists are still read. Any other
    // failure ends the section before them.
    if (rc != ERROR_SUCCESS && rc != ERROR_NO_MORE_ITEMS) {
        Report(RegistryMessage::LayerEntryTooLong);
        CloseKey();
        return 0;
    }
    if (rc == ERROR_SUCCESS && value.name == convtree::kInfo) r.Info = FirstByte(value.data) != 0 ? 1 : 0;
    CloseKey();
    return ReadPairs(convtree::kLayerLayer2Layer, r.Layer2Layer) &&
           ReadPairs(convtree::kLayerPen2Layer, r.Pen2Layer);
}

int CTVX2DWG::GetLinestyle() {
    CConversionSettings& r = *m_readRecord;
    if (!OpenKey(convtree::kLinestyle, false)) return 0;
    r.Linestyle.clear();
    EachValue([&](const Value& value) {
        if (value.type != REG_SZ) return;
        const std::string_view text = AsText(value.data);
        LinestyleEntry entry{value.name, {}, {}};
        // Splits at the first '@': "a.lin@DASHED" gives the file "a.lin" and the linetype
        // "DASHED". Without one the entry is kept with an empty file name, and UpdateLinestyle
        // later writes it back with a leading '@'.
        const std::size_t at = text.find('@');
        if (at == std::string_view::npos) {
            Report(RegistryMessage::LinestyleSeparator);
            entry.linetype = text;
        } else {
            entry.file = text.substr(0, at);
            entry.linetype = text.substr(at + 1);
        }
        r.Linestyle.push_back(std::move(entry));
    });
    CloseKey();
    return 1;
}

int CTVX2DWG::GetText() {
    CConversionSettings& r = *m_readRecord;
    if (!OpenKey(convtree::kText, false)) return 0;
    EachValue(
        [&](const Value& value) {
            // Absatz is capped at 2, so a stored 7 becomes 2.
            if (value.name == convtree::kAbsatz)
                r.Absatz = std::min(FirstByte(value.data), 2);
            else if (value.name == convtree::kAbsatzfaktor)
                r.Absatzfaktor = convtree::LeadingReal(AsText(value.data));
            else if (value.name == convtree::kEinzeilenfaktor)
                r.Einzeilenfaktor = convtree::LeadingReal(AsText(value.data));
            else if (value.name == convtree::kZeilenabstandsfaktor)
                r.Zeilenabstandsfaktor = convtree::LeadingReal(AsText(value.data));
        },
        std::nullopt, true);

    // The subkeys of "Text" are exactly the font sets.
    r.ClearFontSets();
    // The names are collected completely before any set is read, because OpenKey in the loop below
    // closes the "Text" key that is being enumerated.
    std::vector<std::string> names;
    const bool listed = SubkeyNames(m_key, m_maxSubkeyLen, names);
    for (const std::string& name : names)
        r.AddFontSet(name);
    if (!listed) {
        Report(RegistryMessage::FontSetNames);
        CloseKey();
        return 0;
    }
    CloseKey();

    for (std::size_t i = 0; i < static_cast<std::size_t>(r.FontSetCount()); ++i) {
        FontSet& set = r.FontSetAt(i);
        // A set whose key cannot be opened ends the section, and the sets after it are not filled
        // from the registry.
        if (!OpenKey(std::string(convtree::kText) + "\\" + set.Name(), false)) return 0;
        EachValue(
            [&](const Value& value) {
                // Two names are reserved for the set's style and font file; every other text value
                // is taken as a character replacement, with the character as its name.
                if (value.type != REG_SZ) return;
                if (value.name == convtree::kAutoCADStil)
                    set.style = AsText(value.data);
                else if (value.name == convtree::kFontDat)
                    set.fontFile = AsText(value.data);
                else
                    set.entries.push_back({value.name, std::string(AsText(value.data))});
            },
            RegistryMessage::FontSetValueBuffer, true);
        CloseKey();
    }
    return 1;
}

int CTVX2DWG::GetTemplate() {
    CConversionSettings& r = *m_readRecord;
    // The empty subkey stands for the root key itself, where the template is a value beside the
    // section keys.
    if (!OpenKey("", false)) return 0;
    EachValue([&](const Value& value) {
        if (value.name == convtree::kTemplate) r.Template = AsText(value.data);
    });
    CloseKey();
    return 1;
}

// Each section is tried whatever became of the one before, and the results are not passed on: 1
// means that a record was given, not that every key could be read.
int CTVX2DWG::ReadAll(CConversionSettings* record) {
    if (!record) return 0;
    m_readRecord = record;
    GetColors();
    GetDimension();
    GetGroup();
    GetLayer();
    GetLinestyle();
    GetText();
    GetTemplate();
    m_readRecord = nullptr;
    CloseKey();
    return 1;
}

// ---------------------------------------------------------------- writing

bool CTVX2DWG::WriteValue(std::string_view name, DWORD type, std::string_view data) {
    const std::string valueName(name);
    // Noted before the comparison, so that TidyKey also counts an unchanged value as written and
    // does not delete it.
    m_written.push_back({valueName, type, std::string(data)});
    // A value that already holds this data is left alone.
    DWORD storedType = 0;
    DWORD storedSize = 0;
    // Type and size are asked for first, and the data is fetched only if both match. The second
    // query checks them again because the value may have changed in between.
    if (RegQueryValueExA(m_key, valueName.c_str(), nullptr, &storedType, nullptr, &storedSize) ==
            ERROR_SUCCESS &&
        storedType == type && storedSize == data.size()) {
        std::string stored(storedSize, '\0');
        if (RegQueryValueExA(m_key, valueName.c_str(), nullptr, &storedType,
                             reinterpret_cast<BYTE*>(stored.data()), &storedSize) == ERROR_SUCCESS &&
            storedType == type && stored.size() == storedSize && stored == data)
            return true;
    }
    m_keyChanged = true;
    const LONG rc =
        RegSetValueExA(m_key, valueName.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                       static_cast<DWORD>(data.size()));
    if (rc != ERROR_SUCCESS) {
        // The entry is taken back because the key does not hold this data; m_keyFailed then makes
        // TidyKey leave the whole key alone.
        m_written.pop_back();
        m_keyFailed = true;
        return false;
    }
    return true;
}

bool CTVX2DWG::WriteText(std::string_view name, std::string_view text) {
    // Stored with the terminating null (REG_SZ as the platform has it); a
    // text read back with or without one is written with exactly one.
    std::string data(convtree::TextFromData(text));
    data += '\0';
    return WriteValue(name, REG_SZ, data);
}

bool CTVX2DWG::WriteDword(std::string_view name, int setting) {
    const auto bytes = convtree::DwordBytes(setting);
    return WriteValue(name, REG_DWORD,
                      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Keeps the user's spelling of a number. If "1.0" is stored and the record holds 1, the stored
// text itself goes to WriteText, where it is noted for TidyKey and normally found unchanged. A
// missing value, another type, or data of 64 bytes or more gets the freshly formatted number.
bool CTVX2DWG::WriteReal(std::string_view name, float value) {
    // A stored text that reads as the same number stays as it is ("1.0").
    const std::string valueName(name);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(m_key, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_SZ && size > 0 && size < 64) {
        std::string stored(size, '\0');
        if (RegQueryValueExA(m_key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(stored.data()),
                             &size) == ERROR_SUCCESS &&
            type == REG_SZ && size <= stored.size()) {
            stored.resize(size);
            if (convtree::LeadingReal(stored) == value) return WriteText(name, stored);
        }
    }
    return WriteText(name, convtree::FormatReal(value));
}

bool CTVX2DWG::TidyKey() {
    // After a failed write the value's name is missing from m_written, so going on would delete
    // the old value that is still stored.
    if (!m_key || m_keyFailed) return false;

    auto valueNames = [this](std::vector<std::string>& names) {
        names.clear();
        // Measured again because the writes may have added names or data longer than those found
        // when the key was opened.
        if (!ReadFigures()) return false;
        return EachValue([&](const Value& value) { names.push_back(value.name); }, std::nullopt);
    };
    auto wasWritten = [this](const std::string& name) {
        return std::any_of(m_written.begin(), m_written.end(),
                           [&](const Written& w) { return SameName(w.name, name); });
    };

    // Values the record no longer holds.
    std::vector<std::string> names;
    if (!valueNames(names)) return false;
    for (const std::string& name : names) {
        if (wasWritten(name)) continue;
        if (RegDeleteValueA(m_key, name.c_str()) != ERROR_SUCCESS) return false;
        m_keyChanged = true;
    }
    // A key that already held every value as written keeps its order.
    if (!m_keyChanged) return true;

    // The order of writing: each name at its first write, with its last data.
    std::vector<Written> order;
    for (const Written& w : m_written) {
        // Writing A=1, B=2 and then a=3 gives the order A=3, B=2: names match without regard to
        // case, the first write fixes the place and spelling, the last one the type and data.
        auto it = std::find_if(order.begin(), order.end(),
                               [&](const Written& o) { return SameName(o.name, w.name); });
        if (it == order.end())
            order.push_back(w);
        else {
            it->type = w.type;
            it->data = w.data;
        }
    }
    if (!valueNames(names)) return false;
    // The longest start of the writing order that the key already holds in
    // that order stays; the values after it move to the end one by one.
    std::size_t same = 0;
    // With the writing order A, B, C and a key holding A, C, B, A matches at 0 and B at 2, after
    // which no C follows, so same is 2. Only C is then deleted and set again, which leaves A, B,
    // C. If all names are found in order, nothing is moved.
    for (std::size_t at = 0; same < order.size(); ++same, ++at) {
        while (at < names.size() && !SameName(names[at], order[same].name))
            ++at;
        if (at == names.size()) break;
    }
    // A value deleted and set again moves to the end of the key.
    for (std::size_t i = same; i < order.size(); ++i) {
        const Written& w = order[i];
        if (RegDeleteValueA(m_key, w.name.c_str()) != ERROR_SUCCESS ||
            RegSetValueExA(m_key, w.name.c_str(), 0, w.type, reinterpret_cast<const BYTE*>(w.data.data()),
                           static_cast<DWORD>(w.data.size())) != ERROR_SUCCESS)
            return false;
    }
    return true;
}

bool CTVX2DWG::WritePairs(std::string_view subkey, const std::vector<SettingPair>& list, bool dropEmpty) {
    if (!CreateKey(subkey)) return false;
    for (const SettingPair& pair : list) {
        // A pair skipped here is not in m_written, so TidyKey deletes the value stored for it
        // earlier.
        if (dropEmpty && pair.value.empty()) continue;
        // The remaining pairs are still written after a failure, but FinishKey then returns false.
        if (!WriteText(pair.name, pair.value)) Report(RegistryMessage::WriteValueFailed);
    }
    return FinishKey();
}

bool CTVX2DWG::FinishKey() {
    const bool ok = TidyKey();
    CloseKey();
    return ok;
}

bool CTVX2DWG::DeleteKeyTree(HKEY parent, const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
    // A list cut short leaves children behind, and deleting the key then fails.
    std::vector<std::string> children;
    // RegDeleteKey refuses a key that has subkeys, so the children go first. 256 is enough for any
    // name, as the registry limits key names to 255 characters. The list is complete before the
    // first deletion because deleting would shift the enumeration's indexes.
    SubkeyNames(key, 256, children);
    bool ok = true;
    for (const std::string& c : children)
        ok = DeleteKeyTree(key, c) && ok;
    // Closed before the deletion, since a deleted key only disappears once its last handle is
    // closed.
    RegCloseKey(key);
    return ok && RegDeleteKeyA(parent, name.c_str()) == ERROR_SUCCESS;
}

int CTVX2DWG::UpdateColors() {
    const CConversionSettings& r = *m_writeRecord;
    // Each result gets its own variable so that a failure in one list does not keep the others
    // from being written.
    const bool pen = WritePairs(convtree::kColorPen, r.Pen, false);
    const bool weight = WritePairs(convtree::kColorLineWeight, r.LineWeight, false);
    const bool fill = WritePairs(convtree::kColorFill, r.Fill, false);
    return pen && weight && fill;
}

int CTVX2DWG::UpdateDimension() {
    const CConversionSettings& r = *m_writeRecord;
    bool ok = false;
    if (CreateKey(convtree::kDimension)) {
        // An empty Stil is not written, and TidyKey then removes the one stored before.
        if (!r.Stil.empty() && !WriteText(convtree::kStil, r.Stil)) Report(RegistryMessage::WriteValueFailed);
        WriteDword(convtree::kACADKoord, r.ACADKoord);
        WriteDword(convtree::kTolDezimal, r.TolDezimal);
        // Must run before the next CreateKey, which closes this key and clears m_written.
        ok = TidyKey();
    }
    if (CreateKey(convtree::kDimensionArrows)) {
        // Every slot is written, empty ones included, under its index as the name; GetDimension
        // parses that name back into the index.
        for (std::size_t i = 0; i < r.Arrows.size(); ++i)
            WriteText(convtree::DecimalName(static_cast<long long>(i)), r.Arrows[i]);
        ok = TidyKey() && ok;
    } else {
        ok = false;
    }
    CloseKey();
    return ok;
}

int CTVX2DWG::UpdateGroup() {
    const CConversionSettings& r = *m_writeRecord;
    if (!CreateKey(convtree::kGroup)) return 0;
    // The order of these calls is the order TidyKey gives the values when it has to rearrange the
    // key, so moving a line changes the stored order.
    WriteDword(convtree::kSchraffur, r.Schraffur);
    WriteDword(convtree::kTVXGruppen, r.TVXGruppen);
    WriteDword(convtree::kInteraktiv, r.Interaktiv);
    WriteDword(convtree::kDopSchraffur, r.DopSchraffur);
    WriteDword(convtree::kGroupColor, r.Color);
    WriteReal(convtree::kWinkel, r.Winkel);
    WriteReal(convtree::kAbstand, r.Abstand);
    if (!r.Typ.empty()) WriteText(convtree::kTyp, r.Typ);
    return FinishKey();
}

int CTVX2DWG::UpdateLayer() {
    const CConversionSettings& r = *m_writeRecord;
    bool ok = false;
    if (CreateKey(convtree::kLayer)) {
        WriteDword(convtree::kInfo, r.Info);
        // Tidying removes every value but Info, which is what lets GetLayer look at the first
        // value alone.
        ok = FinishKey();
    }
    // A pair whose layer name was emptied is dropped.
    ok = WritePairs(convtree::kLayerLayer2Layer, r.Layer2Layer, true) && ok;
    ok = WritePairs(convtree::kLayerPen2Layer, r.Pen2Layer, true) && ok;
    return ok;
}

int CTVX2DWG::UpdateLinestyle() {
    const CConversionSettings& r = *m_writeRecord;
    if (!CreateKey(convtree::kLinestyle)) return 0;
    for (const LinestyleEntry& entry : r.Linestyle)
        if (!WriteText(entry.number, entry.file + "@" + entry.linetype))
            Report(RegistryMessage::WriteValueFailed);
    return FinishKey();
}

int CTVX2DWG::UpdateText() {
    const CConversionSettings& r = *m_writeRecord;
    if (!CreateKey(convtree::kText)) return 0;
    WriteDword(convtree::kAbsatz, r.Absatz);
    WriteReal(convtree::kAbsatzfaktor, r.Absatzfaktor);
    WriteReal(convtree::kEinzeilenfaktor, r.Einzeilenfaktor);
    WriteReal(convtree::kZeilenabstandsfaktor, r.Zeilenabstandsfaktor);
    // Tidying touches only the values of "Text"; the font sets are subkeys and are dealt with
    // below.
    bool ok = FinishKey();

    for (const FontSet& set : r.FontSets()) {
        const std::string subkey = std::string(convtree::kText) + "\\" + set.Name();
        // An invalid name must not reach CreateKey, as it becomes part of a key path. Either
        // failure returns before the clean-up at the end, so no stored set is removed.
        if (!CConversionSettings::IsValidFontSetName(set.Name()) || !CreateKey(subkey)) {
            m_keyPath = m_root + "\\" + subkey;
            Report(RegistryMessage::UpdateTextOpen);
            return 0;
        }
        for (const CharReplacement& entry : set.entries)
            if (!WriteText(entry.character, entry.replacement)) Report(RegistryMessage::WriteValueFailed);
        // A failure of these two writes is not reported by itself, but it sets m_keyFailed and so
        // makes FinishKey return false.
        WriteText(convtree::kAutoCADStil, set.style);
        WriteText(convtree::kFontDat, set.fontFile);
        ok = FinishKey() && ok;
    }
    // If anything failed, the keys of removed sets stay: nothing is deleted until the new state is
    // stored in full.
    if (!ok) return 0;

    // Every font set is written: the keys of removed sets go.
    if (!OpenKey(convtree::kText, true)) return 0;
    std::vector<std::string> names;
    if (!SubkeyNames(m_key, m_maxSubkeyLen, names)) ok = false;
    std::vector<std::string> stale;
    // Compared without regard to case, as the registry does. A set renamed from "Norm" to "NORM"
    // still has the same key, and an exact comparison would delete the set just written.
    for (const std::string& found : names) {
        const auto& sets = r.FontSets();
        if (std::none_of(sets.begin(), sets.end(),
                         [&](const FontSet& s) { return SameName(s.Name(), found); }))
            stale.push_back(found);
    }
    for (const std::string& s : stale)
        ok = DeleteKeyTree(m_key, s) && ok;
    CloseKey();
    return ok;
}

int CTVX2DWG::UpdateTemplate() {
    // Profiles do not hold the template: a record without one keeps the stored template.
    if (m_writeRecord->Template.empty()) return 1;
    if (!CreateKey("")) return 0;
    const bool ok = WriteText(convtree::kTemplate, m_writeRecord->Template);
    // Closed without TidyKey, which would delete every other value of the root key.
    CloseKey();
    return ok;
}

int CTVX2DWG::WriteAll(const CConversionSettings* record) {
    if (!record) return 0;
    m_writeRecord = record;
    int ok = UpdateColors();
    // The call stands to the left of &&, so each section is written even after an earlier one
    // failed, and the result is 1 only if all succeeded.
    ok = UpdateDimension() && ok;
    ok = UpdateGroup() && ok;
    ok = UpdateLayer() && ok;
    ok = UpdateLinestyle() && ok;
    ok = UpdateText() && ok;
    ok = UpdateTemplate() && ok;
    m_writeRecord = nullptr;
    CloseKey();
    return ok;
}
