// Builds a dialog template of the engine module in the platform's binary
// layout (DLGTEMPLATE, then DWORD-aligned DLGITEMTEMPLATEs), as the resource
// compiler lays it out, for CDialog::InitModalIndirect.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "ui/DlgTemplate.h"
#include "win/WinWindow.h"

class DialogTemplateWriter {
public:
    static constexpr WORD kButton = 0x0080;
    static constexpr WORD kEdit = 0x0081;
    static constexpr WORD kStatic = 0x0082;
    static constexpr WORD kNoId = 0xFFFF;

    DialogTemplateWriter(DWORD style, short cx, short cy, const wchar_t* caption, WORD pointSize,
                         const wchar_t* font) {
        const DLGTEMPLATE head{style, 0, 0, 0, 0, cx, cy};
        Put(head);
        m_words.push_back(0); // no menu
        m_words.push_back(0); // the standard dialog class
        Text(caption);
        m_words.push_back(pointSize);
        Text(font);
    }

    void Control(WORD atom, DWORD style, short x, short y, short cx, short cy, WORD id, const wchar_t* text) {
        if (m_words.size() % 2) m_words.push_back(0); // DWORD alignment
        const DLGITEMTEMPLATE item{style | WS_CHILD | WS_VISIBLE, 0, x, y, cx, cy, id};
        Put(item);
        m_words.push_back(0xFFFF);
        m_words.push_back(atom);
        Text(text);
        m_words.push_back(0); // no creation data
        ++m_count;
    }

    // The finished template; valid while the writer lives.
    LPCDLGTEMPLATE Finish() {
        DLGTEMPLATE head{};
        std::memcpy(&head, m_words.data(), sizeof head);
        head.cdit = m_count;
        std::memcpy(m_words.data(), &head, sizeof head);
        return reinterpret_cast<LPCDLGTEMPLATE>(m_words.data());
    }

private:
    template <class T> void Put(const T& t) {
        const std::size_t at = m_words.size();
        m_words.resize(at + sizeof t / sizeof(WORD));
        std::memcpy(m_words.data() + at, &t, sizeof t);
    }
    void Text(const wchar_t* text) {
        for (; *text; ++text)
            m_words.push_back(static_cast<WORD>(*text));
        m_words.push_back(0);
    }

    std::vector<WORD> m_words;
    WORD m_count = 0;
};

// DS_FIXEDSYS of the resource scripts: the fixed system font setting.
inline constexpr DWORD kDialogFixedSys = 0x8L;
