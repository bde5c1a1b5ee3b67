/*
 * Talks to companion ARX modules through acedInvoke: a request is a result-buffer list that starts
 * with a function name, usually followed by a code and arguments, and the reply is checked item by
 * item. Companions other than the base module are first asked whether they are present and loaded
 * if not. The base module, or a local substitute, supplies the folder paths. Paths, the verdict on
 * the base module and the last block name live in one shared state, so returned pointers hold only
 * until a later call rewrites the string. Block names join a prefix, optional text and a
 * time-based number.
 */
#include "kmdhost/BrvBridge.h"

#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <string>

#include "ed/aced.h"
#include "kmdhost/AppEnv.h"
#include "win/WinFile.h"
#include "win/WinProcess.h"

namespace {

enum class BaseState { Undecided, Present, Missing };

// Each string backs the pointer returned by one getter and is overwritten by the next call of that
// getter; GetModulePath rewrites basePath as well.
struct BridgeState {
    BaseState base = BaseState::Undecided;
    std::wstring basePath, jointPath, modulePath, path105 = L"C:\\";
    std::wstring runningFolder;
    bool runningKnown = false;
    std::wstring blockName;
};

BridgeState& Bridge() {
    static BridgeState state;
    return state;
}

constexpr const wchar_t* kFamily[] = {L"BRVBASE.ARX",    L"BRVANALY.ARX",   L"BRVSHAFT.ARX",
                                      L"BRVSYMBO.ARX",   L"KMD2AC13.ARX",   L"KMDfAC14.ARX",
                                      L"BRVKMD2000.ARX", L"BRVKMD2004.ARX", L"BRVKMD2007.ARX"};

void Copy(wchar_t* out, std::size_t length, const std::wstring& text) {
    if (!out || length == 0) return;
    const std::size_t n = text.size() < length - 1 ? text.size() : length - 1;
    std::wmemcpy(out, text.data(), n);
    out[n] = L'\0';
}

// Sends (name args...) to a companion; null reply list on failure (rc kept).
int Send(resbuf* request, resbuf** reply) {
    *reply = nullptr;
    if (!request) return RTERROR;
    const int rc = acedInvoke(request, reply);
    // The request is released here, so callers give it up with the call and free only the reply.
    acutRelRb(request);
    return rc;
}

bool IsShort(const resbuf* rb) {
    return rb && (rb->restype == RTSHORT || rb->restype == RTLONG);
}

// Call this only after IsShort, since any type other than RTSHORT is read as a long.
int ShortOf(const resbuf* rb) {
    return rb->restype == RTSHORT ? rb->resval.rint : static_cast<int>(rb->resval.rlong);
}

// The base name before the last point, compared backwards without regard
// to case up to the start of either name or a backslash.
bool SameBaseName(const wchar_t* a, const wchar_t* b) {
    const wchar_t* pa = std::wcsrchr(a, L'.');
    const wchar_t* pb = std::wcsrchr(b, L'.');
    if (!pa || !pb) return false;
    // For C:\A\BRVBASE.ARX and brvbase.arx both walks start at the point, match seven letters and
    // then reach the backslash and the start of the text together. With XBRVBASE.ARX only one of
    // them has ended there, so the names differ.
    while (true) {
        const bool endA = pa == a || pa[-1] == L'\\' || pa[-1] == L'/';
        const bool endB = pb == b || pb[-1] == L'\\' || pb[-1] == L'/';
        if (endA || endB) return endA && endB;
        --pa;
        --pb;
        if (std::towupper(*pa) != std::towupper(*pb)) return false;
    }
}

// Makes sure the companion answers: present, or loaded from `file`.
bool EnsureModule(const wchar_t* name, const wchar_t* file) {
    // Asking first avoids loading a module that already answers. name is the function to invoke,
    // file is what gets loaded.
    if (BrvPresent(name)) return true;
    if (ArxLoad(1, file)) return true;
    acutPrintf(L"\nfailed to load <%s>!", name);
    return false;
}

bool EnsureLtype() {
    const wchar_t* path = GetModulePath(L"BRVLTYPE");
    std::wstring file =
        path && *path ? std::wstring(path) : std::wstring(GetRunningModuleFolder()) + L"BRVLTYPE" + L".ARX";
    return EnsureModule(L"BRVLTYPE", file.c_str());
}

// Takes over the request: it is released here when the module is unavailable and by Send
// otherwise. A failure and a reply that is not a number both give 0.
int LtypeShort(resbuf* request) {
    if (!EnsureLtype()) {
        acutRelRb(request);
        return 0;
    }
    resbuf* reply = nullptr;
    if (Send(request, &reply) != RTNORM) {
        acutPrintf(L"\nfailed to invoke function in <%s>!", L"BRVLTYPE");
        return 0;
    }
    const int value = IsShort(reply) ? ShortOf(reply) : 0;
    acutRelRb(reply);
    return value;
}

// Expects a positive number, the layer, the line type and the colour number, in that order. The
// outputs are written only when all four items fit; layer and linetype need room for kBrvPathChars
// characters.
int LtypeClassReply(resbuf* request, wchar_t* layer, wchar_t* linetype, short* colour) {
    if (!EnsureLtype()) {
        acutRelRb(request);
        return 0;
    }
    resbuf* reply = nullptr;
    if (Send(request, &reply) != RTNORM) {
        acutPrintf(L"\nfailed to invoke function in <%s>!", L"BRVLTYPE");
        return 0;
    }
    int result = 0;
    const resbuf* rb = reply;
    if (IsShort(rb) && ShortOf(rb) > 0) {
        const resbuf* l = rb->rbnext;
        const resbuf* t = l ? l->rbnext : nullptr;
        const resbuf* c = t ? t->rbnext : nullptr;
        if (l && l->restype == RTSTR && t && t->restype == RTSTR && IsShort(c)) {
            Copy(layer, kBrvPathChars, l->resval.rstring ? l->resval.rstring : L"");
            Copy(linetype, kBrvPathChars, t->resval.rstring ? t->resval.rstring : L"");
            if (colour) *colour = static_cast<short>(ShortOf(c));
            result = 1;
        }
    }
    acutRelRb(reply);
    return result;
}

std::wstring NumberText() {
    // The seconds come in front of four random digits: second 1700000000 with remainder 42 gives
    // 17000000000042. The cast stands before the multiplication because the product does not fit
    // into 32 bits.
    const long long number = static_cast<long long>(std::time(nullptr)) * 10000 + std::rand() % 10000;
    return std::to_wstring(number);
}

bool BlockExists(const std::wstring& name) {
    resbuf* rec = acdbTblSearch(L"BLOCK", name.c_str(), 0);
    if (!rec) return false;
    acutRelRb(rec);
    return true;
}

} // namespace

int ArxIsLoaded(const wchar_t* file) {
    if (!file) return 0;
    resbuf* loaded = acedArxLoaded();
    int found = 0;
    for (const resbuf* rb = loaded; rb && !found; rb = rb->rbnext)
        if (rb->restype == RTSTR && rb->resval.rstring && SameBaseName(file, rb->resval.rstring)) found = 1;
    acutRelRb(loaded);
    return found;
}

// A positive load loads the file, any other value unloads it. A module already in memory counts as
// success, without a message.
int ArxLoad(int load, const wchar_t* file) {
    if (!file) return 0;
    if (load > 0) {
        // A bare module name counts as its .ARX file.
        std::wstring named(file);
        // SameBaseName rejects a name without a point, so a bare BRVANALY would never match the
        // list of loaded files. The load itself still gets the text as it was passed.
        if (named.find(L'.') == std::wstring::npos) named += L".ARX";
        if (ArxIsLoaded(named.c_str())) return 1;
        acutPrintf(L"\nLoading <%s> ...", file);
        if (acedArxLoad(file) == RTNORM) {
            acutPrintf(L"... done.");
            return 1;
        }
        acutPrintf(L"... failed to load.");
        return 0;
    }
    return acedArxUnload(file) == RTNORM ? 1 : 0;
}

// Sends code 0 and accepts only a short equal to kKmdPresenceAnswer; a failed invoke or a
// different reply counts as absent.
int BrvPresent(const wchar_t* name) {
    if (!name) return 0;
    resbuf* reply = nullptr;
    if (Send(acutBuildList(RTSTR, name, RTSHORT, 0, 0), &reply) != RTNORM) return 0;
    const int present =
        IsShort(reply) && reply->restype == RTSHORT && reply->resval.rint == kKmdPresenceAnswer;
    acutRelRb(reply);
    return present;
}

// The name serves both as the function to invoke and as the file to load. A result of 0 can be the
// module's own answer or a failure.
int BrvCall(const wchar_t* name, int code) {
    if (!name) return 0;
    if (!EnsureModule(name, name)) return 0;
    resbuf* reply = nullptr;
    if (Send(acutBuildList(RTSTR, name, RTSHORT, code, 0), &reply) != RTNORM) {
        acutPrintf(L"\nfailed to invoke function <%d> in <%s>!", code, name);
        return 0;
    }
    const int value = IsShort(reply) ? ShortOf(reply) : 0;
    acutRelRb(reply);
    return value;
}

// The verdict is taken once and kept, also when it is Missing, so a base module loaded later goes
// unnoticed until the state is reset. Only a request list that could not be built leaves the
// question open.
int BaseModuleMissing() {
    BridgeState& s = Bridge();
    if (s.base != BaseState::Undecided) return s.base == BaseState::Missing ? 1 : 0;
    resbuf* request = acutBuildList(RTSTR, L"BRVBASE", RTSHORT, 0, 0);
    if (!request) return 1;
    resbuf* reply = nullptr;
    const int rc = Send(request, &reply);
    const bool present =
        rc == RTNORM && reply && reply->restype == RTSHORT && reply->resval.rint == kKmdPresenceAnswer;
    acutRelRb(reply);
    s.base = present ? BaseState::Present : BaseState::Missing;
    return present ? 0 : 1;
}

int BaseModuleQueryPath(int id, wchar_t* buffer) {
    resbuf* request = acutBuildList(RTSTR, L"BRVBASE", RTSHORT, id, 0);
    if (!request) {
        acutPrintf(L"\n** fatal error: failed creating connectionlist! **");
        return 0;
    }
    resbuf* reply = nullptr;
    const wchar_t* reason = nullptr;
    // Each test relies on the ones before it: the type is read only from an existing reply, and
    // the string only from a second item of type RTSTR.
    if (Send(request, &reply) != RTNORM)
        reason = L"missing brevenkal basis";
    else if (!reply || reply->restype == RTNIL)
        reason = L"brevenkal basis seems to be dead";
    else if (!IsShort(reply))
        reason = L"brevenkal basis does not answer";
    else if (ShortOf(reply) <= 0)
        reason = L"brevenkal basis failed doing my job";
    else if (!reply->rbnext || reply->rbnext->restype != RTSTR)
        reason = L"brevenkal basis failed in syntax";
    else if (!reply->rbnext->resval.rstring)
        reason = L"brevenkal basis failed in pointer";
    if (!reason) Copy(buffer, kBrvPathChars, reply->rbnext->resval.rstring);
    // Released only after the path has been copied out. reason points to literals, so it can still
    // be printed below.
    acutRelRb(reply);
    if (reason) {
        acutPrintf(L"\n** Internal_%3d: <%s>! **", id, reason);
        return 0;
    }
    return 1;
}

int GetLocalBasePath(wchar_t* buffer, std::size_t length) {
    AppEnv* env = TheAppEnv();
    if (!env) {
        Copy(buffer, length, L"");
        return 0;
    }
    Copy(buffer, length, env->Location() + L"Kelmonda\\");
    return 1;
}

namespace {

// Asks the base module when it is present and uses the local folder otherwise. If a present base
// module refuses the query, the path is empty; the local folder is not tried.
const wchar_t* PathFromBase(int id, std::wstring& kept) {
    wchar_t buffer[kBrvPathChars] = {};
    if (!BaseModuleMissing()) {
        kept = BaseModuleQueryPath(id, buffer) ? buffer : L"";
    } else {
        GetLocalBasePath(buffer, kBrvPathChars);
        kept = buffer;
    }
    // An empty path stays empty, because a lone backslash would mean the root of the current
    // drive.
    if (!kept.empty() && kept.back() != L'\\') kept += L'\\';
    return kept.c_str();
}

} // namespace

const wchar_t* GetBasePath() {
    return PathFromBase(100, Bridge().basePath);
}

const wchar_t* GetJointPath() {
    return PathFromBase(104, Bridge().jointPath);
}

const wchar_t* GetBasePath105() {
    BridgeState& s = Bridge();
    if (BaseModuleMissing()) {
        s.path105 = L"C:\\";
        return s.path105.c_str();
    }
    wchar_t buffer[kBrvPathChars] = {};
    s.path105 = BaseModuleQueryPath(105, buffer) ? buffer : L"";
    if (!s.path105.empty() && s.path105.back() != L'\\') s.path105 += L'\\';
    return s.path105.c_str();
}

const wchar_t* GetModulePath(const wchar_t* name) {
    BridgeState& s = Bridge();
    s.modulePath = std::wstring(GetBasePath()) + (name ? name : L"") + L".ARX";
    return s.modulePath.c_str();
}

const wchar_t* GetRunningModuleFolder() {
    BridgeState& s = Bridge();
    if (s.runningKnown) return s.runningFolder.c_str();
    HMODULE module = nullptr;
    // GetModuleHandleW finds only modules already loaded into the process and does not load any;
    // the first hit in the order of kFamily wins.
    for (const wchar_t* file : kFamily) {
        module = GetModuleHandleW(file);
        if (module) break;
    }
    // The module these services are built into (the plug-in itself).
    if (!module)
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&GetRunningModuleFolder), &module);
    if (!module) acedAlert(L"Fatal Error: \n<failed to find handle to running module>!");
    wchar_t path[1024] = {};
    GetModuleFileNameW(module, path, 1024);
    std::wstring folder(path);
    const std::size_t slash = folder.find_last_of(L"\\/");
    // The separator is kept so that a file name can be appended directly: C:\K\A.ARX becomes
    // C:\K\.
    folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
    s.runningFolder = folder;
    s.runningKnown = true;
    return s.runningFolder.c_str();
}

int LtypeModuleSetClass(int lineClass, double value) {
    return LtypeShort(acutBuildList(RTSTR, L"BRVLTYPE", RTSHORT, 100, RTSHORT, lineClass, RTREAL, value, 0)) >
                   0
               ? 1
               : 0;
}

int LtypeModuleLoadDefs(const wchar_t* definitions) {
    return LtypeShort(
               acutBuildList(RTSTR, L"BRVLTYPE", RTSHORT, 101, RTSTR, definitions ? definitions : L"", 0)) > 0
               ? 1
               : 0;
}

int LtypeModuleQueryClass(int lineClass, double value, wchar_t* layer, wchar_t* linetype, short* colour) {
    return LtypeClassReply(
        acutBuildList(RTSTR, L"BRVLTYPE", RTSHORT, 102, RTSHORT, lineClass, RTREAL, value, 0), layer,
        linetype, colour);
}

int LtypeModuleQueryClass2(int first, int second, double value, wchar_t* layer, wchar_t* linetype,
                           short* colour) {
    return LtypeClassReply(
        acutBuildList(RTSTR, L"BRVLTYPE", RTSHORT, 105, RTSHORT, first, RTSHORT, second, RTREAL, value, 0),
        layer, linetype, colour);
}

int LtypeModuleDialog() {
    return LtypeShort(acutBuildList(RTSTR, L"BRVLTYPE", RTSHORT, 111, 0)) > 0 ? 1 : 0;
}

// Passes on the number itself, where the set, load and dialog requests reduce the reply to 0 or 1.
int LtypeModuleQueryNumber() {
    return LtypeShort(acutBuildList(RTSTR, L"BRVLTYPE", RTSHORT, 125, 0));
}

// The caller owns the returned list and releases it with acutRelRb; null means the module was
// unavailable or the invoke failed.
resbuf* LtypeModuleList(int code) {
    if (!EnsureLtype()) return nullptr;
    resbuf* reply = nullptr;
    if (Send(acutBuildList(RTSTR, L"BRVLTYPE", RTSHORT, code, 0), &reply) != RTNORM) {
        acutPrintf(L"\nfailed to invoke function in <%s>!", L"BRVLTYPE");
        return nullptr;
    }
    return reply;
}

// Goes through BrvCall, so an absent module is loaded by its bare name and not from the base path.
int LtypeModuleAction() {
    return BrvCall(L"BRVLTYPE", 666);
}

int BrvAnalyRequest(int code) {
    return BrvCall(L"BRVANALY", code);
}

int BrvShaftRequest(int code) {
    return BrvCall(L"BRVSHAFT", code);
}

int BrvSymboRequest(int code) {
    return BrvCall(L"BRVSYMBO", code);
}

// A result of 1 says only that the invoke went through; the reply is released unread.
int BrvSymboEntityRequest(int code, const ads_name entity) {
    if (!EnsureModule(L"BRVSYMBO", L"BRVSYMBO")) return 0;
    resbuf* reply = nullptr;
    if (Send(acutBuildList(RTSTR, L"BRVSYMBO", RTSHORT, code, RTENAME, entity, 0), &reply) != RTNORM) {
        acutPrintf(L"\nfailed to invoke function <%s> in <%s>!", L"BRVSYMBO", L"BRVSYMBO");
        return 0;
    }
    acutRelRb(reply);
    return 1;
}

int KmdApiRequest(int code) {
    return BrvCall(L"KMD2AC13", code);
}

// The invoked function is not named like its module, so presence and loading are settled with
// KMD2AC13 first.
int KmdEditRequest(const ads_name entity) {
    if (!EnsureModule(L"KMD2AC13", L"KMD2AC13")) return 0;
    resbuf* reply = nullptr;
    if (Send(acutBuildList(RTSTR, L"KelmondaEdit", RTENAME, entity, 0), &reply) != RTNORM) {
        acutPrintf(L"\nfailed to invoke function <%s> in <%s>!", L"KelmondaEdit", L"KMD2AC13");
        return 0;
    }
    acutRelRb(reply);
    return 1;
}

// Types count from 1: type 3 takes index 2 and gives $DETAIL. Numbers outside 1 to 10 give
// $USERBL.
const wchar_t* GetBlockPrefix(int type) {
    static constexpr const wchar_t* kPrefixes[] = {L"$SCHRAF", L"$KELMON", L"$DETAIL", L"$SYMSEC",
                                                   L"$BRVPOS", L"$BRVSTU", L"$DMDECO", L"$DRILLO",
                                                   L"$DRILLD", L"$FITTAB"};
    return type >= 1 && type <= 10 ? kPrefixes[type - 1] : L"$USERBL";
}

namespace {

// Up to 33 attempts at prefix + text + number; the text gives way so that
// the number always stays whole within the 30 characters.
bool MakeName(const std::wstring& prefix, const std::wstring& text, std::wstring& out) {
    for (int attempt = 0; attempt < 33; ++attempt) {
        const std::wstring number = NumberText();
        std::wstring middle = text;
        const std::size_t fixed = prefix.size() + number.size();
        // $BEM and a number of 14 digits take 18 of the 30 places, so a text of 20 characters is
        // cut to 12.
        const std::size_t room = fixed < kBlockNameChars ? kBlockNameChars - fixed : 0;
        if (middle.size() > room) middle.resize(room);
        std::wstring name = prefix + middle + number;
        if (name.size() > kBlockNameChars) name.resize(kBlockNameChars);
        if (!BlockExists(name)) {
            out = name;
            return true;
        }
    }
    acedAlert(L"Fataler Fehler: Blockname nicht erzeugbar!");
    return false;
}

} // namespace

// Returns null when every attempt met an existing block. The name is checked but not reserved, and
// the next successful call overwrites the string behind the pointer.
const wchar_t* MakeUniqueBlockName(int type) {
    BridgeState& s = Bridge();
    if (!MakeName(GetBlockPrefix(type), L"", s.blockName)) return nullptr;
    return s.blockName.c_str();
}

// Types count from 0 here, unlike in GetBlockPrefix. out needs room for kBlockNameChars characters
// and the end mark, and stays untouched on failure.
int MakeTaggedBlockName(int type, const wchar_t* text, wchar_t* out) {
    static constexpr const wchar_t* kTagged[] = {L"$BEM", L"$SCH", L"$NOR", L"$USR", L"$KMD", L"$DTL"};
    const wchar_t* prefix = type >= 0 && type <= 5 ? kTagged[type] : L"$BLO";
    std::wstring name;
    if (!MakeName(prefix, text ? text : L"", name)) return 0;
    Copy(out, kBlockNameChars + 1, name);
    return 1;
}

void BrvBridgeResetForTests() {
    Bridge() = BridgeState();
}
