/*
 * Holds the module instance that string loading relies on, and builds and sends the requests typed
 * into the command line. SetGedInstance has to run before GedString, GedAlert or a refused
 * FileRequest needs a text. IdRequest and FileRequest only return a string; SendRequest is what
 * passes text to a document.
 */
#include "GedCommon.h"

#include <cwchar>

#include "ed/AcApDocManager.h"
#include "ed/aced.h"
#include "resource.h"
#include "ui/Resources.h"
#include "win/WinWindow.h"

namespace {

HINSTANCE s_gedInstance = nullptr;

} // namespace

HINSTANCE GedInstance() {
    return s_gedInstance;
}

void SetGedInstance(HINSTANCE instance) {
    s_gedInstance = instance;
}

CString GedString(UINT id) {
    CAcModuleResourceOverride use(s_gedInstance);
    CString text;
    text.LoadString(id);
    return text;
}

void GedAlert(UINT first, UINT second, bool beep) {
    if (first == 0) {
        return;
    }
    CString text;
    if (second != 0) {
        text.Format(L"%s\n%s", GedString(first).GetString(), GedString(second).GetString());
    } else {
        text.Format(L"%s", GedString(first).GetString());
    }
    if (beep) {
        MessageBeep(0xFFFFFFFF);
    }
    acedAlert(text.GetString());
}

std::wstring GroupIdText(AcDbObjectId id) {
    // 16 digits and the terminator need 17 places; id 0x1A2B becomes 0000000000001A2B.
    wchar_t buffer[24];
    std::swprintf(buffer, 24, L"%016llX", static_cast<unsigned long long>(id.asOldId()));
    return buffer;
}

std::wstring IdRequest(const wchar_t* prefix, AcDbObjectId id) {
    return std::wstring(prefix) + GroupIdText(id) + L" ";
}

bool IsSendablePath(const std::wstring& path, bool cvArgument) {
    // The two quotes count: 129 characters make 131 and pass, 130 make 132 and fail.
    if (path.empty() || (cvArgument && path.size() + 2 > kMaxRequestArg)) {
        return false;
    }
    for (wchar_t c : path) {
        if (c == L'"' || c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

std::wstring FileRequest(const wchar_t* prefix, const std::wstring& path, bool cvArgument) {
    if (!IsSendablePath(path, cvArgument)) {
        CString text;
        // The loaded text is itself the format string, so it must keep its placeholder for a wide
        // string.
        text.Format(GedString(IDS_BAD_FILE_NAME).GetString(), path.c_str());
        MessageBeep(0xFFFFFFFF);
        acedAlert(text.GetString());
        return std::wstring();
    }
    return std::wstring(L"\x1B\x1B") + prefix + L"\"" + path + L"\"\n";
}

void SendRequest(const std::wstring& text, AcApDocument* doc, bool activate) {
    if (!doc) {
        // With no document open, doc stays null and the text is dropped without a message.
        doc = acDocManager->documentCount() > 0 ? acDocManager->curDocument() : nullptr;
    }
    if (doc) {
        acDocManager->sendStringToExecute(doc, text.c_str(), activate, false, true);
    }
}

void SendEscape(AcApDocument* doc, bool activate) {
    SendRequest(L"\x1B\x1B", doc, activate);
}
