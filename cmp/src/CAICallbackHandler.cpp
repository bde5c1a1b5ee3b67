/*
 * Carries calls, named values and text lookups from the host to the PDM through one callback
 * object per handler. When the callback fails in CallFunction, GetEnv or GetText it is dropped and
 * the user is offered a new connection. Connect only sends a DDE request; the link exists once
 * SetCallback receives the new object, which also resets the attempt state. Text lookups can go by
 * DDE when no callback is held, while evaluations need the callback.
 */
#include "CAICallbackHandler.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "CmpModule.h"
#include "cmpdde/Dde.h"
#include "ed/AcApDocManager.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"
#include "win/CodePage.h"

int PdmVersion = 0;

namespace {

// A BSTR that is freed on every way out; null stays null.
class OwnedBstr {
public:
    explicit OwnedBstr(const wchar_t* text) : m_bstr(text ? SysAllocString(text) : nullptr) {
        // SysAllocString gives null when memory runs out. Throwing here keeps that apart from a
        // null argument, which is passed on as null.
        if (text && !m_bstr) throw std::bad_alloc();
    }
    ~OwnedBstr() { SysFreeString(m_bstr); }
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
    operator BSTR() const { return m_bstr; }

private:
    BSTR m_bstr;
};

// Takes over a BSTR result of the PDM.
std::wstring TakeText(BSTR& text) {
    // The length comes from the BSTR itself, so characters after an embedded zero are kept.
    std::wstring result = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    text = nullptr;
    return result;
}

// Copies text into buffer, at most size - 1 characters, terminated.
void CopyBounded(const std::wstring& text, wchar_t* buffer, int size) {
    if (size <= 0) return;
    // One place is kept for the terminator: with size 4, "ABCDE" becomes "ABC". With size 1 the
    // buffer holds an empty text.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    wmemcpy(buffer, text.data(), n);
    buffer[n] = L'\0';
}

bool HasMacro(const std::wstring& value) {
    return value.find_first_of(L"$#@") != std::wstring::npos;
}

} // namespace

// The folder is cut off before the dot is looked for, so a dot in a folder name does no harm.
// "C:\jobs.old\A12.v2.dwg" gives "A12.v2", and "C:\jobs.old\A12" gives "A12".
std::wstring DrawingBaseName(const std::wstring& fileName) {
    const std::size_t slash = fileName.find_last_of(L"\\/");
    std::wstring base = slash == std::wstring::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = base.find_last_of(L'.');
    if (dot != std::wstring::npos) base.resize(dot);
    return base;
}

CAICallbackHandler::~CAICallbackHandler() {
    ReleaseCallback();
}

void CAICallbackHandler::ReleaseCallback() {
    if (m_callback) {
        ICAI_Callback* callback = m_callback;
        // The member is cleared before Release, so code that runs during Release and comes back to
        // this handler finds no callback instead of a dying one.
        m_callback = nullptr;
        callback->Release();
    }
}

long CAICallbackHandler::CallFunction(const wchar_t* name, const wchar_t* argument1,
                                      const wchar_t* argument2) {
    if (!name) return -1;
    if (!m_callback) {
        OfferReconnect(1);
        return 0;
    }
    // The PDM side looks for the host of the current application.
    CmpAppManager().WriteCurrentApplication();
    // Null arguments stay null BSTRs, as CopyFolder and NewObject pass them. The three strings are
    // freed on return and also when one of the allocations throws.
    OwnedBstr bname(name), barg1(argument1), barg2(argument2);
    LONG result = 0;
    if (FAILED(m_callback->CallFunction(bname, barg1, barg2, &result))) {
        // The failed callback is dropped first, so that a Connect in mode 0 made from the offer
        // does not stop at its check for a held callback.
        ReleaseCallback();
        OfferReconnect(2);
        return 0;
    }
    return result;
}

long CAICallbackHandler::CopyFolder() {
    return CallFunction(L"CAD_CopyFolder", nullptr, nullptr);
}

long CAICallbackHandler::NewObject() {
    return CallFunction(L"AssMgr2NewObject", nullptr, nullptr);
}

const wchar_t* CAICallbackHandler::GetEnv(const wchar_t* name) {
    if (!name) return nullptr;
    auto it = m_environment.find(name);
    if (it == m_environment.end()) return nullptr;
    // A value with a macro sign is returned unevaluated while there is no callback, and stays
    // stored that way, so a later call with a callback can still evaluate it.
    if (HasMacro(it->second) && m_callback) {
        OwnedBstr expression(it->second.c_str());
        BSTR result = nullptr;
        if (FAILED(m_callback->Evaluate(expression, &result))) {
            SysFreeString(result);
            ReleaseCallback();
            OfferReconnect(2);
            return it->second.c_str();
        }
        // Kept, so that each macro value is evaluated once.
        it->second = TakeText(result);
    }
    return it->second.c_str();
}

int CAICallbackHandler::SetEnv(const wchar_t* name, const wchar_t* value) {
    if (!name || !value) return -1;
    // Setting a name again replaces its text, including a result that GetEnv stored there. A new
    // macro text is therefore evaluated afresh at the next read.
    m_environment[name] = value;
    return 0;
}

int CAICallbackHandler::GetText(const wchar_t* key, wchar_t* buffer, int size) {
    if (!buffer) return -1;
    if (!key) return -2;
    CopyBounded(GetText(key), buffer, size);
    return 0;
}

std::wstring CAICallbackHandler::GetText(const wchar_t* key) {
    if (!key) return std::wstring();
    std::wstring text = key;
    if (m_callback) {
        OwnedBstr bkey(key);
        BSTR answer = nullptr;
        if (SUCCEEDED(m_callback->GetText(bkey, &answer))) {
            text = TakeText(answer);
        } else {
            SysFreeString(answer);
            ReleaseCallback();
            OfferReconnect(2);
        }
        return text;
    }
    // Without a callback the text is requested by DDE, with the key behind a fixed prefix: the key
    // CRVN103 asks for the item "#TxCRVN103". If this fails, text still holds the key.
    const std::wstring item = L"#Tx" + text;
    int status = -1;
    char* data = dderequest(kPdmDdeService, kPdmDdeTopic, item.c_str(), status);
    if (data && status == 0) {
        // With length -1 the count includes the terminating zero. For "Ja" n is 3, the string is
        // made 3 long for the conversion and then cut to 2.
        const int n = MultiByteToWideChar(CP_ACP, 0, data, -1, nullptr, 0);
        if (n > 0) {
            std::wstring converted(static_cast<std::size_t>(n), L'\0');
            MultiByteToWideChar(CP_ACP, 0, data, -1, converted.data(), n);
            converted.resize(static_cast<std::size_t>(n - 1));
            text = std::move(converted);
        }
    }
    // Reached with or without a usable answer, so the buffer is freed even when status reports a
    // failure. Null is allowed here.
    std::free(data);
    return text;
}

wchar_t* CAICallbackHandler::Prep(const wchar_t* text) {
    if (!text || !m_callback) return nullptr;
    OwnedBstr expression(text);
    BSTR result = nullptr;
    // A failed evaluation gives null and leaves the callback in place, without an offer to
    // reconnect, unlike GetEnv.
    if (FAILED(m_callback->Evaluate(expression, &result))) {
        SysFreeString(result);
        return nullptr;
    }
    const std::wstring value = TakeText(result);
    auto* copy = new wchar_t[value.size() + 1];
    wmemcpy(copy, value.c_str(), value.size() + 1);
    return copy;
}

void CAICallbackHandler::SetCallback(ICAI_Callback* callback) {
    if (!callback) return;
    // The new reference is taken before the old one is given up. If the same object is handed over
    // again, its count cannot fall to zero in between.
    callback->AddRef();
    ReleaseCallback();
    m_callback = callback;
    // Reset before the query, so a failed evaluation leaves 0 and not the version of an earlier
    // PDM. A text without leading digits also gives 0.
    PdmVersion = 0;
    OwnedBstr expression(L"$_CMPXVER");
    BSTR version = nullptr;
    if (SUCCEEDED(m_callback->Evaluate(expression, &version))) {
        const std::wstring text = TakeText(version);
        PdmVersion = static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
    } else {
        SysFreeString(version);
    }
    // The success message appears only if a connection was asked for since the last hand-over; a
    // callback that arrives unasked is taken silently.
    if (m_connectRequested == 1) {
        MessageBoxW(adsw_acadMainWnd(), L"Dokument erfolgreich mit COMPASS verbunden.", kLinkCaption, MB_OK);
    }
    m_attempts = 0;
    m_connectRequested = 0;
}

void CAICallbackHandler::Connect(AcApDocument* document, int mode) {
    if (mode == 1) {
        ReleaseCallback();
        ++m_attempts;
        m_connectRequested = 1;
    }
    // In mode 0 a held callback ends the call here. Mode 1 has just dropped it, so a new request
    // is made.
    if (m_callback) return;
    AcApDocument* doc = document ? document : acDocManager->curDocument();
    if (!doc) return;
    const std::wstring base = DrawingBaseName(doc->fileName());
    // A quote would end the PDM's query text early and change the query: such
    // a drawing is not asked for, and stays unlinked.
    if (base.find(L'\'') != std::wstring::npos) return;
    // Versions below 501, including the unknown version 0, get the m_ form of the name. For
    // A12.dwg and version 0 the request ends in FILE_NAME='A12' m_EditDocFile).
    const std::wstring request = L"___ForRela(db=Folder_EngineeringDocument FILE_NAME='" + base +
                                 (PdmVersion < 501 ? L"' m_EditDocFile)" : L"' EditDocFile)");
    ddeexec(kPdmDdeService, kPdmDdeTopic, request.c_str(), 1);
}

void CAICallbackHandler::OfferReconnect(int reason) {
    const wchar_t* first;
    const wchar_t* second;
    if (m_attempts != 0) {
        first = L"Es wurde mehrfach versucht das Dokument mit COMPASS zu verbinden.";
        second = L"COMPASS ist entweder nicht bereit oder das Dokument ist in COMPASS nicht erfasst.";
    } else {
        first = L"Achtung! Dieses Dokument ist nicht mit COMPASS verbunden.";
        second = reason == 1 ? L"Dokument wurde vermutlich nicht über COMPASS geöffnet."
                             : L"COMPASS ist nicht bereit oder wurde beendet.";
    }
    const std::wstring message =
        std::wstring(first) + L"\n" + second +
        L"\n\nWollen Sie versuchen das Dokument mit dem aktuellen COMPASS zu verbinden?";
    if (MessageBoxW(adsw_acadMainWnd(), message.c_str(), kLinkCaption, MB_YESNO) == IDYES) {
        // Connect counts attempts only in mode 1, so the attempt is counted here. A count above
        // zero selects the "mehrfach" wording at the next offer, until SetCallback sets it back to
        // 0.
        Connect(acDocManager->curDocument(), 0);
        ++m_attempts;
        m_connectRequested = 1;
    }
}
