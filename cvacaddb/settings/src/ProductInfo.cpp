#include "cvacaddb/ProductInfo.h"

#include "win/Registry.h"

namespace {

// The values are read into a buffer of 1024 bytes of UTF-16: 511 characters
// and the terminator.
constexpr DWORD kValueChars = 512;

// Closes the product key on every way out of the constructor.
class KeyCloser {
public:
    explicit KeyCloser(HKEY key) : m_key(key) {}
    ~KeyCloser() { RegCloseKey(m_key); }
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;

private:
    HKEY m_key;
};

// A text value as stored: REG_SZ or REG_EXPAND_SZ (not expanded), whole
// characters, ending with its terminator, fitting the buffer.
bool ReadProductText(HKEY key, const wchar_t* name, std::wstring& text) {
    wchar_t buffer[kValueChars] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof buffer;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    if (size % sizeof(wchar_t) != 0) return false;
    const DWORD chars = size / sizeof(wchar_t);
    if (chars == 0) {
        text.clear();
        return true;
    }
    if (buffer[chars - 1] != L'\0') return false;
    text.assign(buffer, chars - 1);
    return true;
}

} // namespace

ProductInfo::ProductInfo(NoRead) {
    m_keyPath = L"SOFTWARE\\" + m_makerKeyName + L"\\" + m_productNumber + L"\\" + m_version;
}

ProductInfo ProductInfo::WithoutInstallation() {
    return ProductInfo(NoRead{});
}

ProductInfo::ProductInfo() : ProductInfo(NoRead{}) {
    const std::wstring prefix = L"HKEY_LOCAL_MACHINE\\" + m_keyPath + L"\n";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, m_keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        throw Error{prefix + L"Key kann nicht geöffnet werden."};
    const KeyCloser closer(key);

    struct Field {
        const wchar_t* name;
        std::wstring* target;
    };
    const Field fields[] = {{L"Location", &m_instPath},
                            {L"AcadVer", &m_acadVersion},
                            {L"ProductName", &m_productName},
                            {L"AcadProfileTemplate", &m_acadProfileTemplate}};
    for (const Field& field : fields) {
        // An empty Location would make every library path relative to the
        // current folder, so it counts as unreadable.
        const bool ok = ReadProductText(key, field.name, *field.target) &&
                        !(field.target == &m_instPath && field.target->empty());
        if (!ok) throw Error{prefix + field.name + L": Value kann nicht gelesen werden."};
    }
    m_libPath = m_instPath + L"lib\\" + m_productNumber + L"\\";
    m_helpPath = m_libPath + L"help\\";
}
