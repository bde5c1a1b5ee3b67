// The host's colour and lineweight pickers through their dispatch ids, and
// their events when the user picks.
#include <string>
#include <vector>

#include "ComTestFixture.h"
#include "com/AcadPickers.h"
#include "com/DispatchTable.h"
#include "com/PickerDriver.h"

namespace {

// Records each event as text.
class Sink final : public com::DispatchObject<> {
public:
    // Adds one method with dispatch id 1 that joins its arguments with commas, so an event with 1
    // and 42 is logged as "1,42". The handler keeps a reference to the log, so the vector must
    // outlive the sink and any picker still advised with it.
    explicit Sink(std::vector<std::wstring>& log) {
        m_table.Add(L"Changed", 1, DISPATCH_METHOD, {}, [&log](com::DispCall& call) {
            std::wstring line;
            for (UINT i = 0; i < call.Count(); ++i) {
                std::wstring text;
                call.String(i, text);
                line += (i ? L"," : L"") + text;
            }
            log.push_back(line);
            return S_OK;
        });
    }
};

class PickerTest : public ComTest {
protected:
    // The caller owns the result. A function that returns a value cannot use ASSERT, so a failure
    // is only recorded here and the tests assert on the pointer themselves.
    static IDispatch* Make(const CLSID& clsid) {
        IDispatch* picker = nullptr;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&picker)),
                  S_OK);
        return picker;
    }
    // Calls a method by id and expects success. It takes over the arguments: the vectors hold
    // shallow copies, and clearing them frees any string the caller put in, so that string must
    // not be used or freed afterwards. The result belongs to the caller, who has to clear it when
    // it holds a string.
    static VARIANT Call(IDispatch* picker, DISPID id, std::vector<VARIANT> args = {}) {
        // Invoke expects the arguments last first, so callers can write them in natural order.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                          static_cast<UINT>(reversed.size()), 0};
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(picker->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK)
            << id;
        for (auto& v : reversed) {
            VariantClear(&v);
        }
        return result;
    }
    static VARIANT Long(LONG v) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_I4;
        x.lVal = v;
        return x;
    }
    static VARIANT Short(SHORT v) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_I2;
        x.iVal = v;
        return x;
    }
    // Takes the route through the container and finds the point by the id of its event interface.
    // The returned cookie is what Unadvise needs.
    static DWORD Advise(IDispatch* picker, const IID& events, IDispatch* sink) {
        IConnectionPointContainer* container = nullptr;
        EXPECT_EQ(picker->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
                  S_OK);
        IConnectionPoint* point = nullptr;
        EXPECT_EQ(container->FindConnectionPoint(events, &point), S_OK);
        DWORD cookie = 0;
        EXPECT_EQ(point->Advise(sink, &cookie), S_OK);
        point->Release();
        container->Release();
        return cookie;
    }
    // Asks the picker itself for IConnectionPoint instead of going through the container, so this
    // works only while the picker answers for its connection point directly.
    static void Unadvise(IDispatch* picker, DWORD cookie) {
        IConnectionPoint* point = nullptr;
        ASSERT_EQ(picker->QueryInterface(IID_IConnectionPoint, reinterpret_cast<void**>(&point)), S_OK);
        EXPECT_EQ(point->Unadvise(cookie), S_OK);
        point->Release();
    }
};

TEST_F(PickerTest, ColourPickerSelectsAddsAndReportsTheUsersChoice) {
    IDispatch* picker = Make(CLSID_AcadColorPicker);
    ASSERT_NE(picker, nullptr);
    // In this picker id 6 reads the selected colour, 7 selects one and 8 adds one to the list.
    VARIANT colour = Call(picker, 6);
    EXPECT_EQ(colour.vt, VT_I2);
    EXPECT_EQ(colour.iVal, -1) << "no selection at first";

    // A colour outside the list stays unselected until it is added.
    Call(picker, 7, {Short(3)});
    EXPECT_EQ(Call(picker, 6).iVal, 3);
    // 42 is not in the list yet. The request does not keep the earlier 3 but leaves nothing
    // selected, read back as -1.
    Call(picker, 7, {Short(42)});
    EXPECT_EQ(Call(picker, 6).iVal, -1);
    VARIANT added = Call(picker, 8, {Short(42)});
    EXPECT_EQ(added.boolVal, VARIANT_TRUE);
    Call(picker, 7, {Short(42)});
    EXPECT_EQ(Call(picker, 6).iVal, 42);
    // A refused colour is reported through the result and not as a failed call, since Call expects
    // S_OK.
    EXPECT_EQ(Call(picker, 8, {Short(300)}).boolVal, VARIANT_FALSE);
    Call(picker, 7, {Short(-1)});
    EXPECT_EQ(Call(picker, 6).iVal, -1);

    std::vector<std::wstring> log;
    IDispatch* sink = new Sink(log);
    const DWORD cookie = Advise(picker, DIID_AcadColorPickerEvents, sink);
    // Selections by the program send no event; the user's do.
    Call(picker, 7, {Short(1)});
    EXPECT_TRUE(log.empty());
    VARIANT byText;
    VariantInit(&byText);
    byText.vt = VT_BSTR;
    // Call clears its arguments, so this string is freed there and not here.
    byText.bstrVal = SysAllocString(L"Color 42");
    Call(picker, com::kDispPickerUserSelect, {byText});
    // The row is matched by its text, and the event carries the colour 42, not the row's position
    // in the list.
    EXPECT_EQ(log, (std::vector<std::wstring>{L"1,42"}));
    Unadvise(picker, cookie);
    // Row 0 is picked by number after the sink is gone: the log stays at one entry, but the
    // selection still moves, as the star on ByBlock below shows.
    Call(picker, com::kDispPickerUserSelect, {Long(0)});
    EXPECT_EQ(log.size(), 1u);
    VARIANT items = Call(picker, com::kDispPickerItems);
    // The star marks the selected row, and the added colour stands before the closing ByLayer.
    EXPECT_EQ(std::wstring(items.bstrVal),
              L"*ByBlock\nRed\nYellow\nGreen\nCyan\nBlue\nMagenta\nWhite\nColor 42\nByLayer\n");
    VariantClear(&items);

    // A row that is not there is refused.
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    // Invoke is called directly because Call would record the expected failure as an error. The
    // list has ten rows, 0 to 9, so 99 is out of range.
    VARIANT far = Long(99);
    params.rgvarg = &far;
    params.cArgs = 1;
    EXPECT_EQ(picker->Invoke(com::kDispPickerUserSelect, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                             nullptr, nullptr),
              DISP_E_BADINDEX);
    sink->Release();
    picker->Release();
}

TEST_F(PickerTest, LineweightPickerItemsAndTexts) {
    IDispatch* picker = Make(CLSID_AcadLineweightPicker);
    ASSERT_NE(picker, nullptr);
    struct Case {
        LONG lineweight;
        const wchar_t* text;
    };
    // The negative values are named settings. The others are hundredths of a millimetre: 25 gives
    // "0.25 mm" and 211 gives "2.11 mm".
    for (const Case& c : std::vector<Case>{{-1, L"ByLayer"},
                                           {-2, L"ByBlock"},
                                           {-3, L"Default"},
                                           {0, L"0.00 mm"},
                                           {25, L"0.25 mm"},
                                           {211, L"2.11 mm"}}) {
        // Here id 6 turns a lineweight into its row, 9 a row into its text, 10 selects by
        // lineweight and 8 reads the selection. The ids mean other things than in the colour
        // picker.
        VARIANT item = Call(picker, 6, {Long(c.lineweight)});
        ASSERT_GE(item.lVal, 0) << c.lineweight;
        VARIANT text = Call(picker, 9, {Long(item.lVal)});
        EXPECT_STREQ(text.bstrVal, c.text);
        VariantClear(&text);
        Call(picker, 10, {Long(c.lineweight)});
        EXPECT_EQ(Call(picker, 8).lVal, c.lineweight);
    }
    // There is no rounding to a neighbour: 26 is not taken for 25.
    EXPECT_EQ(Call(picker, 6, {Long(26)}).lVal, -1) << "not a lineweight of the list";
    // A row beyond the list is no failed call here, unlike a user's pick of such a row in the
    // colour picker.
    VARIANT none = Call(picker, 9, {Long(500)});
    EXPECT_STREQ(none.bstrVal, L"");
    VariantClear(&none);

    std::vector<std::wstring> log;
    IDispatch* sink = new Sink(log);
    // This picker's events are found under IID_IDispatch, not under an event interface of its own.
    const DWORD cookie = Advise(picker, IID_IDispatch, sink);
    VARIANT byNumber;
    VariantInit(&byNumber);
    byNumber.vt = VT_BSTR;
    byNumber.bstrVal = SysAllocString(L"35");
    Call(picker, com::kDispPickerUserSelect, {byNumber});
    // The text "35" is matched as a lineweight. The event reports the row's text, while the
    // selection reads back as the number 35.
    EXPECT_EQ(log, (std::vector<std::wstring>{L"0.35 mm"}));
    EXPECT_EQ(Call(picker, 8).lVal, 35);
    // The picker keeps its sink until unadvised; releasing the picker first
    // releases the sink too (the fixture checks nothing is left).
    (void)cookie;
    sink->Release();
    picker->Release();
}

} // namespace
