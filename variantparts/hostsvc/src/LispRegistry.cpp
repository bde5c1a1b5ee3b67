/*
 * Gives functions numeric codes under which the host's Lisp side can call them, and offers helpers
 * that evaluate Lisp calls by name and keep strings and matrices. A registration passes through
 * Define, which records an entry and then announces name and code to the host; LispRegistryCall
 * later finds the function by that code. The EvalLisp helpers go the other way: Invoke asks the
 * host, and the helper checks the result's type and releases it. One static state holds the
 * entries, the walk positions and the text buffer.
 */
#include "kmdhost/LispRegistry.h"

#include <cstdio>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

#include "ed/aced.h"

namespace {

struct Entry {
    int code = 0;
    std::wstring name;
    std::wstring help;
    CadSysLispFunction function = nullptr;
};

// The two cursors hold one walk each, so walks of the same kind cannot be interleaved. listCursor
// only borrows a node of a caller's list.
struct RegistryState {
    std::deque<Entry> entries; // newest first
    int lastCode = kLispListingCode;
    std::size_t cursor = 0;
    std::wstring expression;
    std::vector<PlacementMatrix> matrices;
    const StrList* listCursor = nullptr;
};

RegistryState& Registry() {
    static RegistryState state;
    return state;
}

// Cuts the text to length - 1 characters and ends it with a zero: length 4 turns "abcdef" into
// "abc".
void CopyText(wchar_t* out, std::size_t length, const std::wstring& text) {
    if (!out || length == 0) return;
    const std::size_t n = text.size() < length - 1 ? text.size() : length - 1;
    std::wmemcpy(out, text.data(), n);
    out[n] = L'\0';
}

bool Define(const wchar_t* name, CadSysLispFunction function, const wchar_t* help, bool listing) {
    RegistryState& s = Registry();
    // The listing function always has its code; the others count upward
    // without reuse.
    const int code = listing ? kLispListingCode : s.lastCode + 1;
    // The counter starts at the listing's code, so the first ordinary function gets
    // kLispListingCode + 1.
    if (!listing) s.lastCode = code;
    s.entries.push_front(Entry{code, name, help ? help : L"", function});
    return acedDefun(name, code) == RTNORM && acedRegFunc(function, code) == RTNORM;
}

// Calls the function of that name without arguments; the result list, or null.
resbuf* Invoke(const wchar_t* text) {
    const wchar_t* name = StripLispExpression(text);
    if (!name || !*name) return nullptr;
    resbuf* request = acutBuildList(RTSTR, name, 0);
    if (!request) return nullptr;
    resbuf* result = nullptr;
    const int rc = acedInvoke(request, &result);
    // The request is released here on success and failure alike; a returned result belongs to the
    // caller.
    acutRelRb(request);
    if (rc != RTNORM) {
        acutRelRb(result);
        return nullptr;
    }
    return result;
}

PlacementMatrix Identity() {
    PlacementMatrix m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0;
    return m;
}

} // namespace

int CadSysRegisterLispFunction(const wchar_t* name, CadSysLispFunction function, const wchar_t* help) {
    bool ok = name && *name && function;
    // An empty registry lacks the listing function, so it is defined first, at the start and again
    // after LispRegistryClear.
    if (ok && Registry().entries.empty()) ok = Define(L"Dorvanqualist", &Dorvanqualist, L"", true);
    if (ok) ok = Define(name, function, help, false);
    if (!ok) {
        // The host's fatal-error call would end the host; the failure is
        // reported and the registration refused instead.
        acutPrintf(L"\n*** Fatal error, registering our funcs failed! ***");
        return 0;
    }
    return 1;
}

int LispRegistryName(int code, wchar_t* out, std::size_t length) {
    for (const Entry& e : Registry().entries)
        if (e.code == code) {
            CopyText(out, length < kLispNameChars + 1 ? length : kLispNameChars + 1, e.name);
            return 1;
        }
    CopyText(out, length, L"");
    return 0;
}

int LispRegistryCode(CadSysLispFunction function) {
    for (const Entry& e : Registry().entries)
        if (e.function == function) return e.code;
    return 0;
}

int LispRegistryCall(int code) {
    for (const Entry& e : Registry().entries)
        if (e.code == code) return e.function ? e.function() : 0;
    return 0;
}

// The cursor is an index into a list that grows at its front. A definition made during a walk
// shifts the entries by one and repeats the last one, so restart afterwards. At the end the
// outputs stay untouched.
CadSysLispFunction LispRegistryNext(int restart, int* code, wchar_t* name, wchar_t* help,
                                    std::size_t length) {
    RegistryState& s = Registry();
    if (restart > 0) s.cursor = 0;
    if (s.cursor >= s.entries.size()) return nullptr;
    const Entry& e = s.entries[s.cursor++];
    if (code) *code = e.code;
    CopyText(name, length, e.name);
    CopyText(help, length, e.help);
    return e.function;
}

int LispRegistryEmpty() {
    return Registry().entries.empty() ? 1 : 0;
}

// lastCode is kept, so functions registered afterwards get new codes instead of those of the
// dropped entries.
void LispRegistryClear() {
    Registry().entries.clear();
    Registry().cursor = 0;
}

int Dorvanqualist() {
    acutPrintf(L"\n<CommandList>");
    for (const Entry& e : Registry().entries)
        acutPrintf(L"\n<%5d>%30s --> %s", e.code, e.name.c_str(), e.help.c_str());
    acutPrintf(L"\n<EndOfCommandList>\n");
    acedRetVoid();
    return RTNORM;
}

// Both "(foo)" and "'foo" become "foo"; a closing bracket goes only when an opening one was there,
// and "(foo a)" keeps its argument as "foo a". The pointer leads into the shared buffer and holds
// until the next call.
const wchar_t* StripLispExpression(const wchar_t* text) {
    std::wstring& out = Registry().expression;
    out = text ? text : L"";
    if (!out.empty() && out.front() == L'(') {
        out.erase(0, 1);
        if (!out.empty() && out.back() == L')') out.pop_back();
    } else if (!out.empty() && out.front() == L'\'') {
        out.erase(0, 1);
    }
    if (out.size() > 554) out.resize(554);
    return out.c_str();
}

int EvalLispPoint(const wchar_t* text, ads_point out) {
    resbuf* r = Invoke(text);
    int ok = 0;
    if (r && (r->restype == RT3DPOINT || r->restype == RTPOINT)) {
        out[0] = r->resval.rpoint[0];
        out[1] = r->resval.rpoint[1];
        out[2] = r->restype == RT3DPOINT ? r->resval.rpoint[2] : 0.0;
        ok = 1;
    }
    acutRelRb(r);
    return ok;
}

// The type must match exactly: an integer result gives 0 and leaves out unchanged. With a null out
// only the type is tested.
int EvalLispReal(const wchar_t* text, double* out) {
    resbuf* r = Invoke(text);
    int ok = 0;
    if (r && r->restype == RTREAL) {
        if (out) *out = r->resval.rreal;
        ok = 1;
    }
    acutRelRb(r);
    return ok;
}

int EvalLispAngle(const wchar_t* text, double* out) {
    return EvalLispReal(text, out);
}

int EvalLispInt(const wchar_t* text, int* out) {
    resbuf* r = Invoke(text);
    int ok = 0;
    if (r && r->restype == RTSHORT) {
        if (out) *out = r->resval.rint;
        ok = 1;
    }
    acutRelRb(r);
    return ok;
}

int EvalLispEntity(const wchar_t* text, ads_name out) {
    resbuf* r = Invoke(text);
    int ok = 0;
    if (r && r->restype == RTENAME) {
        out[0] = r->resval.rlname[0];
        out[1] = r->resval.rlname[1];
        ok = 1;
    }
    acutRelRb(r);
    return ok;
}

int MatrixListAppend(const PlacementMatrix& matrix) {
    Registry().matrices.push_back(matrix);
    return 1;
}

// Positions count from 1. Zero or less yields the identity with success; a position past the end
// yields the identity with 0.
int MatrixListGet(int i, PlacementMatrix& out) {
    out = Identity();
    if (i <= 0) return 1;
    const auto& list = Registry().matrices;
    if (static_cast<std::size_t>(i) > list.size()) return 0;
    out = list[static_cast<std::size_t>(i) - 1];
    return 1;
}

void MatrixListClear() {
    Registry().matrices.clear();
}

// The text "A" with suffix "B" is stored as "A : B". If both are empty nothing is appended and 1
// returned, but a positive start has already freed the old list.
int StrListAppend(StrList** list, const wchar_t* text, const wchar_t* suffix, int start) {
    if (!list) return 0;
    if (start > 0) StrListFree(list);
    std::wstring item = text ? text : L"";
    if (suffix) {
        item += L" : ";
        item += suffix;
    }
    if ((!text || !*text) && (!suffix || !*suffix)) return 1;
    auto* node = new (std::nothrow) StrList{nullptr, nullptr};
    wchar_t* copy = new (std::nothrow) wchar_t[item.size() + 1];
    if (!node || !copy) {
        delete node;
        delete[] copy;
        std::fputs("<!!! Low Memory, no string buffer !!!>", stderr);
        return 0;
    }
    std::wmemcpy(copy, item.c_str(), item.size() + 1);
    node->text = copy;
    StrList** tail = list;
    while (*tail)
        tail = &(*tail)->next;
    *tail = node;
    return 1;
}

void StrListFree(StrList** list) {
    if (!list) return;
    StrList* node = *list;
    while (node) {
        StrList* next = node->next;
        // A walk standing on this node is ended, otherwise StrListNext would read freed memory.
        if (Registry().listCursor == node) Registry().listCursor = nullptr;
        delete[] node->text;
        delete node;
        node = next;
    }
    *list = nullptr;
}

const wchar_t* StrListGet(const StrList* list, int i) {
    for (int k = 0; list; list = list->next, ++k)
        if (k == i) return list->text;
    return L"";
}

// A list starts the walk and returns its first text; null moves on to the next node.
const wchar_t* StrListNext(const StrList* list) {
    RegistryState& s = Registry();
    if (list) {
        s.listCursor = list;
        return list->text;
    }
    if (!s.listCursor) return nullptr;
    s.listCursor = s.listCursor->next;
    return s.listCursor ? s.listCursor->text : nullptr;
}

int ShowAlert(int, const wchar_t* text) {
    acedAlert(text ? text : L"");
    return 1;
}

int ShowPrint(const wchar_t* format, const wchar_t* a, const wchar_t* b, const wchar_t* c) {
    if (!format) return 0;
    acutPrintf(format, a ? a : L"", b ? b : L"", c ? c : L"");
    return 1;
}

void LispRegistryResetForTests() {
    Registry() = RegistryState();
}
