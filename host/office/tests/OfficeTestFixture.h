// A stand-in machine with COM initialised and the programs served; the
// helpers call members by dispatch id, as the suite's modules do.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/ComObject.h"
#include "com/ComRuntime.h"
#include "com/OleAuto.h"
#include "office/OfficePrograms.h"
#include "testsupport/TempRoot.h"

// Gives each test a fresh COM session with the office programs registered and checks afterwards
// that no object is left alive. Tests build arguments with the small VARIANT makers and pass them
// to Invoke, which frees them, so an argument must not be used again after the call. Object, Long
// and Text build on Invoke and unpack its result. Interface pointers from Object and Create belong
// to the test, which has to release them before TearDown compares the object count.
class OfficeTest : public cvtest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        // Taken before COM starts, so TearDown judges by difference and not by an absolute count.
        m_objects = com::LiveObjects();
        // S_OK also means that COM was not yet initialised on this thread; a second initialisation
        // would give S_FALSE.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        office::RegisterOfficePrograms();
    }
    void TearDown() override {
        // Comes before the count, because programs that end with the client's COM must have let go
        // of their objects by then.
        CoUninitialize();
        EXPECT_EQ(com::LiveObjects(), m_objects) << "objects not released";
        office::ResetForTests();
        com::ResetForTests();
        RootTest::TearDown();
    }

    // One call: kind DISPATCH_METHOD, _PROPERTYGET or _PROPERTYPUT (the put
    // value last in args); args in declaration order. The HRESULT; the
    // exception's scode goes to *scode.
    static HRESULT Invoke(IDispatch* obj, DISPID id, WORD kind, std::vector<VARIANT> args,
                          VARIANT* result = nullptr, HRESULT* scode = nullptr) {
        // IDispatch expects arguments last to first. For a put with {index, value} this gives
        // {value, index}, so the value sits at position 0, where the named argument
        // DISPID_PROPERTYPUT belongs. The copies are shallow: they share strings and objects with
        // args, so only args is cleared.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS params{reversed.data(), kind == DISPATCH_PROPERTYPUT ? &put : nullptr,
                          static_cast<UINT>(reversed.size()), kind == DISPATCH_PROPERTYPUT ? 1u : 0u};
        EXCEPINFO info{};
        VARIANT ignored;
        VariantInit(&ignored);
        const HRESULT hr =
            obj->Invoke(id, IID_NULL, 0, kind, &params, result ? result : &ignored, &info, nullptr);
        // Holds a result the caller did not ask for. A result passed in is left alone and is the
        // caller's to clear.
        VariantClear(&ignored);
        for (VARIANT& v : args)
            VariantClear(&v);
        if (scode) *scode = info.scode;
        // The callee allocates these strings and the caller frees them; SysFreeString accepts
        // null.
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
        return hr;
    }
    // A property or method that gives an object; null on failure.
    static IDispatch* Object(IDispatch* obj, DISPID id, std::vector<VARIANT> args = {},
                             WORD kind = DISPATCH_PROPERTYGET) {
        VARIANT r;
        VariantInit(&r);
        if (FAILED(Invoke(obj, id, kind, std::move(args), &r)) || r.vt != VT_DISPATCH) {
            VariantClear(&r);
            return nullptr;
        }
        return r.pdispVal; // the result's reference
    }
    static LONG Long(IDispatch* obj, DISPID id) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(Invoke(obj, id, DISPATCH_PROPERTYGET, {}, &r), S_OK);
        VARIANT l;
        VariantInit(&l);
        // Converts first, so that a property given as a short or a boolean can be read too.
        VariantChangeType(&l, &r, 0, VT_I4);
        VariantClear(&r);
        return l.lVal;
    }
    static std::wstring Text(IDispatch* obj, DISPID id) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(Invoke(obj, id, DISPATCH_PROPERTYGET, {}, &r), S_OK);
        // Copied before VariantClear frees the string; a result that is no string gives an empty
        // text.
        std::wstring out = r.vt == VT_BSTR && r.bstrVal ? r.bstrVal : L"";
        VariantClear(&r);
        return out;
    }
    // Allocates a new string, which the VARIANT owns until Invoke clears it.
    static VARIANT Str(const std::wstring& text) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text.c_str());
        return v;
    }
    static VARIANT I4(LONG n) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = n;
        return v;
    }
    static VARIANT Bool(bool b) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BOOL;
        // VARIANT_TRUE is -1, not 1, so a plain bool must not be stored directly.
        v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        return v;
    }
    // The OLE Automation way to leave out an optional argument while keeping its position.
    static VARIANT Missing() {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_ERROR;
        v.scode = DISP_E_PARAMNOTFOUND;
        return v;
    }
    // Creates the program by its ProgID as a client does.
    static IDispatch* Create(const wchar_t* progId) {
        CLSID clsid{};
        // An unregistered ProgID gives null, as does a failed creation below.
        if (FAILED(CLSIDFromProgID(progId, &clsid))) return nullptr;
        IDispatch* app = nullptr;
        CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(&app));
        return app;
    }

private:
    std::size_t m_objects = 0;
};
