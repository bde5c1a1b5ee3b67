// A stand-in machine with COM, the instance moniker's server registered, the
// PDM's fake callback and a clock that does not wait.
#pragma once

#include <gtest/gtest.h>

#include "CAICallbackManager.h"
#include "CaiFakes.h"
#include "com/ObjIdl.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "testsupport/TempRoot.h"
#include "ui/MessageBoxLog.h"
#include "win/WinPath.h"
#include "win/WinProcess.h"

namespace caitest {

class CaiTest : public cvtest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        m_setwatch = LoadLibraryW((win::ExecutableFolder() / "Setwatch.so").wstring().c_str());
        ASSERT_NE(m_setwatch, nullptr);
        auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(m_setwatch, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), S_OK);
        m_callback = new FakeCallback;
        m_callback->macros[L"$_CMPXVER"] = L"600";
        m_callback->macros[L"#(Appl:CorvaneAppName)"] = L"Kunde";
        SetCAIWaits(&m_waits);
        ui::ClearMessageBoxLog();
        ed::session().pushInput(&m_input);
    }
    void TearDown() override {
        ed::session().popInput(&m_input);
        CCAICallbackManager::ResetForTests();
        SetCAIWaits(nullptr);
        Unregister();
        if (m_app) m_app->Release();
        if (m_callback) m_callback->Release();
        CoUninitialize();
        if (m_setwatch) FreeLibrary(m_setwatch);
        RootTest::TearDown();
    }

    // The fake host, registered as a running host of `application`.
    FakeApplication& Host(const std::wstring& application = L"Kunde") {
        if (!m_app) m_app = new FakeApplication;
        Register(application);
        return *m_app;
    }
    void Register(const std::wstring& application) {
        IBindCtx* pbc = nullptr;
        ASSERT_EQ(CreateBindCtx(0, &pbc), S_OK);
        IRunningObjectTable* rot = nullptr;
        ASSERT_EQ(pbc->GetRunningObjectTable(&rot), S_OK);
        IMoniker* moniker = nullptr;
        ULONG eaten = 0;
        const std::wstring name = L"Instance:" + application;
        ASSERT_EQ(MkParseDisplayName(pbc, name.c_str(), &eaten, &moniker), S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(rot->Register(0, m_app->Identity(), moniker, &cookie), S_OK);
        m_cookies.push_back(cookie);
        moniker->Release();
        rot->Release();
        pbc->Release();
    }
    void Unregister() {
        IBindCtx* pbc = nullptr;
        if (FAILED(CreateBindCtx(0, &pbc))) return;
        IRunningObjectTable* rot = nullptr;
        if (SUCCEEDED(pbc->GetRunningObjectTable(&rot))) {
            for (DWORD c : m_cookies)
                rot->Revoke(c);
            rot->Release();
        }
        m_cookies.clear();
        pbc->Release();
    }
    CCAICallbackManager& Pdm() {
        EXPECT_EQ(CCAICallbackManager::Instance().SetCallback(m_callback), S_OK);
        return CCAICallbackManager::Instance();
    }
    // The captions and texts of the message boxes shown.
    static std::vector<std::wstring> Boxes() {
        std::vector<std::wstring> out;
        for (const auto& b : ui::MessageBoxLog())
            out.push_back(b.caption + L": " + b.text);
        return out;
    }

    HMODULE m_setwatch = nullptr;
    FakeCallback* m_callback = nullptr;
    FakeApplication* m_app = nullptr;
    std::vector<DWORD> m_cookies;
    FakeWaits m_waits;
    ed::QueueInput m_input;
};

} // namespace caitest
