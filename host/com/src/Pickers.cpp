// The host's colour and lineweight pickers: lists of items, a selection, and
// the event sent to advised sinks when the user picks.
#include "com/AcadPickers.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "RuntimeState.h"
#include "com/DispatchTable.h"
#include "com/PickerDriver.h"

// Implements two COM pickers, for colours and for lineweights, and the lookup that creates their
// class factories. A shared base holds the rows, the selected row and the advised sinks; each
// derived picker fills the rows, adds its own members to the same dispatch table and builds its
// event's arguments. A pick through UserSelect checks the item, moves the selection and then calls
// the sinks, while SetColor and SelectLineweight move it without an event. The selection is kept
// as a row number, so code that inserts rows must work it out again.
const IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const CLSID CLSID_AcadColorPicker = {
    0x90EC9093, 0xE3E2, 0x11D0, {0x8E, 0x1B, 0x00, 0x20, 0xAF, 0x42, 0x60, 0x78}};
const CLSID CLSID_AcadLineweightPicker = {
    0xC5937E8E, 0x8602, 0x11D2, {0x8D, 0x31, 0x00, 0x60, 0xB0, 0xCD, 0xE4, 0x37}};
// The two event IIDs go to the Picker constructor, which keeps one as m_events; a sink's request
// in FindConnectionPoint is matched against it.
const IID DIID_AcadColorPickerEvents = {
    0x90EC9094, 0xE3E2, 0x11D0, {0x8E, 0x1B, 0x00, 0x20, 0xAF, 0x42, 0x60, 0x78}};
const IID DIID_AcadLineweightPickerEvents = {
    0xC5937E8F, 0x8602, 0x11D2, {0x8D, 0x31, 0x00, 0x60, 0xB0, 0xCD, 0xE4, 0x37}};

namespace com {
namespace {

// A picker: items (value and text), the selection, the advised sinks.
class Picker : public DispatchObject<IConnectionPointContainer, IConnectionPoint> {
public:
    Picker(const IID& events) : DispatchObject(L"Picker"), m_events(events) {
        // Text is matched against a row's text or its value in digits, while any other type is
        // read as a row number. In the lineweight picker the text "5" therefore picks value 5 in
        // row 4, but the number 5 picks row 5, which is value 9.
        m_table.Add(L"UserSelect", kDispPickerUserSelect, DISPATCH_METHOD, {L"Item"}, [this](DispCall& call) {
            const VARIANT* item = call.Arg(0);
            if (!item) {
                return DISP_E_PARAMNOTFOUND;
            }
            int row = -1;
            if (item->vt == VT_BSTR) {
                const std::wstring text(item->bstrVal ? item->bstrVal : L"");
                // The loop runs on after a match, so if several rows match, the last one wins. The
                // comparison is case-sensitive.
                for (std::size_t i = 0; i < m_items.size(); ++i) {
                    if (m_items[i].text == text || std::to_wstring(m_items[i].value) == text) {
                        row = static_cast<int>(i);
                    }
                }
            } else {
                LONG i = -1;
                const HRESULT hr = call.Long(0, i);
                if (FAILED(hr)) {
                    return hr;
                }
                row = i;
            }
            // Text that matched nothing arrives here with row still -1. A bad item leaves the
            // selection as it was and sends no event.
            if (row < 0 || static_cast<std::size_t>(row) >= m_items.size()) {
                return DISP_E_BADINDEX;
            }
            const int old = m_selected;
            // The selection must change before Fire, because EventArgs reads the new row from
            // m_selected and gets just the old one as an argument. Picking the row that is already
            // selected fires too.
            m_selected = row;
            Fire(old);
            return S_OK;
        });
        m_table.Add(
            L"Items", kDispPickerItems, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, [this](DispCall& call) {
                std::wstring lines;
                for (std::size_t i = 0; i < m_items.size(); ++i) {
                    // The selected row is marked with a leading asterisk, and every row, the last
                    // included, ends in a newline.
                    lines += (static_cast<int>(i) == m_selected ? L"*" : L"") + m_items[i].text + L"\n";
                }
                return call.ReturnString(lines);
            });
    }

    // IConnectionPointContainer: the one event source is the picker itself.
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override {
        if (ppEnum) {
            *ppEnum = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
        if (!ppCP) {
            return E_POINTER;
        }
        *ppCP = nullptr;
        // Asking for plain IDispatch is accepted as well as the picker's own event interface, and
        // both lead to the same connection point.
        if (riid != m_events && riid != IID_IDispatch) {
            return CONNECT_E_NOCONNECTION;
        }
        // The caller receives a counted reference to the picker itself, so an outstanding
        // connection point keeps the whole picker alive.
        AddRef();
        *ppCP = this;
        return S_OK;
    }
    // IConnectionPoint.
    HRESULT GetConnectionInterface(IID* pIID) override { return pIID ? (*pIID = m_events, S_OK) : E_POINTER; }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override {
        if (!ppCPC) {
            return E_POINTER;
        }
        AddRef();
        *ppCPC = this;
        return S_OK;
    }
    HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override {
        if (!pUnkSink || !pdwCookie) {
            return E_POINTER;
        }
        // The reference from QueryInterface is kept in m_sinks and given back by Unadvise or the
        // destructor. A sink without IDispatch is refused, since Fire can call nothing else.
        IDispatch* sink = nullptr;
        if (FAILED(pUnkSink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sink)))) {
            return CONNECT_E_CANNOTCONNECT;
        }
        *pdwCookie = m_nextCookie++;
        m_sinks.emplace_back(*pdwCookie, sink);
        return S_OK;
    }
    HRESULT Unadvise(DWORD dwCookie) override {
        auto it = std::find_if(m_sinks.begin(), m_sinks.end(), [&](auto& s) { return s.first == dwCookie; });
        if (it == m_sinks.end()) {
            return CONNECT_E_NOCONNECTION;
        }
        IDispatch* sink = it->second;
        // The entry leaves the list before Release, so that if this was the last reference and the
        // sink's cleanup calls back into the picker, the list no longer holds it.
        m_sinks.erase(it);
        sink->Release();
        return S_OK;
    }
    HRESULT EnumConnections(IEnumConnections** ppEnum) override {
        if (ppEnum) {
            *ppEnum = nullptr;
        }
        return E_NOTIMPL;
    }

protected:
    struct Item {
        LONG value;
        std::wstring text;
    };

    // Sinks that were never unadvised still own a reference here, which is released with the
    // picker.
    ~Picker() override {
        for (auto& s : m_sinks) {
            s.second->Release();
        }
    }
    // With several base interfaces, each has its own pointer within the object. The cast to the
    // exact interface has to come before the conversion to void*, or the caller would use the
    // wrong vtable.
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IConnectionPointContainer) {
            return static_cast<IConnectionPointContainer*>(this);
        }
        if (riid == IID_IConnectionPoint) {
            return static_cast<IConnectionPoint*>(this);
        }
        return DispatchObject::FindInterface(riid);
    }

    // Gives the first row with this value, or -1. Callers store that result straight into
    // m_selected, where a negative number means no selection.
    int Find(LONG value) const {
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].value == value) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Gives the value of the selected row, not its number. The -1 for no selection is also the
    // value of ByLayer in the lineweight picker, so code there must test m_selected to tell them
    // apart.
    LONG Selected() const {
        return m_selected < 0 ? -1 : m_items[static_cast<std::size_t>(m_selected)].value;
    }

    // The arguments of the event for a change from the row old.
    virtual std::vector<VARIANT> EventArgs(int old) const = 0;

    // The arguments are built once, before the first call, so each sink gets the same values even
    // if an earlier one changes the selection. Results of Invoke are ignored, and one failing sink
    // does not stop the others.
    void Fire(int old) {
        std::vector<VARIANT> args = EventArgs(old);
        // EventArgs lists the arguments in their declared order, but DISPPARAMS wants the last one
        // first.
        std::reverse(args.begin(), args.end());
        DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        // A sink may unadvise while it is called: call a copy.
        std::vector<IDispatch*> sinks;
        for (auto& s : m_sinks) {
            // The extra reference keeps a sink alive if it is unadvised during the loop. Such a
            // sink is still called if its turn has not come yet.
            s.second->AddRef();
            sinks.push_back(s.second);
        }
        for (IDispatch* sink : sinks) {
            sink->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                         nullptr);
            sink->Release();
        }
        // Fire owns what EventArgs returned, so strings allocated there are freed here, after the
        // last sink has run.
        for (auto& v : args) {
            VariantClear(&v);
        }
    }

    // ColorPicker relies on its last row being ByLayer. Rows are added but never removed, so an
    // old row number stays in range.
    std::vector<Item> m_items;
    int m_selected = -1;

private:
    IID m_events;
    std::vector<std::pair<DWORD, IDispatch*>> m_sinks;
    DWORD m_nextCookie = 1;
};

// Indexes 0 to 7 and 256 have names; any other becomes a numbered text, so 30 gives "Color 30".
std::wstring ColorText(LONG index) {
    static const wchar_t* kNames[] = {L"ByBlock", L"Red",  L"Yellow",  L"Green",
                                      L"Cyan",    L"Blue", L"Magenta", L"White"};
    if (index >= 0 && index <= 7) {
        return kNames[index];
    }
    if (index == 256) {
        return L"ByLayer";
    }
    return L"Color " + std::to_wstring(index);
}

class ColorPicker final : public Picker {
public:
    ColorPicker() : Picker(DIID_AcadColorPickerEvents) {
        for (LONG i = 0; i <= 7; ++i) {
            m_items.push_back({i, ColorText(i)});
        }
        m_items.push_back({256, ColorText(256)});
        // The result is a 16-bit integer, which holds every colour that can be listed (0 to 256)
        // as well as the -1 for no selection.
        m_table.Add(L"Color", 6, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, [this](DispCall& call) {
            VariantClear(&call.result);
            call.result.vt = VT_I2;
            call.result.iVal = static_cast<SHORT>(Selected());
            return S_OK;
        });
        // The member works as a property put and as a method, and the two forms deliver the value
        // differently. A negative index clears the selection, and so does a colour that is not in
        // the list, because Find then gives -1.
        m_table.Add(L"SetColor", 7, DISPATCH_METHOD | DISPATCH_PROPERTYPUT, {L"Color"},
                    [this](DispCall& call) {
                        LONG index = 0;
                        const HRESULT hr =
                            call.kind == DISPATCH_PROPERTYPUT ? PutValue(call, index) : call.Long(0, index);
                        if (FAILED(hr)) {
                            return hr;
                        }
                        m_selected = index < 0 ? -1 : Find(index);
                        return S_OK;
                    });
        m_table.Add(L"AddColor", 8, DISPATCH_METHOD, {L"Color"}, [this](DispCall& call) {
            LONG index = 0;
            const HRESULT hr = call.Long(0, index);
            if (FAILED(hr)) {
                return hr;
            }
            if (index < 0 || index > 256) {
                return call.ReturnBool(false);
            }
            // A colour already listed is not added twice, and the answer is still true. As 256 is
            // listed from the start, an insertion concerns 8 to 255.
            if (Find(index) < 0) {
                // Added colours come before ByLayer, in the order of their index.
                auto at = std::find_if(m_items.begin(), m_items.end() - 1,
                                       [&](const Item& item) { return item.value > index; });
                // Inserting shifts the later rows, so the selection is remembered by value and
                // looked up again. With ByLayer selected in row 8, adding colour 10 moves it to
                // row 9.
                const int selected = Selected();
                m_items.insert(at, {index, ColorText(index)});
                m_selected = selected < 0 ? -1 : Find(selected);
            }
            return call.ReturnBool(true);
        });
    }

private:
    // A missing value and one that does not convert to a 32-bit integer give the same type
    // mismatch. The converted integer owns no memory, so it needs no VariantClear.
    static HRESULT PutValue(DispCall& call, LONG& out) {
        VARIANT v;
        VariantInit(&v);
        if (!call.PutValue() || FAILED(VariantChangeType(&v, call.PutValue(), 0, VT_I4))) {
            return DISP_E_TYPEMISMATCH;
        }
        out = v.lVal;
        return S_OK;
    }
    // Sends the previous value, then the new one: going from Red to ByLayer gives 1 and 256. A
    // first pick has -1 as its previous value.
    std::vector<VARIANT> EventArgs(int old) const override {
        VARIANT a;
        VARIANT b;
        VariantInit(&a);
        VariantInit(&b);
        a.vt = VT_I4;
        a.lVal = old < 0 ? -1 : m_items[static_cast<std::size_t>(old)].value;
        b.vt = VT_I4;
        b.lVal = Selected();
        return {a, b};
    }
};

// Values from 0 up are hundredths of a millimetre: 5 becomes "0.05 mm" and 211 becomes "2.11 mm".
// The two-digit padding keeps 5 from reading as 0.5.
std::wstring LineweightText(LONG value) {
    switch (value) {
    case -1:
        return L"ByLayer";
    case -2:
        return L"ByBlock";
    case -3:
        return L"Default";
    default: {
        wchar_t text[32];
        std::swprintf(text, 32, L"%d.%02d mm", static_cast<int>(value / 100), static_cast<int>(value % 100));
        return text;
    }
    }
}

class LineweightPicker final : public Picker {
public:
    LineweightPicker() : Picker(DIID_AcadLineweightPickerEvents) {
        for (LONG v : {-1, -2, -3, 0,  5,  9,  13,  15,  18,  20,  25,  30,  35, 40,
                       50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211}) {
            m_items.push_back({v, LineweightText(v)});
        }
        // Turns a value into its row, which ItemText accepts: 25 is in row 10, whose text is "0.25
        // mm". A value that is not listed gives -1.
        m_table.Add(L"LineweightToItem", 6, DISPATCH_METHOD, {L"Lineweight"}, [this](DispCall& call) {
            LONG value = 0;
            const HRESULT hr = call.Long(0, value);
            return FAILED(hr) ? hr : call.ReturnLong(Find(value));
        });
        // No selection is reported as -3, the same value as the Default row; using Selected alone
        // would report it as ByLayer.
        m_table.Add(L"Lineweight", 8, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {},
                    [this](DispCall& call) { return call.ReturnLong(m_selected < 0 ? -3 : Selected()); });
        m_table.Add(L"ItemText", 9, DISPATCH_METHOD, {L"Item"}, [this](DispCall& call) {
            LONG item = 0;
            const HRESULT hr = call.Long(0, item);
            if (FAILED(hr)) {
                return hr;
            }
            // A row out of range gives an empty string instead of an error, so the -1 from
            // LineweightToItem can be passed on directly.
            if (item < 0 || static_cast<std::size_t>(item) >= m_items.size()) {
                return call.ReturnString(L"");
            }
            return call.ReturnString(m_items[static_cast<std::size_t>(item)].text);
        });
        m_table.Add(L"SelectLineweight", 10, DISPATCH_METHOD, {L"Lineweight"}, [this](DispCall& call) {
            LONG value = 0;
            const HRESULT hr = call.Long(0, value);
            if (FAILED(hr)) {
                return hr;
            }
            // A value that is not listed clears the selection, and the call still succeeds.
            m_selected = Find(value);
            return S_OK;
        });
    }

private:
    // The event carries just the text of the new row, so the old row is not used. The string is
    // allocated here and freed by Fire.
    std::vector<VARIANT> EventArgs(int) const override {
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal =
            SysAllocString(m_selected < 0 ? L"" : m_items[static_cast<std::size_t>(m_selected)].text.c_str());
        return {text};
    }
};

} // namespace

// Each request makes a new factory for the class asked for, and HandOut passes it on as the
// interface the caller wants.
HRESULT PickerClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (rclsid == CLSID_AcadColorPicker) {
        return HandOut(new ClassFactory<ColorPicker>, riid, ppv);
    }
    if (rclsid == CLSID_AcadLineweightPicker) {
        return HandOut(new ClassFactory<LineweightPicker>, riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

} // namespace com
