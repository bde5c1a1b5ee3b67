/*
 * Reads the conversion settings: one key of the tree is opened on construction, then queried by
 * name or walked value by value. The pen functions at the end build on it, each opening its keys
 * anew, so they see the registry as it is at the call. A missing key or value is no error to them
 * but yields a fallback result.
 */
#include "common/ConvTreeKey.h"

#include <cstring>
#include <vector>

#include "win/Registry.h"

namespace convtree {

namespace {

// Copies the bytes because registry data in a byte buffer need not be aligned for wide characters.
// An odd last byte is dropped: 5 bytes give 2 characters.
std::wstring WideFromBytes(std::span<const BYTE> data) {
    std::wstring text(data.size() / sizeof(WCHAR), L'\0');
    if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * sizeof(WCHAR));
    return text;
}

// An enumeration retries a value whose name or data grew since the key's
// figures were taken (another program wrote it meanwhile) this many times.
constexpr int kEnumRetries = 3;

} // namespace

// TextFromData returns a view into the temporary string, so the copy has to be made within this
// same expression.
std::wstring ConvTreeKey::Value::Text() const {
    return std::wstring(TextFromData(WideFromBytes(data)));
}

// An empty subkey opens the root itself. A failed open is kept in m_status, which the enumerations
// return later.
ConvTreeKey::ConvTreeKey(std::wstring_view subkey, std::wstring_view root) {
    std::wstring path(root);
    if (!subkey.empty()) {
        path += L'\\';
        path += subkey;
    }
    m_status = m_key.Open(HKEY_LOCAL_MACHINE, path);
}

std::optional<std::wstring> ConvTreeKey::QueryText(std::wstring_view name, std::size_t maxChars) const {
    std::wstring text;
    if (cvreg::QueryText(m_key.get(), std::wstring(name).c_str(), text,
                         {.expandable = false, .maxChars = maxChars}) != cvreg::TextRead::Text)
        return std::nullopt;
    return text;
}

// Works for any value type. Empty data gives 0, whereas a missing value, or one that grew between
// the size query and the read, gives nullopt.
std::optional<int> ConvTreeKey::QueryFirstByte(std::wstring_view name) const {
    if (!m_key.IsOpen()) return std::nullopt;
    const std::wstring valueName(name);
    DWORD size = 0;
    if (RegQueryValueExW(m_key.get(), valueName.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<BYTE> data(size);
    if (RegQueryValueExW(m_key.get(), valueName.c_str(), nullptr, nullptr, data.data(), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    data.resize(size);
    return FirstByte(data);
}

LONG ConvTreeKey::ForEachValue(const std::function<bool(const Value&)>& visit) const {
    // An unopened key reports why opening failed; a success status without a key becomes
    // ERROR_INVALID_HANDLE, so the caller never takes it for an empty key.
    if (!m_key.IsOpen()) return m_status == ERROR_SUCCESS ? ERROR_INVALID_HANDLE : m_status;
    DWORD maxName = 0;
    DWORD maxData = 0;
    LONG rc = RegQueryInfoKeyW(m_key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               &maxName, &maxData, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    // The reported name length leaves out the terminating null. The spare data byte keeps the
    // buffer non-empty when no value holds data.
    std::vector<wchar_t> name(maxName + 1);
    std::vector<BYTE> data(maxData + 1);
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = 0;
        DWORD type = 0;
        DWORD size = 0;
        // Tries the same index again with larger buffers, at most three times in all. Both lengths
        // are reset for each attempt because the call overwrites them.
        for (int attempt = 0;; ++attempt) {
            nameLength = static_cast<DWORD>(name.size());
            size = static_cast<DWORD>(data.size());
            rc = RegEnumValueW(m_key.get(), index, name.data(), &nameLength, nullptr, &type, data.data(),
                               &size);
            if (rc != ERROR_MORE_DATA || attempt + 1 == kEnumRetries) break;
            if (RegQueryInfoKeyW(m_key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 &maxName, &maxData, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            // The buffers only grow, so the space gained for one value serves the later ones too.
            name.resize(std::max<std::size_t>(name.size(), maxName + 1));
            data.resize(std::max<std::size_t>(data.size(), std::max<DWORD>(maxData, size) + 1));
        }
        if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS) return rc;
        // The value only views the shared buffers, which the next round overwrites; a visitor
        // copies what it wants to keep.
        const Value value{std::wstring_view(name.data(), nameLength), type,
                          std::span<const BYTE>(data.data(), size)};
        // A visitor that returns false ends the walk early, and that still counts as success.
        if (!visit(value)) return ERROR_SUCCESS;
    }
}

// Needs no retry, as the buffer holds the longest name a key can have. The name passed to the
// visitor is valid only during the call.
LONG ConvTreeKey::ForEachSubkey(const std::function<bool(std::wstring_view)>& visit) const {
    if (!m_key.IsOpen()) return m_status == ERROR_SUCCESS ? ERROR_INVALID_HANDLE : m_status;
    DWORD maxSubkey = 0;
    LONG rc = RegQueryInfoKeyW(m_key.get(), nullptr, nullptr, nullptr, nullptr, &maxSubkey, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    // Key names are at most 255 characters.
    std::vector<wchar_t> name(std::max<DWORD>(maxSubkey, 255) + 1);
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        rc = RegEnumKeyExW(m_key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS) return rc;
        if (!visit(std::wstring_view(name.data(), length))) return ERROR_SUCCESS;
    }
}

// Looks up the pen by its decimal name, pen 7 as "7". A missing value, or a text over 127
// characters, gives colour 1, but a text without a leading number gives 0.
int ConvPenColor(int pen) {
    const ConvTreeKey key(L"Color\\Pen");
    const std::optional<std::wstring> text = key.QueryText(DecimalNameW(pen), 127);
    return text ? LeadingInt(*text) : 1;
}

// A missing weight, or a text over 15 characters, gives 0, the same as a stored "0".
int ConvPenLineWeight(std::wstring_view penName) {
    const ConvTreeKey key(L"Color\\LineWeight");
    const std::optional<std::wstring> text = key.QueryText(penName, 15);
    return text ? LineWeightFromText(*text) : 0;
}

// Joins the two pen tables into a map from colour to lineweight. If pen "3" has colour "5" and
// weight "25", the map gets 5 -> 25. When several pens share a colour, the one enumerated last
// wins.
std::unordered_map<int, int> ConvLineWeightMap() {
    std::unordered_map<int, int> map;
    const ConvTreeKey pens(L"Color\\Pen");
    if (!pens.IsOpen()) return map;
    const ConvTreeKey weights(L"Color\\LineWeight");
    pens.ForEachValue([&](const ConvTreeKey::Value& value) {
        // Returning true here and below skips just this pen; false would end the walk.
        if (value.type != REG_SZ) return true;
        const std::optional<std::wstring> weightText = weights.QueryText(value.name, 15);
        if (!weightText) return true;
        const int weight = LineWeightFromText(*weightText);
        // Weight 0 stands for no usable setting and gets no entry, while the negative codes such
        // as -1 for "ByLayer" are kept.
        if (weight == 0) return true;
        map[LeadingInt(value.Text())] = weight;
        return true;
    });
    return map;
}

} // namespace convtree
