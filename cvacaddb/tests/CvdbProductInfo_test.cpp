/*
 * Checks how ProductInfo builds itself from the product's registry key and how it reports a key it
 * cannot use. WriteProduct lays down a complete set of values, a test then spoils or adds one, and
 * constructing ProductInfo either succeeds or throws an Error whose text names the key and, where
 * one is at fault, the value. The library and help folders are derived from Location, while
 * version and revision do not come from the registry. WriteProduct must run before a change, since
 * it overwrites the same values.
 */
#include "cvacaddb/ProductInfo.h"

#include <functional>
#include <string>
#include <vector>

#include "CvdbTestRoot.h"

namespace {

using cvdbtest::kProductKey;

class CvdbProductInfo : public cvdbtest::ServicesRoot {
protected:
    // Location is the only value that varies, since the folders are derived from it.
    void WriteProduct(const std::wstring& location) {
        SetText(HKEY_LOCAL_MACHINE, kProductKey, L"Location", location);
        SetText(HKEY_LOCAL_MACHINE, kProductKey, L"AcadVer", L"R24.0");
        SetText(HKEY_LOCAL_MACHINE, kProductKey, L"ProductName", L"Corvane 2024");
        SetText(HKEY_LOCAL_MACHINE, kProductKey, L"AcadProfileTemplate", L"C:\\P\\acad\\t.arg");
    }
    // The error text of a construction that fails, "" when it succeeds.
    static std::wstring ErrorOf() {
        // Only ProductInfo::Error is caught; another exception would escape and fail the test.
        try {
            ProductInfo info;
        } catch (const ProductInfo::Error& error) {
            return error.text;
        }
        return L"";
    }
};

// Error texts start with the full key path and a line break, then the value's name if one is
// concerned.
const std::wstring kPrefix = L"HKEY_LOCAL_MACHINE\\" + kProductKey + L"\n";

TEST_F(CvdbProductInfo, ReadsTheInstallationAndDerivesItsFolders) {
    WriteProduct(L"C:\\Program Files\\Wexmoor\\Corvane 2024\\");
    // Revision and version are the module's own, whatever the key holds.
    SetText(HKEY_LOCAL_MACHINE, kProductKey, L"Version", L"9.99");
    SetDword(HKEY_LOCAL_MACHINE, kProductKey, L"Revision", 7);
    const ProductInfo info;
    EXPECT_EQ(info.InstPath(), L"C:\\Program Files\\Wexmoor\\Corvane 2024\\");
    EXPECT_EQ(info.LibPath(), L"C:\\Program Files\\Wexmoor\\Corvane 2024\\lib\\Q9Z4\\");
    EXPECT_EQ(info.HelpPath(), L"C:\\Program Files\\Wexmoor\\Corvane 2024\\lib\\Q9Z4\\help\\");
    EXPECT_EQ(info.AcadVersion(), L"R24.0");
    EXPECT_EQ(info.ProductName(), L"Corvane 2024");
    EXPECT_EQ(info.AcadProfileTemplate(), L"C:\\P\\acad\\t.arg");
    EXPECT_EQ(info.Version(), L"5.30");
    EXPECT_EQ(info.PreRelease(), L"A");
    EXPECT_EQ(info.Revision(), 0);
    EXPECT_EQ(info.ReleaseID(), 30);
    EXPECT_EQ(info.KeyPath(), kProductKey);
}

TEST_F(CvdbProductInfo, MissingKeyIsAnError) {
    EXPECT_EQ(ErrorOf(), kPrefix + L"Key kann nicht geöffnet werden.");
}

TEST_F(CvdbProductInfo, ValuesOfTheWrongTypeOrSizeAreErrors) {
    struct Case {
        const char* what;
        std::function<void(CvdbProductInfo&)> change;
        std::wstring error; // "" = accepted
    };
    // With its terminator this text fills 512 characters, the largest size accepted; one more
    // character is refused. The lambda below captures it by reference, so it must outlive the
    // table.
    const std::wstring max511(511, L'x');
    const std::vector<Case> cases = {
        {"511 characters fit",
         [&](CvdbProductInfo& t) { t.SetText(HKEY_LOCAL_MACHINE, kProductKey, L"ProductName", max511); },
         L""},
        {"512 characters do not",
         [](CvdbProductInfo& t) {
             t.SetText(HKEY_LOCAL_MACHINE, kProductKey, L"ProductName", std::wstring(512, L'x'));
         },
         L"ProductName"},
        {"a number is not a text",
         [](CvdbProductInfo& t) { t.SetDword(HKEY_LOCAL_MACHINE, kProductKey, L"AcadVer", 24); }, L"AcadVer"},
        {"expandable text taken as stored",
         [](CvdbProductInfo& t) {
             t.SetText(HKEY_LOCAL_MACHINE, kProductKey, L"AcadVer", L"%V%", REG_EXPAND_SZ);
         },
         L""},
        {"text without terminator",
         [](CvdbProductInfo& t) {
             t.SetText(HKEY_LOCAL_MACHINE, kProductKey, L"AcadProfileTemplate", L"abc", REG_SZ, false);
         },
         L"AcadProfileTemplate"},
        {"empty text of zero length",
         [](CvdbProductInfo& t) {
             t.SetText(HKEY_LOCAL_MACHINE, kProductKey, L"AcadVer", L"", REG_SZ, false);
         },
         L""},
        {"empty Location would make paths relative",
         [](CvdbProductInfo& t) { t.SetText(HKEY_LOCAL_MACHINE, kProductKey, L"Location", L""); },
         L"Location"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Writing the full set again undoes the previous case, including a changed value type, so
        // the cases do not depend on their order.
        WriteProduct(L"C:\\Inst\\");
        c.change(*this);
        const std::wstring expected =
            c.error.empty() ? L"" : kPrefix + c.error + L": Value kann nicht gelesen werden.";
        EXPECT_EQ(ErrorOf(), expected);
    }
    WriteProduct(L"C:\\Inst\\");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // A value that is absent gives the same message as one of the wrong type. Only a missing key
    // has a text of its own.
    RegDeleteValueW(key, L"AcadProfileTemplate");
    RegCloseKey(key);
    EXPECT_EQ(ErrorOf(), kPrefix + L"AcadProfileTemplate: Value kann nicht gelesen werden.");
}

} // namespace
