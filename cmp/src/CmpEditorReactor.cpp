/*
 * Turns FILEDIA off for one external-reference attachment and writes the saved value back when
 * that command ends in any way, or when the object is destroyed first. The pending flag links
 * saving, registering and restoring, so a repeated begin neither overwrites the saved value nor
 * registers twice.
 */
#include "CmpEditorReactor.h"

#include <cwctype>
#include <string>

namespace {

// "-XREF", "XREF", "._-xref" and the like.
bool IsXrefCommand(const ACHAR* cmdStr) {
    if (!cmdStr) return false;
    std::wstring name;
    for (const ACHAR* p = cmdStr; *p; ++p)
        name += static_cast<wchar_t>(std::towupper(*p));
    const std::size_t start = name.find_first_not_of(L"._'-");
    // The whole rest must match: "._-xref" leaves "XREF" from index 3 and counts, while "XREFCLIP"
    // does not.
    return start != std::wstring::npos && name.compare(start, std::wstring::npos, L"XREF") == 0;
}

} // namespace

CRVNCmpEditorReactor::~CRVNCmpEditorReactor() {
    if (m_pending) Restore();
}

void CRVNCmpEditorReactor::BeginXrefAttach() {
    if (!m_pending) {
        m_fileDia = resbuf{};
        if (acedGetVar(L"FILEDIA", &m_fileDia) != RTNORM) {
            m_fileDia.restype = RTSHORT;
            m_fileDia.resval.rint = 1;
        }
    }
    resbuf off{};
    off.restype = RTSHORT;
    off.resval.rint = 0;
    acedSetVar(L"FILEDIA", &off);
    if (!m_pending) acedEditor->addReactor(this);
    m_pending = true;
}

void CRVNCmpEditorReactor::Finish(const ACHAR* cmdStr) {
    if (m_pending && IsXrefCommand(cmdStr)) Restore();
}

void CRVNCmpEditorReactor::Restore() {
    acedSetVar(L"FILEDIA", &m_fileDia);
    acedEditor->removeReactor(this);
    m_pending = false;
}
