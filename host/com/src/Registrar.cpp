// The registrar class the runtime serves itself.
#include "com/Registrar.h"

#include "RuntimeState.h"
#include "com/ShlObj.h"

#include <string>

#include "com/ComObject.h"
#include "com/ComRuntime.h"
#include "com/RegScript.h"
#include "win/FileBytes.h"
#include "win/WinPath.h"

// Serves a registrar object that runs scripts given as text or as a file, and hands out the class
// objects of the runtime's own classes. Callers add replacements first, then register or
// unregister; Text and File parse the script with the current replacements and pass the result to
// ApplyRegScript. RuntimeClassObject picks the factory by class id.
const CLSID CLSID_Registrar = {0x44EC053A, 0x400F, 0x11D0, {0x9D, 0xCD, 0x00, 0xA0, 0xC9, 0x03, 0x91, 0xD3}};
const IID IID_IRegistrar = {0x44EC053B, 0x400F, 0x11D0, {0x9D, 0xCD, 0x00, 0xA0, 0xC9, 0x03, 0x91, 0xD3}};

namespace com {
namespace {

class Registrar final : public ComObject<IRegistrar> {
public:
    HRESULT AddReplacement(LPCOLESTR key, LPCOLESTR item) override {
        if (!key || !item) {
            return E_INVALIDARG;
        }
        // Adding a key again overwrites its earlier item. Replacements last over several scripts
        // until ClearReplacements is called.
        m_replacements[key] = item;
        return S_OK;
    }
    HRESULT ClearReplacements() override { return m_replacements.clear(), S_OK; }
    // Servers here carry no resources: their scripts come as texts or files.
    HRESULT ResourceRegisterSz(LPCOLESTR, LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT ResourceUnregisterSz(LPCOLESTR, LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT ResourceRegister(LPCOLESTR, UINT, LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT ResourceUnregister(LPCOLESTR, UINT, LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT FileRegister(LPCOLESTR fileName) override { return File(fileName, true); }
    HRESULT FileUnregister(LPCOLESTR fileName) override { return File(fileName, false); }
    HRESULT StringRegister(LPCOLESTR data) override { return Text(data, true); }
    HRESULT StringUnregister(LPCOLESTR data) override { return Text(data, false); }

protected:
    void* FindInterface(REFIID riid) override {
        return riid == IID_IRegistrar ? static_cast<IRegistrar*>(this) : ComObject::FindInterface(riid);
    }

private:
    HRESULT Text(LPCOLESTR data, bool registering) {
        if (!data) {
            return E_INVALIDARG;
        }
        std::vector<RegScriptRoot> script;
        std::wstring error;
        // The parser's message, with its line number, goes to SetErrorText, since the returned
        // code alone says only that the argument was bad. Failures from applying the script come
        // back as their own code, without such a text.
        if (!ParseRegScript(data, m_replacements, script, error)) {
            SetErrorText(L"Registrar", error);
            return E_INVALIDARG;
        }
        return ApplyRegScript(script, registering);
    }
    HRESULT File(LPCOLESTR fileName, bool registering) {
        if (!fileName) {
            return E_INVALIDARG;
        }
        std::string bytes;
        // A true result here means the read failed, and any such failure is returned as file not
        // found.
        if (win::ReadFileBytes(win::MapPath(fileName), bytes)) {
            return STG_E_FILENOTFOUND;
        }
        std::vector<RegScriptRoot> script;
        std::wstring error;
        // The bytes are only viewed, not copied, so they have to stay alive until parsing is done.
        if (!ParseRegScriptBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                 m_replacements, script, error)) {
            SetErrorText(L"Registrar", error);
            return E_INVALIDARG;
        }
        return ApplyRegScript(script, registering);
    }

    RegReplacements m_replacements;
};

} // namespace

HRESULT RuntimeClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (rclsid == CLSID_Registrar) {
        return HandOut(new ClassFactory<Registrar>, riid, ppv);
    }
    if (rclsid == CLSID_ShellLink) {
        return ShellLinkClassObject(riid, ppv);
    }
    // Class ids not matched above go on to PickerClassObject, whose result also decides the answer
    // for an unknown id.
    return PickerClassObject(rclsid, riid, ppv);
}

} // namespace com
