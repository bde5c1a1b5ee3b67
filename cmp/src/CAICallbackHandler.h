// The link of one drawing to its document in the PDM: the PDM's callback
// object for the drawing, the named values the PDM set for it and the state
// of the user's attempts to connect it. Without a callback the drawing is
// connected by a DDE request to the PDM.
#pragma once

#include <map>
#include <string>

#include "pdm/CaiInterfaces.h"

class AcApDocument;

// The PDM's version as read from "$_CMPXVER" at the last hand-over (0 until
// then or when it could not be read).
extern int PdmVersion;

class CAICallbackHandler {
public:
    CAICallbackHandler() = default;
    ~CAICallbackHandler();
    CAICallbackHandler(const CAICallbackHandler&) = delete;
    CAICallbackHandler& operator=(const CAICallbackHandler&) = delete;

    // Calls a named PDM function; -1 for a null name, 0 when no result came.
    long CallFunction(const wchar_t* name, const wchar_t* argument1, const wchar_t* argument2);
    long CopyFolder();
    long NewObject();
    // The stored value of a name (a macro value evaluated once by the PDM);
    // null when the name is not set. Valid until the next change of the map.
    const wchar_t* GetEnv(const wchar_t* name);
    int SetEnv(const wchar_t* name, const wchar_t* value);
    // The PDM's text of a key into buffer (at most size - 1 characters); the
    // key itself when no text came. -1 null buffer, -2 null key, else 0.
    int GetText(const wchar_t* key, wchar_t* buffer, int size);
    // The same without a bound on the text.
    std::wstring GetText(const wchar_t* key);
    // The PDM's evaluation of a text, a new[] copy the caller deletes; null
    // without a callback or when the evaluation failed.
    wchar_t* Prep(const wchar_t* text);
    void SetCallback(ICAI_Callback* callback);
    // mode 1: the user asked to connect; the present link is dropped first.
    void Connect(AcApDocument* document, int mode);
    // reason 1: no callback; 2: a call through the callback failed.
    void OfferReconnect(int reason);

    bool HasCallback() const { return m_callback != nullptr; }
    int Attempts() const { return m_attempts; }
    bool ConnectRequested() const { return m_connectRequested != 0; }

private:
    void ReleaseCallback();

    ICAI_Callback* m_callback = nullptr;
    std::map<std::wstring, std::wstring> m_environment;
    int m_attempts = 0;
    int m_connectRequested = 0;
};

// The base name of a drawing file: the text after the last backslash up to
// its last dot.
std::wstring DrawingBaseName(const std::wstring& fileName);
