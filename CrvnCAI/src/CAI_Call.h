// CCAI_Call: the PDM's entry into the drafting program (ICAI_Call). Each
// call brings a command word, its argument and the PDM's callback; the
// command connects to the host (or starts it) and creates, opens, converts
// or inserts drawings through the host's automation objects and those of
// the link's host plug-in.
#pragma once

#include <atomic>
#include <string>

#include "com/AcadAutomation.h"
#include "pdm/CaiInterfaces.h"

extern const CLSID CLSID_CAI_Call;
extern const GUID LIBID_CRVNCAILib;

class CCAI_Call final : public ICAI_Call, public ISupportErrorInfo {
public:
    CCAI_Call();
    ~CCAI_Call();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

    HRESULT Call(IDispatch* callback, VARIANT argument) override;
    HRESULT Reserved8() override { return E_FAIL; }
    HRESULT Reserved9() override { return E_FAIL; }
    HRESULT Reserved10() override { return E_FAIL; }

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // Runs a command word (upper-cased) with its argument; the callback of
    // the call is held by the callback manager meanwhile.
    static HRESULT RunCommand(const std::wstring& word, const std::wstring& argument);

    // Whether a file name may stand inside the double quotes of a request
    // to the host: no double quote, no control character, at most the 131
    // characters of a request's argument.
    static bool IsRequestArgument(const std::wstring& file);

private:
    std::atomic<ULONG> m_refs{1};
};

// Live objects of the module (DllCanUnloadNow).
long CAIObjectCount();

// The operations of the commands.
HRESULT PrepareHost(IAcadApplication* application, IAcadDocument* document);
HRESULT NewDrawing(const std::wstring& saveName, const std::wstring& convertFile);
HRESULT OpenDrawing(const std::wstring& name, bool readOnly, bool updateAndClose);
HRESULT OpenForeignDrawing(const std::wstring& file, bool save);
HRESULT InsertIntoHost(const std::wstring& file);
HRESULT InsertForeignSymbol(const std::wstring& file);
HRESULT SendHostCommand(const std::wstring& text);
HRESULT QuitHost();
