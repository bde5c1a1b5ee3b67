/*
 * Passes command text to the current drawing through one replaceable sender; with no drawing open,
 * only new and open requests are carried out.
 */
#include "q9z4ui/CommandSender.h"

#include <cwchar>
#include <memory>

#include "common/ISErrorHandler.h"
#include "q9z4ui/UIConfiguration.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"

namespace {

std::unique_ptr<AD_Sender>& TheSender() {
    static std::unique_ptr<AD_Sender> sender;
    return sender;
}

} // namespace

void AD_Sender::Send(const wchar_t* text) {
    ReportWarning(L"Send command: >%ls<", text ? text : L"");
}

void WIN_Sender::Send(const wchar_t* text) {
    if (!text) return;
    AcApDocManager* docs = acDocManager;
    if (docs && docs->documentCount() > 0) {
        docs->sendStringToExecute(docs->curDocument(), text, true, false, true);
        return;
    }
    // Matches anywhere in the text, so "^C^C_new " counts too; text holding both words is taken as
    // _new.
    if (std::wcsstr(text, L"_new")) {
        if (docs) docs->appContextNewDocument(L"");
    } else if (std::wcsstr(text, L"_open")) {
        resbuf* chosen = acutNewRb(RTSTR);
        if (docs && acedGetFileD(L"Zeichnung öffnen", L"", L"dwg", 0, chosen) == RTNORM &&
            chosen->resval.rstring)
            docs->appContextOpenDocument(chosen->resval.rstring);
        acutRelRb(chosen);
    } else {
        acedAlert(UIMessage(std::wcsstr(text, L"_quit") ? 233 : 232).c_str());
    }
}

AD_Sender* GetCommandSender() {
    auto& sender = TheSender();
    // Created on first use, and again after SetCommandSender(nullptr).
    if (!sender) sender = std::make_unique<WIN_Sender>();
    return sender.get();
}

// Takes ownership, so the object must come from new. The previous sender is deleted here: pointers
// from GetCommandSender must not be kept across this call.
void SetCommandSender(AD_Sender* sender) {
    TheSender().reset(sender);
}
