/*
 * Reads and writes the host's system variables and runs its UCS command without prompts.
 */
#include "kmdhost/HostVars.h"

#include "ed/aced.h"

short HostVarGetShort(const wchar_t* name) {
    resbuf rb{};
    // A variable that cannot be read gives 0, which callers cannot tell from a stored 0.
    if (acedGetVar(name, &rb) != RTNORM) return 0;
    return rb.resval.rint;
}

void HostVarSetShort(const wchar_t* name, short value) {
    resbuf rb{};
    rb.restype = RTSHORT;
    rb.resval.rint = value;
    acedSetVar(name, &rb);
}

bool HostVarGetText(const wchar_t* name, std::wstring& out) {
    resbuf rb{};
    if (acedGetVar(name, &rb) != RTNORM || rb.restype != RTSTR) return false;
    out = rb.resval.rstring ? rb.resval.rstring : L"";
    // The host allocated the text; a holder frees it.
    resbuf* holder = acutNewRb(RTSTR);
    holder->resval.rstring = rb.resval.rstring;
    acutRelRb(holder);
    return true;
}

void HostVarSetText(const wchar_t* name, const std::wstring& value) {
    resbuf rb{};
    rb.restype = RTSTR;
    rb.resval.rstring = const_cast<wchar_t*>(value.c_str());
    acedSetVar(name, &rb);
}

void HostUcs(const wchar_t* option, const wchar_t* name) {
    const short expert = HostVarGetShort(L"EXPERT");
    // At this level the command does not stop to ask, for instance before overwriting a saved UCS.
    HostVarSetShort(L"EXPERT", 5);
    if (name)
        acedCommandS(RTSTR, L"._ucs", RTSTR, option, RTSTR, name, RTNONE);
    else
        acedCommandS(RTSTR, L"._ucs", RTSTR, option, RTNONE);
    HostVarSetShort(L"EXPERT", expert);
}
