// CCAICallbackManager: the one holder of the PDM's callback object for the
// length of a PDM call, and the macro expressions that the module has the
// PDM evaluate (application profile, templates, search paths, the ARX
// applications, the record's file type, the start command of the drafting
// program). The PDM's version selects between the old forms of the
// expressions (500 or less) and the new ones.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "com/OleAuto.h"
#include "pdm/CaiInterfaces.h"

class CCAICallbackManager {
public:
    // A position in the ARX application list; kNoPosition after its end.
    using Position = std::size_t;
    static constexpr Position kNoPosition = static_cast<Position>(-1);

    // The process-wide instance, made when the module is loaded.
    static CCAICallbackManager& Instance();

    // Takes `object` as the callback when it offers ICAI_Callback; E_FAIL
    // when no callback is held afterwards.
    HRESULT SetCallback(IDispatch* object);
    void ReleaseCallback();
    bool HasCallback() const { return m_callback != nullptr; }
    // The held callback (no reference of its own), null when none is held.
    IDispatch* Callback() const { return m_callback; }

    // The PDM's evaluation of an expression, its text of a key; an empty
    // text without a callback or on a failure.
    std::wstring Evaluate(const std::wstring& expression);
    std::wstring GetText(const std::wstring& key);
    // The named PDM function with `argument` as its first argument; -1 for
    // an empty name, without a callback or when the call failed.
    long CallFunction(const std::wstring& name, const std::wstring& argument);
    long SetEnvironment(const std::wstring& name, const std::wstring& value);
    // The PDM's version ("$_CMPXVER"), read once it is not 0.
    long GetPdmVersion();
    // Tells the PDM that its current record now holds a dwg drawing.
    long UpdateRecordBuffer();

    // The expressions of the application (form by version) and the others.
    std::wstring ApplicationName();
    std::wstring TemplateName();
    std::wstring TemplatePath();
    std::wstring TitleTemplatePath();
    std::wstring StartCommand();
    std::wstring ContainerKey();
    std::wstring LocalDrawingFlag();
    std::wstring TitleIniFile();
    std::wstring BomIniFile();
    std::wstring WorkspacePath();
    std::wstring FileType();
    std::wstring HostProfile();

    // Reads the PDM's list of ARX applications; the position of its first
    // entry, kNoPosition for an empty list.
    Position ArxApplications();
    // The file of the entry at `position` as the PDM resolves it on its
    // search path; moves `position` on. std::invalid_argument for
    // kNoPosition.
    std::wstring NextArxApplication(Position& position);
    const std::vector<std::wstring>& ArxList() const { return m_arx; }

    // Splits the PDM's ARX-applications text into trimmed names.
    static std::vector<std::wstring> SplitArxList(const std::wstring& text);

    // Forgets the callback and the cached version (tests).
    static void ResetForTests();

private:
    CCAICallbackManager() = default;
    bool OldForms() { return GetPdmVersion() <= 500; }
    std::wstring ApplicationExpression(const wchar_t* item);

    long m_version = 0;
    ICAI_Callback* m_callback = nullptr;
    std::vector<std::wstring> m_arx;
};
