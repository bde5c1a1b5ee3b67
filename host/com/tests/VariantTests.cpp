// VARIANT conversions, BSTR lengths and SAFEARRAY bounds.
#include <cmath>
#include <string>
#include <vector>

#include "ComTestFixture.h"
#include "com/DispatchTable.h"
#include "com/OleAuto.h"

namespace {

using VariantTest = ComTest;

// Puts number into the field that vt selects; text matters only for VT_BSTR. Types without a case,
// such as VT_EMPTY, get just their tag. The caller clears the result.
VARIANT Make(VARTYPE vt, double number, const wchar_t* text = nullptr) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    switch (vt) {
    case VT_I2:
        v.iVal = static_cast<SHORT>(number);
        break;
    case VT_I4:
        v.lVal = static_cast<LONG>(number);
        break;
    case VT_R8:
        v.dblVal = number;
        break;
    case VT_BOOL:
        // VARIANT_TRUE is -1, not 1, which is why a true value converts to "-1" and i4 -1 in the
        // table below.
        v.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_BSTR:
        v.bstrVal = SysAllocString(text);
        break;
    case VT_ERROR:
        // A double holds every 32-bit integer exactly, so an error code survives the trip through
        // number.
        v.scode = static_cast<SCODE>(number);
        break;
    default:
        break;
    }
    return v;
}

// Turns type and value into one text, so a single comparison checks both and a failure prints
// legibly. A null string reads like an empty one: bstr ''.
std::wstring Describe(const VARIANT& v) {
    switch (v.vt) {
    case VT_EMPTY:
        return L"empty";
    case VT_I2:
        return L"i2 " + std::to_wstring(v.iVal);
    case VT_I4:
        return L"i4 " + std::to_wstring(v.lVal);
    case VT_R8: {
        wchar_t buffer[64];
        std::swprintf(buffer, 64, L"r8 %g", v.dblVal);
        return buffer;
    }
    case VT_BOOL:
        return v.boolVal ? L"bool true" : L"bool false";
    case VT_BSTR:
        return L"bstr '" + std::wstring(v.bstrVal ? v.bstrVal : L"") + L"'";
    default:
        return L"vt " + std::to_wstring(v.vt);
    }
}

TEST_F(VariantTest, ConversionsFollowTheTable) {
    struct Case {
        VARTYPE from;
        double number;
        const wchar_t* text;
        VARTYPE to;
        HRESULT hr;
        const wchar_t* expected; // Describe() of the result
    };
    // Rounding to integers takes the even neighbour at a half: 2.5 gives 2, 3.5 gives 4. The range
    // is checked against the target: 40000 is above the 32767 of VT_I2, and 3e10 is above what
    // VT_I4 holds. Texts may have blanks around the number, but a comma, "nan" and an empty text
    // are refused, whereas VT_EMPTY counts as 0. An unsupported target is a mismatch, a type
    // number that does not exist is DISP_E_BADVARTYPE.
    const std::vector<Case> cases = {
        {VT_I4, 7, nullptr, VT_R8, S_OK, L"r8 7"},
        {VT_R8, 2.5, nullptr, VT_I4, S_OK, L"i4 2"}, // half to even
        {VT_R8, 3.5, nullptr, VT_I2, S_OK, L"i2 4"},
        {VT_R8, -2.5, nullptr, VT_I4, S_OK, L"i4 -2"},
        {VT_R8, 40000, nullptr, VT_I2, DISP_E_OVERFLOW, nullptr},
        {VT_R8, 3e10, nullptr, VT_I4, DISP_E_OVERFLOW, nullptr},
        {VT_R8, 0.1, nullptr, VT_BSTR, S_OK, L"bstr '0.1'"},
        {VT_R8, 1e20, nullptr, VT_BSTR, S_OK, L"bstr '1E+20'"},
        {VT_R8, -0.0, nullptr, VT_BSTR, S_OK, L"bstr '0'"},
        {VT_I4, -12, nullptr, VT_BSTR, S_OK, L"bstr '-12'"},
        {VT_BOOL, 1, nullptr, VT_I4, S_OK, L"i4 -1"},
        {VT_BOOL, 1, nullptr, VT_BSTR, S_OK, L"bstr '-1'"},
        {VT_I2, 0, nullptr, VT_BOOL, S_OK, L"bool false"},
        {VT_R8, 0.25, nullptr, VT_BOOL, S_OK, L"bool true"},
        {VT_BSTR, 0, L" 12.5 ", VT_R8, S_OK, L"r8 12.5"},
        {VT_BSTR, 0, L"+3", VT_I4, S_OK, L"i4 3"},
        {VT_BSTR, 0, L"1e3", VT_I2, S_OK, L"i2 1000"},
        {VT_BSTR, 0, L"true", VT_BOOL, S_OK, L"bool true"},
        {VT_BSTR, 0, L"FALSE", VT_BOOL, S_OK, L"bool false"},
        {VT_BSTR, 0, L"0", VT_BOOL, S_OK, L"bool false"},
        {VT_BSTR, 0, L"abc", VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {VT_BSTR, 0, L"", VT_R8, DISP_E_TYPEMISMATCH, nullptr},
        {VT_BSTR, 0, L"1,5", VT_R8, DISP_E_TYPEMISMATCH, nullptr},
        {VT_BSTR, 0, L"nan", VT_R8, DISP_E_TYPEMISMATCH, nullptr},
        {VT_BSTR, 0, L"99999", VT_I2, DISP_E_OVERFLOW, nullptr},
        {VT_EMPTY, 0, nullptr, VT_I4, S_OK, L"i4 0"},
        {VT_EMPTY, 0, nullptr, VT_BSTR, S_OK, L"bstr ''"},
        {VT_ERROR, DISP_E_PARAMNOTFOUND, nullptr, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {VT_I4, 1, nullptr, VT_DISPATCH, DISP_E_TYPEMISMATCH, nullptr},
        {VT_I4, 1, nullptr, VT_ARRAY | VT_R8, DISP_E_TYPEMISMATCH, nullptr},
        {VT_I4, 1, nullptr, 0x0FFF, DISP_E_BADVARTYPE, nullptr},
    };
    for (const Case& c : cases) {
        VARIANT source = Make(c.from, c.number, c.text);
        // A known value in the destination lets the failing cases prove that it was left alone.
        VARIANT result = Make(VT_I4, 99);
        const HRESULT hr = VariantChangeType(&result, &source, 0, c.to);
        const std::wstring what = Describe(source) + L" -> " + std::to_wstring(c.to);
        EXPECT_EQ(hr, c.hr) << what.c_str();
        // A null expectation marks the cases that must fail.
        if (c.expected) {
            EXPECT_EQ(Describe(result), c.expected) << what.c_str();
        } else {
            EXPECT_EQ(Describe(result), L"i4 99")
                << "a failed conversion leaves the destination " << what.c_str();
        }
        VariantClear(&result);
        VariantClear(&source);
    }
}

TEST_F(VariantTest, InPlaceConversionByReferenceAndAlphaBooleans) {
    VARIANT v = Make(VT_BSTR, 0, L"42");
    // Source and destination are the same VARIANT, so the text has to be read before the old
    // string is freed.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(Describe(v), L"i4 42");

    double number = 1.5;
    VARIANT ref;
    VariantInit(&ref);
    // The value is read through the pointer. ref does not own the double and needs no clearing.
    ref.vt = VT_BYREF | VT_R8;
    ref.pdblVal = &number;
    VARIANT text;
    VariantInit(&text);
    ASSERT_EQ(VariantChangeType(&text, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Describe(text), L"bstr '1.5'");
    VariantClear(&text);

    VARIANT flag = Make(VT_BOOL, 1);
    // The flag turns the numeric text "-1" of the table above into a word.
    ASSERT_EQ(VariantChangeType(&text, &flag, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(Describe(text), L"bstr 'True'");
    VariantClear(&text);

    // Garbage types are refused without touching anything.
    VARIANT garbage;
    VariantInit(&garbage);
    // VariantClear must refuse such a tag, as it cannot know whether the payload is a pointer to
    // free.
    garbage.vt = 0x7777;
    EXPECT_EQ(VariantClear(&garbage), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantCopy(&text, &garbage), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantChangeType(&text, &garbage, 0, VT_I4), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantChangeType(nullptr, &flag, 0, VT_I4), E_INVALIDARG);
}

TEST_F(VariantTest, CopyDuplicatesOwnedData) {
    VARIANT a = Make(VT_BSTR, 0, L"Zeichnung");
    VARIANT b;
    VariantInit(&b);
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    // Different pointers mean two strings. b is read after a has been cleared, so a shared string
    // would show up as freed memory.
    EXPECT_NE(a.bstrVal, b.bstrVal);
    VariantClear(&a);
    EXPECT_EQ(Describe(b), L"bstr 'Zeichnung'");
    VariantClear(&b);

    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_VARIANT;
    array.parray = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    LONG index = 1;
    VARIANT element = Make(VT_BSTR, 0, L"x");
    // The array takes a copy of the element, so the local one is cleared on its own.
    ASSERT_EQ(SafeArrayPutElement(array.parray, &index, &element), S_OK);
    VariantClear(&element);
    ASSERT_EQ(VariantCopy(&b, &array), S_OK);
    // The source array is gone before the copy is read, so the texts inside the elements must have
    // been duplicated too, not just the array's storage.
    VariantClear(&array);
    ASSERT_EQ(SafeArrayGetElement(b.parray, &index, &element), S_OK);
    EXPECT_EQ(Describe(element), L"bstr 'x'");
    VariantClear(&element);
    VariantClear(&b);
}

TEST_F(VariantTest, BstrKeepsItsLengthAndEmbeddedNulls) {
    // The length is passed explicitly because the text contains a null. SysAllocString would stop
    // there and keep only "a".
    BSTR text = SysAllocStringLen(L"a\0b", 3);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(SysStringByteLen(text), 3u * sizeof(OLECHAR));
    // The terminator lies behind the counted characters and is not part of the length.
    EXPECT_EQ(text[3], L'\0');
    // Takes the address of the BSTR, since the string may move. The old one must not be used or
    // freed after this.
    EXPECT_TRUE(SysReAllocString(&text, L"neu"));
    EXPECT_STREQ(text, L"neu");
    SysFreeString(text);
    // A null BSTR is valid and counts as an empty string: its length is 0 and freeing it does
    // nothing.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);
    // Here the length is in bytes, and it may be one that is no multiple of a character's size.
    BSTR bytes = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    SysFreeString(bytes);
}

TEST_F(VariantTest, SafeArrayBoundsAndIndices) {
    struct Case {
        std::vector<SAFEARRAYBOUND> bounds;
        std::vector<LONG> lower;
        std::vector<LONG> upper;
    };
    // The upper bound is lower + count - 1: {2, -3} ends at -2 and {4, 10} at 13. A dimension with
    // no elements ends one below its start, so {0, 0} gives -1.
    const std::vector<Case> cases = {
        {{{3, 0}}, {0}, {2}},
        {{{5, 1}}, {1}, {5}},
        {{{0, 0}}, {0}, {-1}},
        {{{2, -3}, {4, 10}}, {-3, 10}, {-2, 13}},
    };
    for (const Case& c : cases) {
        std::vector<SAFEARRAYBOUND> bounds = c.bounds;
        SAFEARRAY* psa = SafeArrayCreate(VT_R8, static_cast<UINT>(bounds.size()), bounds.data());
        ASSERT_NE(psa, nullptr);
        EXPECT_EQ(SafeArrayGetDim(psa), bounds.size());
        // Dimensions count from 1 while the vectors count from 0, hence d - 1. Dimension 0 and the
        // one after the last are refused below.
        for (UINT d = 1; d <= bounds.size(); ++d) {
            LONG lower = 0;
            LONG upper = 0;
            EXPECT_EQ(SafeArrayGetLBound(psa, d, &lower), S_OK);
            EXPECT_EQ(SafeArrayGetUBound(psa, d, &upper), S_OK);
            EXPECT_EQ(lower, c.lower[d - 1]);
            EXPECT_EQ(upper, c.upper[d - 1]);
        }
        LONG bound = 0;
        EXPECT_EQ(SafeArrayGetLBound(psa, 0, &bound), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayGetUBound(psa, static_cast<UINT>(bounds.size()) + 1, &bound), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
    }

    // A 2 x 3 array: the first index varies fastest in the data.
    SAFEARRAYBOUND grid[] = {{2, 1}, {3, 1}};
    SAFEARRAY* psa = SafeArrayCreate(VT_R8, 2, grid);
    ASSERT_NE(psa, nullptr);
    for (LONG j = 1; j <= 3; ++j) {
        for (LONG i = 1; i <= 2; ++i) {
            LONG at[] = {i, j};
            // The value spells out its indices, so element (2,1) is 21. In memory 11, 21, 12 stand
            // for (1,1), (2,1), (1,2), which shows the first index moving first.
            double value = i * 10 + j;
            ASSERT_EQ(SafeArrayPutElement(psa, at, &value), S_OK);
        }
    }
    double* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(psa, reinterpret_cast<void**>(&data)), S_OK);
    EXPECT_EQ(data[0], 11);
    EXPECT_EQ(data[1], 21);
    EXPECT_EQ(data[2], 12);
    // An array whose data is being accessed cannot be destroyed. The refusal leaves it whole, so
    // it can be unlocked, used and destroyed further down.
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(psa), S_OK);
    // Each pair is one step outside a single bound: the first index below and above 1 to 2, then
    // the second above and below 1 to 3.
    for (auto at : std::vector<std::vector<LONG>>{{0, 1}, {3, 1}, {1, 4}, {1, 0}}) {
        double value = 0;
        EXPECT_EQ(SafeArrayGetElement(psa, at.data(), &value), DISP_E_BADINDEX);
    }
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);

    // Sizes beyond reason and unknown types give no array.
    SAFEARRAYBOUND huge[] = {{0x10000, 0}, {0x10000, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_R8, 2, huge), nullptr);
    EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_R8, 0, huge), nullptr);
}

TEST_F(VariantTest, SafeArrayOfTextsOwnsItsElementsAndRedims) {
    SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, 3);
    ASSERT_NE(psa, nullptr);
    const wchar_t* words[] = {L"eins", L"zwei", L"drei"};
    for (LONG i = 0; i < 3; ++i) {
        BSTR word = SysAllocString(words[i]);
        // For VT_BSTR the string itself is passed, not its address as with other types such as
        // VT_R8. The array copies it, so word is freed at once. Reading, by contrast, takes the
        // address of a BSTR.
        ASSERT_EQ(SafeArrayPutElement(psa, &i, word), S_OK);
        SysFreeString(word);
    }
    SAFEARRAYBOUND shorter{2, 0};
    // Shrinking from three to two elements drops "drei", which the array owns and has to free.
    ASSERT_EQ(SafeArrayRedim(psa, &shorter), S_OK);
    LONG upper = 0;
    SafeArrayGetUBound(psa, 1, &upper);
    EXPECT_EQ(upper, 1);
    SAFEARRAYBOUND longer{4, 0};
    // Growing again keeps "eins" and "zwei" and adds two null strings at the indices 2 and 3. The
    // old third word must not reappear.
    ASSERT_EQ(SafeArrayRedim(psa, &longer), S_OK);
    LONG at = 3;
    // A made-up pointer that is never followed. Only if the call really writes null does the check
    // pass.
    BSTR got = reinterpret_cast<BSTR>(1);
    ASSERT_EQ(SafeArrayGetElement(psa, &at, &got), S_OK);
    EXPECT_EQ(got, nullptr);
    at = 1;
    ASSERT_EQ(SafeArrayGetElement(psa, &at, &got), S_OK);
    EXPECT_STREQ(got, L"zwei");
    SysFreeString(got);
    VARTYPE vt = 0;
    EXPECT_EQ(SafeArrayGetVartype(psa, &vt), S_OK);
    EXPECT_EQ(vt, VT_BSTR);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

// An object whose default property converts.
class Valued final : public com::DispatchObject<> {
public:
    Valued() {
        // The value is a text, so a conversion to a number takes two steps: read the default
        // property, then convert "17" to 17.
        m_table.Add(L"Value", DISPID_VALUE, DISPATCH_PROPERTYGET, {},
                    [](com::DispCall& call) { return call.ReturnString(L"17"); });
    }
};

TEST_F(VariantTest, ObjectsConvertThroughTheirDefaultProperty) {
    VARIANT object;
    VariantInit(&object);
    object.vt = VT_DISPATCH;
    // The VARIANT takes over the reference that comes with new, and VariantClear gives it back.
    object.pdispVal = new Valued;
    VARIANT number;
    VariantInit(&number);
    ASSERT_EQ(VariantChangeType(&number, &object, 0, VT_I4), S_OK);
    EXPECT_EQ(Describe(number), L"i4 17");
    // With this flag the default property is not read, and an object alone has no number to offer.
    EXPECT_EQ(VariantChangeType(&number, &object, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);
    VARIANT unknown;
    VariantInit(&unknown);
    // Going from one object type to the other keeps the object and reads no property. The result
    // holds its own reference, so both VARIANTs are cleared.
    ASSERT_EQ(VariantChangeType(&unknown, &object, 0, VT_UNKNOWN), S_OK);
    EXPECT_EQ(unknown.vt, VT_UNKNOWN);
    VariantClear(&unknown);
    VariantClear(&object);
}

} // namespace
