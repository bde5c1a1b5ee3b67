// A stand-in machine with the host's automation object, the instance
// moniker's server and the PDM link's plug-in loaded, a PDM on DDE that
// records what it is sent, and a PDM callback object whose answers a test
// sets.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CAICallbackHandler.h"
#include "crvncmp/CRVNcmpLib.h"
#include "ed/AcApDocManager.h"
#include "ed/InputSource.h"
#include "pdm/CaiInterfaces.h"
#include "testsupport/TempRoot.h"
#include "win/WinTypes.h"

// The PDM's object for one drawing, in this process.
class FakeCallback : public ICAI_Callback {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    STDMETHOD(GetTypeInfoCount)(UINT* n) override;
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT CallFunction(BSTR name, BSTR argument1, BSTR argument2, LONG* result) override;
    HRESULT Reserved8() override { return E_FAIL; }
    HRESULT Reserved9() override { return E_FAIL; }
    HRESULT Reserved10() override { return E_FAIL; }
    HRESULT GetText(BSTR key, BSTR* text) override;
    HRESULT Evaluate(BSTR expression, BSTR* result) override;

    ULONG refs = 1;
    bool gone = false;     // every call fails as for a PDM that quit
    bool dispOnly = false; // has IDispatch but not the PDM's interface
    bool throws = false;   // a call raises an exception
    long functionResult = 7;
    std::map<std::wstring, std::wstring> texts;
    std::map<std::wstring, std::wstring> values{{L"$_CMPXVER", L"600"}};
    std::vector<std::wstring> calls; // "CallFunction name", "GetText key", "Evaluate expression"
};

class CmpTest : public cvtest::RootTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the plug-in as cvhost does.
    void LoadModule();
    // A new drawing saved as a file under drive C (the drawing created by the
    // host, so the link has seen it).
    AcApDocument* OpenDrawing(const std::wstring& name);
    // The automation object as the PDM gets it.
    ICRVNApplication17* Application();
    // The text queued for the current document's command line since the last call.
    std::wstring TakeSent();
    // The message boxes shown since the last call, as "caption|text".
    std::vector<std::wstring> TakeMessages();
    // Runs a command line entry with the queued answers.
    void Run(const std::wstring& typed);
    CAICallbackHandler* Handler() const;

    ed::QueueInput m_input;
    FakeCallback m_callback;
    ICRVNApplication17* m_app = nullptr;
    HMODULE m_setwatch = nullptr;
    bool m_loaded = false;
};

// What the PDM's DDE service "AIM.COMPASS5.DDE" received, and its answers.
struct PdmDde {
    std::vector<std::wstring> executes;
    std::vector<std::wstring> requests;
    std::map<std::wstring, std::string> answers; // item -> ANSI text
};
PdmDde& Pdm();
// Serves the DDE transactions that were handed over without waiting.
void ServePdm();
