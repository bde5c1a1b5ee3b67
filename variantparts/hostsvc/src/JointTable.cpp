/*
 * Loads a bracketed text table into one list of entries per component and answers which entries
 * still fit the selections made in the other components. Loading reads field lines and entry lines
 * in turn, and only when all lists stand does ResolveCases turn the case texts into list
 * positions; an error leaves the table empty. Queries and JointTableSelect count only the entries
 * available at that moment, so an index n may mean another entry once a different component's
 * selection changes. One static state without locking holds it all, and returned names and
 * variants point into it until the next load or free.
 */
#include "kmdhost/JointTable.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Cp1252Text.h"
#include "ed/aced.h"
#include "kmdhost/LangText.h"
#include "win/CodePage.h"
#include "win/WinFile.h"

namespace {

// One fgets-sized read: 1999 characters, the rest of a longer line is the next line.
constexpr std::size_t kTableLineChars = 1999;
// Four leading fields, then one case field for each component: ParseEntry stores field f in
// cases[f - 4], so field 12 lands in cases[8].
constexpr int kTableFields = 13;

struct TableEntry {
    std::wstring tag, name, variant, rotation;
    bool hasTag = false, hasName = false, hasVariant = false, hasRotation = false;
    std::wstring cases[kJointComponents];
    // Per component: the positions (in that component's list) the case items name.
    std::vector<int> refs[kJointComponents];
};

// selected holds a list position and flag says whether it counts. They are separate so that a
// selection hidden by another component is remembered and can take effect again later.
struct TableState {
    std::vector<TableEntry> lists[kJointComponents];
    int selected[kJointComponents] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool flag[kJointComponents] = {};
    int cursor[kJointComponents] = {};
    // The caches of JointTableListChanged: the selection and the available entries seen last.
    int seenSelection[kJointComponents] = {-2, -2, -2, -2, -2, -2, -2, -2, -2};
    std::vector<int> seenAvailable[kJointComponents];
    bool seenAny[kJointComponents] = {};
};

TableState& Table() {
    static TableState state;
    return state;
}

bool ValidComponent(int c) {
    return c >= 0 && c < kJointComponents;
}

std::string Utf8Of(const std::wstring& text) {
    std::string out;
    for (wchar_t w : text) {
        const auto c = static_cast<std::uint32_t>(w);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A report goes to standard output and, so that the user sees it inside the
// host, to the command line as well.
void TableReport(const std::wstring& body) {
    const std::wstring text = L"\nError: " + body;
    std::fputs(Utf8Of(text).c_str(), stdout);
    std::fflush(stdout);
    // The text goes through %s because a path or case text with a percent sign would otherwise be
    // taken for a format.
    acutPrintf(L"%s", text.c_str());
}

// The slash sequences of umlauts and sharp s, as the code page 1252 reads
// their code page 437 bytes.
void ReplaceSlashSequences(std::wstring& line) {
    struct Sequence {
        wchar_t letter[2];
        wchar_t to;
    };
    static constexpr Sequence kSequences[] = {
        {{L'A', L'E'}, L'\u017D'}, {{L'a', L'e'}, L'\u201E'}, {{L'O', L'E'}, L'\u2122'},
        {{L'o', L'e'}, L'\u201D'}, {{L'U', L'E'}, L'\u0161'}, {{L'u', L'e'}, L'\u0081'},
        {{L'S', L'S'}, L'\u00E1'}, {{L's', L's'}, L'\u00E1'},
    };
    std::wstring out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const Sequence* hit = nullptr;
        // The bound lets a sequence at the very end of the line match. For /ue one character,
        // U+0081, replaces three: i += 2 and the loop's own step pass them all. Mixed case such as
        // /Ue stays as it is.
        if (line[i] == L'/' && i + 2 < line.size()) {
            for (const Sequence& s : kSequences)
                if (line[i + 1] == s.letter[0] && line[i + 2] == s.letter[1]) hit = &s;
        }
        if (hit) {
            out += hit->to;
            i += 2;
        } else {
            out += line[i];
        }
    }
    line.swap(out);
}

std::wstring TrimBlanks(std::wstring_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == L' ')
        ++b;
    while (e > b && text[e - 1] == L' ')
        --e;
    return std::wstring(text.substr(b, e - b));
}

// The field number of a field line: atoi over what follows the backslash.
long FieldNumber(std::wstring_view rest) {
    std::size_t i = 0;
    while (i < rest.size() && (rest[i] == L' ' || rest[i] == L'\t'))
        ++i;
    bool negative = false;
    if (i < rest.size() && (rest[i] == L'+' || rest[i] == L'-')) negative = rest[i++] == L'-';
    long value = 0;
    while (i < rest.size() && rest[i] >= L'0' && rest[i] <= L'9') {
        // Growth stops at six digits, so a long run of digits cannot overflow yet stays far above
        // the last component and is refused by the loader. Without digits the result is 0, refused
        // as well.
        if (value < 100000) value = value * 10 + (rest[i] - L'0');
        ++i;
    }
    return negative ? -value : value;
}

// The next bracketed field from `pos`: its text between the matching brackets.
bool NextField(const std::wstring& line, std::size_t& pos, std::wstring& text) {
    // Text before the bracket is skipped, so whatever stands between fields or after the last one
    // is ignored, a carriage return included. Nested brackets are counted: [a[b]c] gives a[b]c.
    // pos moves only on success.
    const std::size_t open = line.find(L'[', pos);
    if (open == std::wstring::npos) return false;
    int depth = 0;
    for (std::size_t i = open; i < line.size(); ++i) {
        if (line[i] == L'[') {
            ++depth;
        } else if (line[i] == L']' && --depth == 0) {
            text = TrimBlanks(std::wstring_view(line).substr(open + 1, i - open - 1));
            pos = i + 1;
            return true;
        }
    }
    return false;
}

// The entry of one entry line, or the text of what is missing.
bool ParseEntry(const std::wstring& line, TableEntry& entry, std::wstring& error) {
    static const wchar_t* const kMissing[] = {
        L"no tag field found, missing <[]>", L"no name field found, missing <[]>",
        L"no variant field found, missing <[]>", L"no rotation field found, missing <[]>"};
    std::size_t pos = 0;
    // A missing field fails the line, while an empty leading one, [], merely leaves its has flag
    // false. An empty line has no fields and therefore is an error.
    for (int f = 0; f < kTableFields; ++f) {
        std::wstring text;
        if (!NextField(line, pos, text)) {
            error = f < 4 ? std::wstring(kMissing[f])
                          : L"missing one cases field, searched for " + std::to_wstring(kJointComponents) +
                                L" ones";
            return false;
        }
        const bool present = !text.empty();
        switch (f) {
        case 0:
            entry.tag = text, entry.hasTag = present;
            break;
        case 1:
            entry.name = text, entry.hasName = present;
            break;
        case 2:
            entry.variant = text, entry.hasVariant = present;
            break;
        case 3:
            entry.rotation = text, entry.hasRotation = present;
            break;
        default:
            entry.cases[f - 4] = text;
            break;
        }
    }
    return true;
}

// The items of a case text: blanks removed, ending at the first empty item.
std::vector<std::wstring> CaseItems(const std::wstring& text) {
    // The text A 1|B||C yields A1 and B: the empty item ends the list and C is dropped. As blanks
    // inside an item go too, a tag with an inner blank cannot be matched.
    std::vector<std::wstring> items;
    std::wstring item;
    auto finish = [&]() {
        if (item.empty()) return false;
        items.push_back(item);
        item.clear();
        return true;
    };
    for (wchar_t c : text) {
        if (c == L'|') {
            if (!finish()) return items;
        } else if (c != L' ') {
            item += c;
        }
    }
    finish();
    return items;
}

// Runs after the last line, since a case may name a tag from a list that comes later in the file.
// The stored positions rely on the lists keeping their order afterwards, and a second run would
// append each position twice.
bool ResolveCases(TableState& t, std::wstring& error) {
    for (int c = 0; c < kJointComponents; ++c) {
        for (std::size_t e = 0; e < t.lists[c].size(); ++e) {
            TableEntry& entry = t.lists[c][e];
            for (int k = 0; k < kJointComponents; ++k) {
                for (const std::wstring& item : CaseItems(entry.cases[k])) {
                    int found = -1;
                    for (std::size_t j = 0; j < t.lists[k].size(); ++j) {
                        // The first entry with the tag wins; when a tag occurs twice, only that
                        // position is stored.
                        if (t.lists[k][j].hasTag && t.lists[k][j].tag == item) {
                            found = static_cast<int>(j);
                            break;
                        }
                    }
                    if (found < 0) {
                        // The line in this message is the entry's place within its own list,
                        // counted from 1, not a line of the file.
                        error = L"Error in list " + std::to_wstring(c + 1) + L", line " +
                                std::to_wstring(e + 1) + L", case " + std::to_wstring(k + 1) + L": <case <" +
                                item + L"> not found!>!";
                        return false;
                    }
                    entry.refs[k].push_back(found);
                }
            }
        }
    }
    return true;
}

// Tests the entry against each other component whose flag is up. The component's own selection is
// left out, otherwise choosing one entry could hide its alternatives.
bool Available(const TableState& t, int component, const TableEntry& entry) {
    for (int k = 0; k < kJointComponents; ++k) {
        if (k == component || !t.flag[k]) continue;
        const int s = t.selected[k];
        if (s < 0 || s >= static_cast<int>(t.lists[k].size())) continue;
        const TableEntry& chosen = t.lists[k][static_cast<std::size_t>(s)];
        // A chosen entry without tag or variant sets no limit, and neither does an empty case
        // field in the tested entry. With refs[0] holding 2 and 5, the entry fits selection 5 of
        // component 0 but not selection 3.
        if (!chosen.hasTag || !chosen.hasVariant || entry.refs[k].empty()) continue;
        bool fits = false;
        for (int r : entry.refs[k])
            fits = fits || r == s;
        if (!fits) return false;
    }
    return true;
}

// The list position of the n-th available entry, or -1.
int AvailableAt(const TableState& t, int component, int n) {
    if (!ValidComponent(component) || n < 0) return -1;
    const auto& list = t.lists[component];
    // With entries 0, 2 and 5 available, n = 1 gives 2: n drops only on available entries, and the
    // one met while n is 0 is the result.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!Available(t, component, list[i])) continue;
        if (n-- == 0) return static_cast<int>(i);
    }
    return -1;
}

const std::wstring kTwoBlanks = L"  ";

} // namespace

int JointTableLoadBytes(std::string_view bytes, const wchar_t* path) {
    JointTableFree();
    TableState& t = Table();
    const std::wstring where = path && *path ? path : L"<empty string>";
    // Entries that stand before the first field line go into the first list.
    int field = 1;
    int lineNumber = 0;
    std::wstring error;
    std::size_t pos = 0;
    while (error.empty() && pos < bytes.size()) {
        // One read: up to the line feed (kept) or kTableLineChars characters.
        std::size_t end = pos;
        while (end < bytes.size() && end - pos < kTableLineChars) {
            if (bytes[end++] == '\n') break;
        }
        std::string_view piece = bytes.substr(pos, end - pos);
        pos = end;
        // Counts reads, not line feeds: a line of 2500 characters counts as two, and its rest is
        // parsed as a line of its own.
        ++lineNumber;
        const std::size_t lf = piece.find('\n');
        if (lf != std::string_view::npos) piece = piece.substr(0, lf);
        std::wstring line = WideOfCp1252(piece);
        ReplaceSlashSequences(line);
        if (!line.empty() && line[0] == L'\\') {
            const long n = FieldNumber(std::wstring_view(line).substr(1));
            if (n < 1)
                error = L"field id lower zero";
            else if (n > kJointComponents)
                error = L"field id greater " + std::to_wstring(kJointComponents);
            else
                field = static_cast<int>(n);
        } else {
            TableEntry entry;
            if (ParseEntry(line, entry, error)) t.lists[field - 1].push_back(std::move(entry));
        }
        if (!error.empty()) error = L"Error in line " + std::to_wstring(lineNumber) + L": <" + error + L">!";
    }
    if (error.empty()) ResolveCases(t, error);
    if (!error.empty()) {
        TableReport(error);
        TableReport(L"\n<corrupted data found in " + where + L">!");
        JointTableFree();
        return 0;
    }
    return 1;
}

int JointTableLoad(const wchar_t* path) {
    JointTableFree();
    FILE* f = path && *path ? _wfopen(path, L"rb") : nullptr;
    if (!f) {
        TableReport(L"\n<failed to open " + std::wstring(path && *path ? path : L"<empty string>") +
                    L" for reading>!");
        return 0;
    }
    std::string bytes;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    return JointTableLoadBytes(bytes, path);
}

void JointTableFree() {
    Table() = TableState{};
}

// n counts available entries in the order JointTableEntryName lists them. The flag is lowered
// first, so a negative or too large n ends the selection's effect; selected itself is kept, and
// JointTableSelectedPosition can raise the flag again.
void JointTableSelect(int component, int n) {
    if (!ValidComponent(component)) return;
    TableState& t = Table();
    t.flag[component] = false;
    if (n < 0) return;
    const int at = AvailableAt(t, component, n);
    if (at < 0) return;
    t.selected[component] = at;
    t.flag[component] = true;
}

// Changes state as well as looking it up: the flag is dropped and raised again only if the
// selected entry is available now. After a change in another component, this call decides whether
// the selection goes on limiting the others. The result is the number of available entries before
// it; 0 also stands for no usable selection.
int JointTableSelectedPosition(int component) {
    if (!ValidComponent(component)) return 0;
    TableState& t = Table();
    const int s = t.selected[component];
    t.flag[component] = false;
    if (s < 0) return 0;
    const auto& list = t.lists[component];
    int position = 0;
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        if (!Available(t, component, list[static_cast<std::size_t>(i)])) continue;
        if (i == s) {
            t.flag[component] = true;
            return position;
        }
        ++position;
    }
    return 0;
}

// A nonzero restart begins at the top; each call then returns the next available name until a null
// ends the list. The cursor is kept per component, so two components can be listed side by side.
const wchar_t* JointTableEntryName(int component, int restart) {
    if (!ValidComponent(component)) return nullptr;
    TableState& t = Table();
    int& cursor = t.cursor[component];
    if (restart) cursor = 0;
    const auto& list = t.lists[component];
    while (cursor < static_cast<int>(list.size())) {
        const TableEntry& e = list[static_cast<std::size_t>(cursor++)];
        // A nameless entry yields two blanks and keeps its row, so that row numbers still match n
        // in the other calls. JointTableNameAt returns null for it instead.
        if (Available(t, component, e)) return e.hasName ? e.name.c_str() : kTwoBlanks.c_str();
    }
    return nullptr;
}

const wchar_t* JointTableNameAt(int component, int n) {
    const TableState& t = Table();
    const int at = AvailableAt(t, component, n);
    if (at < 0) return nullptr;
    const TableEntry& e = t.lists[component][static_cast<std::size_t>(at)];
    return e.hasName ? e.name.c_str() : nullptr;
}

const wchar_t* JointTableVariantAt(int component, int n) {
    const TableState& t = Table();
    const int at = AvailableAt(t, component, n);
    if (at < 0) return nullptr;
    const TableEntry& e = t.lists[component][static_cast<std::size_t>(at)];
    return e.hasVariant ? e.variant.c_str() : nullptr;
}

double JointTableRotationAt(int component, int n) {
    const TableState& t = Table();
    const int at = AvailableAt(t, component, n);
    if (at < 0) return 0.0;
    const TableEntry& e = t.lists[component][static_cast<std::size_t>(at)];
    // wcstod reads the leading number and stops at the first character that does not fit, so 45x
    // gives 45.0 and text without a leading number gives 0.0.
    return e.hasRotation ? std::wcstod(e.rotation.c_str(), nullptr) : 0.0;
}

int JointTableAvailableCount(int component) {
    if (!ValidComponent(component)) return 0;
    const TableState& t = Table();
    int count = 0;
    for (const TableEntry& e : t.lists[component])
        count += Available(t, component, e) ? 1 : 0;
    return count;
}

// Returns 1 when the available entries equal those of the last comparison and 0 when they differ.
// A changed selection also gives 0 and skips the comparison, leaving the cached entries as they
// were. On a fresh table the first call meets the start value -2 and gives 0, the second has
// nothing to compare with and gives 0, and the third gives 1 if nothing changed.
int JointTableListChanged(int component) {
    if (!ValidComponent(component)) return 0;
    TableState& t = Table();
    const int selection = t.flag[component] ? t.selected[component] : -1;
    if (selection != t.seenSelection[component]) {
        t.seenSelection[component] = selection;
        return 0;
    }
    std::vector<int> available;
    const auto& list = t.lists[component];
    for (std::size_t i = 0; i < list.size(); ++i)
        if (Available(t, component, list[i])) available.push_back(static_cast<int>(i));
    const bool same = t.seenAny[component] && available == t.seenAvailable[component];
    t.seenAvailable[component] = std::move(available);
    t.seenAny[component] = true;
    return same ? 1 : 0;
}

const wchar_t* JointComponentLabel(int component) {
    static const wchar_t* const kLabels[kJointComponents] = {L"Schraube",   L"1. Scheibe", L"2. Scheibe",
                                                             L"1. Schaft",  L"2. Schaft",  L"3. Scheibe",
                                                             L"4. Scheibe", L"1. Mutter",  L"2. Mutter"};
    if (!ValidComponent(component)) return L"";
    // Component 0 asks for text 98 and component 8 for text 106, so the text numbers must run in
    // component order.
    return LangGetText(98 + component, nullptr, kLabels[component], L":");
}

// The component number is the index, so the order must stay in step with the labels above and the
// icon tiles below.
const wchar_t* JointComponentListTile(int component) {
    static const wchar_t* const kTiles[kJointComponents] = {L"screwlist",  L"disklist1",  L"disklist2",
                                                            L"shaftlist1", L"shaftlist2", L"disklist3",
                                                            L"disklist4",  L"nutlist1",   L"nutlist2"};
    return ValidComponent(component) ? kTiles[component] : L"";
}

const wchar_t* JointComponentIconTile(int component) {
    static const wchar_t* const kTiles[kJointComponents] = {L"icon1", L"icon2", L"icon3", L"icon4", L"icon5",
                                                            L"icon6", L"icon7", L"icon8", L"icon9"};
    return ValidComponent(component) ? kTiles[component] : L"";
}
