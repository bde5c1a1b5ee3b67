#include "cvacaddb/ProductInfo.h"

#include "common/RegKey.h"

namespace {

// The values are read as into a buffer of 1024 bytes of UTF-16: at most 511
// characters and the terminator, which must be there.
constexpr cvreg::TextRules kProductText{.expandable = true, .maxChars = 511, .needsTerminator = true};

} // namespace

ProductInfo::ProductInfo(NoRead) {
    m_keyPath = L"SOFTWARE\\" + m_makerKeyName + L"\\" + m_productNumber + L"\\" + m_version;
}

ProductInfo ProductInfo::WithoutInstallation() {
    return ProductInfo(NoRead{});
}

ProductInfo::ProductInfo() : ProductInfo(NoRead{}) {
    const std::wstring prefix = L"HKEY_LOCAL_MACHINE\\" + m_keyPath + L"\n";
    cvreg::RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, m_keyPath) != ERROR_SUCCESS)
        throw Error{prefix + L"Key kann nicht geöffnet werden."};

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
        const bool ok =
            cvreg::QueryText(key.get(), field.name, *field.target, kProductText) == cvreg::TextRead::Text &&
            !(field.target == &m_instPath && field.target->empty());
        if (!ok) throw Error{prefix + field.name + L": Value kann nicht gelesen werden."};
    }
    m_libPath = m_instPath + L"lib\\" + m_productNumber + L"\\";
    m_helpPath = m_libPath + L"help\\";
}
