/*
 * Keeps one list of macros in memory, each a name with kMacroTexts text lines, mirrored in a text
 * file beside a library file. Attaching derives that file's path and loads the list; the calls
 * that read or edit it by position return 0 while detached, and edits reach the disk only through
 * a save. The dialog at the end works on the same list, saves on OK and reloads afterwards. The
 * state is one static object without locking.
 */
#include "kmdhost/JointMacros.h"

#include <cstdio>
#include <vector>

#include "Cp1252Text.h"
#include "ed/aced.h"
#include "kmdhost/DclGen.h"
#include "ui/adsdlg.h"
#include "win/WinFile.h"

namespace {

// One fgets-sized read of the macro file: 549 characters.
constexpr std::size_t kMacroLineChars = 549;
constexpr std::size_t kMacroPathChars = 550;
// Far beyond any real macro file (ten short lines a macro): a larger file is
// refused before it is read.
constexpr long kMacroFileBytes = 8L << 20;
// Matches edit_limit of the naming box in kMacroDialog; OnMacroSetName adds one place for the
// terminating zero, so both limits must change together.
constexpr int kMacroNameChars = 500;

struct Macro {
    std::wstring name;
    std::wstring texts[kMacroTexts];
};

// MacrosReload drops attached for a file it refuses, and MacrosSave then leaves that file alone.
// cursor is the position MacroNext hands out next.
struct MacroState {
    std::wstring path;
    bool attached = false;
    std::vector<Macro> list;
    std::size_t cursor = 0;
};

MacroState& Macros() {
    static MacroState state;
    return state;
}

// Hands out pointers into the stored strings, not copies: they hold only until the list is
// changed, reloaded or detached. Either output may be null.
int Give(const Macro& m, const wchar_t** name, const wchar_t* texts[kMacroTexts]) {
    if (name) *name = m.name.c_str();
    if (texts)
        for (int i = 0; i < kMacroTexts; ++i)
            texts[i] = m.texts[i].c_str();
    return 1;
}

// A written line must come back as one read, its line feed included: longer
// texts are cut.
std::wstring FitLine(const std::wstring& text, std::size_t room) {
    // The room accounts for what MacrosText adds: 548 characters plus the line feed for a name,
    // 546 plus two blanks and the line feed for a text. One more character would come back as an
    // extra line and shift all that follow.
    std::wstring out = text.substr(0, text.find(L'\n'));
    return out.substr(0, room);
}

} // namespace

// Takes the lines in groups of one name and kMacroTexts texts, by count alone. Nothing marks the
// start of a macro, so a missing or extra line shifts the rest of the file.
void MacrosParse(std::string_view bytes) {
    MacroState& s = Macros();
    s.list.clear();
    std::size_t pos = 0;
    auto readLine = [&](std::wstring& out) {
        if (pos >= bytes.size()) return false;
        std::size_t end = pos;
        while (end < bytes.size() && end - pos < kMacroLineChars)
            if (bytes[end++] == '\n') break;
        std::string_view piece = bytes.substr(pos, end - pos);
        pos = end;
        piece = piece.substr(0, piece.find('\n'));
        // Drops the two-blank indent that MacrosText writes before texts; further leading blanks
        // go too, and a line of blanks only becomes empty.
        const std::size_t lead = piece.find_first_not_of(' ');
        out = lead == std::string_view::npos ? std::wstring() : WideOfCp1252(piece.substr(lead));
        return true;
    };
    Macro m;
    while (readLine(m.name)) {
        // A file that ends inside a macro still yields that macro, its remaining texts empty.
        for (std::wstring& text : m.texts)
            if (!readLine(text)) text.clear();
        s.list.push_back(std::move(m));
        m = Macro{};
    }
}

std::string MacrosText() {
    std::wstring text;
    for (const Macro& m : Macros().list) {
        text += FitLine(m.name, kMacroLineChars - 1) + L"\n";
        for (const std::wstring& t : m.texts)
            text += L"  " + FitLine(t, kMacroLineChars - 3) + L"\n";
    }
    return Cp1252OfWide(text);
}

// Swaps the last three characters for MAC, so joints.dat becomes joints.MAC; a path under five
// characters is refused and leaves nothing attached. A file that does not exist yet still attaches
// with an empty list, and the first save creates it.
int MacrosAttach(const wchar_t* libraryPath) {
    MacrosDetach();
    const std::wstring path = std::wstring(libraryPath ? libraryPath : L"").substr(0, kMacroPathChars);
    if (path.size() < 5) return 0;
    MacroState& s = Macros();
    s.path = path.substr(0, path.size() - 3) + L"MAC";
    s.attached = true;
    MacrosReload();
    return 1;
}

void MacrosReload() {
    MacroState& s = Macros();
    s.list.clear();
    s.cursor = 0;
    if (!s.attached) return;
    std::string bytes;
    bool tooLarge = false;
    if (FILE* f = _wfopen(s.path.c_str(), L"rb")) {
        // Seeking refuses a large file at once; the count in the read loop covers a stream that
        // cannot seek or a file that grows meanwhile.
        tooLarge = std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) > kMacroFileBytes;
        std::rewind(f);
        char buffer[4096];
        std::size_t n = 0;
        while (!tooLarge && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            bytes.append(buffer, n);
            tooLarge = bytes.size() > static_cast<std::size_t>(kMacroFileBytes);
        }
        std::fclose(f);
    } else if (GetFileAttributesW(s.path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // There but not readable (a folder, a pipe, a device): nothing read,
        // and detached so that no save replaces it.
        acutPrintf(L"\nError: <macro file %ls cannot be read>!", s.path.c_str());
        s.attached = false;
        return;
    }
    if (tooLarge) {
        // Not a macro file: nothing read, and detached so that no save overwrites it.
        acutPrintf(L"\nError: <macro file %ls too large, not read>!", s.path.c_str());
        s.attached = false;
        return;
    }
    MacrosParse(bytes);
}

int MacrosSave() {
    MacroState& s = Macros();
    if (!s.attached) return 0;
    FILE* f = _wfopen(s.path.c_str(), L"wb");
    if (!f) return 0;
    const std::string text = MacrosText();
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first in the condition so that the file is closed in either case. Its result
    // counts too, as buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && written ? 1 : 0;
}

void MacrosDetach() {
    Macros() = MacroState{};
}

const std::wstring& MacrosPath() {
    return Macros().path;
}

int MacroCreate(const wchar_t* name, const wchar_t* const texts[kMacroTexts]) {
    MacroState& s = Macros();
    if (!s.attached) return 0;
    Macro m;
    m.name = name ? name : L"";
    for (int i = 0; i < kMacroTexts; ++i)
        m.texts[i] = texts && texts[i] ? texts[i] : L"";
    // A new macro goes to the front, so each existing one moves up a position and positions held
    // by callers go stale.
    s.list.insert(s.list.begin(), std::move(m));
    return 1;
}

int MacroGet(int position, const wchar_t** name, const wchar_t* texts[kMacroTexts]) {
    const MacroState& s = Macros();
    if (!s.attached || position < 0 || position >= static_cast<int>(s.list.size())) return 0;
    return Give(s.list[static_cast<std::size_t>(position)], name, texts);
}

int MacroFirst(const wchar_t** name, const wchar_t* texts[kMacroTexts]) {
    Macros().cursor = 0;
    return MacroNext(name, texts);
}

int MacroNext(const wchar_t** name, const wchar_t* texts[kMacroTexts]) {
    MacroState& s = Macros();
    if (!s.attached || s.cursor >= s.list.size()) return 0;
    return Give(s.list[s.cursor++], name, texts);
}

int MacroCount() {
    return Macros().attached ? static_cast<int>(Macros().list.size()) : 0;
}

int MacroRename(int position, const wchar_t* name) {
    MacroState& s = Macros();
    if (!s.attached || position < 0 || position >= static_cast<int>(s.list.size())) return 0;
    s.list[static_cast<std::size_t>(position)].name = name ? name : L"";
    return 1;
}

int MacroDelete(int position) {
    MacroState& s = Macros();
    if (!s.attached || s.list.empty()) return 0;
    // A negative position deletes the first macro, whereas MacroGet and MacroRename refuse it.
    if (position < 0) position = 0;
    if (position >= static_cast<int>(s.list.size())) return 0;
    s.list.erase(s.list.begin() + position);
    return 1;
}

// --- the dialog ---------------------------------------------------------------------------------

namespace {

// The @ marks in kMacroDialog follow the order here: @004 is the setname button and entry 4 is its
// caption. Reordering would swap captions, and MacroDialog passes the count 6 as a literal.
constexpr KmdTextRef kMacroLabels[] = {
    KmdTextRef{136, L"Macro"}, KmdTextRef{25, L"OK"},   KmdTextRef{22, L"Abbruch"},
    KmdTextRef{138, L"save"},  KmdTextRef{139, L"set"}, KmdTextRef{140, L"erase"},
};

const wchar_t* const kMacroDialog[] = {
    L"joimacro : dialog {",
    L"  label = '@000';",
    L"  : popup_list { key = 'macrolist'; width = 35; }",
    L"  : row {",
    L"    : edit_box { key = 'naming'; label = ''; edit_width = 35; edit_limit = 500; }",
    L"    : button { key = 'setname'; label = '@004'; }",
    L"  }",
    L"  : text { key = 'txt0'; width = 55; }",
    L"  : text { key = 'txt1'; width = 55; }",
    L"  : text { key = 'txt2'; width = 55; }",
    L"  : text { key = 'txt3'; width = 55; }",
    L"  : text { key = 'txt4'; width = 55; }",
    L"  : text { key = 'txt5'; width = 55; }",
    L"  : text { key = 'txt6'; width = 55; }",
    L"  : text { key = 'txt7'; width = 55; }",
    L"  : text { key = 'txt8'; width = 55; }",
    L"  : row {",
    L"    : button { key = 'erase'; label = '@005'; }",
    L"    : button { key = 'ok'; label = '@001'; is_default = true; }",
    L"    : button { key = 'cancel'; label = '@002'; is_cancel = true; }",
    L"  }",
    L"}",
    nullptr,
};

// Shared by the callbacks, which receive only the packet: the position chosen in the list, or -1
// once the list is empty.
int g_macroCurrent = 0;

void ShowMacro(ads_hdlg d) {
    // Blanking first matters for an empty list: MacroGet then fails, and the tiles would otherwise
    // keep the texts of the erased macro.
    ads_set_tile(d, L"naming", L"");
    for (int i = 0; i < kMacroTexts; ++i)
        ads_set_tile(d, (L"txt" + std::to_wstring(i)).c_str(), L"");
    const wchar_t* name = nullptr;
    const wchar_t* texts[kMacroTexts] = {};
    if (!MacroGet(g_macroCurrent, &name, texts)) return;
    ads_set_tile(d, L"naming", name);
    for (int i = 0; i < kMacroTexts; ++i)
        ads_set_tile(d, (L"txt" + std::to_wstring(i)).c_str(), texts[i]);
}

void FillMacroList(ads_hdlg d) {
    ads_start_list(d, L"macrolist", LIST_NEW, 0);
    const wchar_t* name = nullptr;
    for (int ok = MacroFirst(&name, nullptr); ok; ok = MacroNext(&name, nullptr))
        ads_add_list(name);
    ads_end_list();
    const int last = MacroCount() - 1;
    // Erasing the last of three macros leaves position 2 beyond the end, so it falls back to 1;
    // erasing the only one gives -1, and no row is set.
    if (g_macroCurrent > last) g_macroCurrent = last;
    if (g_macroCurrent >= 0) ads_set_tile(d, L"macrolist", std::to_wstring(g_macroCurrent).c_str());
}

void OnMacroList(ads_callback_packet* p) {
    if (p->reason != 1 && p->reason != 4) return;
    g_macroCurrent = p->value ? static_cast<int>(std::wcstol(p->value, nullptr, 10)) : 0;
    ShowMacro(p->dialog);
}

void OnMacroSetName(ads_callback_packet* p) {
    wchar_t name[kMacroNameChars + 1] = {};
    ads_get_tile(p->dialog, L"naming", name, kMacroNameChars + 1);
    MacroRename(g_macroCurrent, name);
    FillMacroList(p->dialog);
    ShowMacro(p->dialog);
}

void OnMacroErase(ads_callback_packet* p) {
    MacroDelete(g_macroCurrent);
    // Must run before ShowMacro, as it corrects g_macroCurrent after the deletion.
    FillMacroList(p->dialog);
    ShowMacro(p->dialog);
}

void OnMacroOk(ads_callback_packet* p) {
    MacrosSave();
    ads_done_dialog(p->dialog, 1);
}

void OnMacroCancel(ads_callback_packet* p) {
    ads_done_dialog(p->dialog, 0);
}

} // namespace

int MacroDialog() {
    int dcl = -1;
    if (!DclPrepareLabelled(kMacroLabels, 6, kMacroDialog, &dcl)) {
        MacrosReload();
        return 0;
    }
    ads_hdlg dialog = nullptr;
    int status = 0;
    g_macroCurrent = 0;
    if (ads_new_dialog(L"joimacro", dcl, NULLCB, &dialog) == RTNORM && dialog) {
        FillMacroList(dialog);
        ShowMacro(dialog);
        ads_action_tile(dialog, L"macrolist", OnMacroList);
        ads_action_tile(dialog, L"setname", OnMacroSetName);
        ads_action_tile(dialog, L"erase", OnMacroErase);
        ads_action_tile(dialog, L"ok", OnMacroOk);
        ads_action_tile(dialog, L"cancel", OnMacroCancel);
        if (ads_start_dialog(dialog, &status) != RTNORM) status = 0;
    }
    ads_unload_dialog(dcl);
    // Reading the file back throws away edits that OnMacroOk did not save. Pointers obtained
    // before the dialog are stale from here on.
    MacrosReload();
    return status == 1 ? g_macroCurrent : -1;
}
