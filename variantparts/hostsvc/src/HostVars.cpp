#include "kmdhost/HostVars.h"

#include "ed/aced.h"

short HostVarGetShort(const wchar_t* name) {
    resbuf rb{};
    if (acedGetVar(name, &rb) != RTNORM) return 0;
    return rb.resval.rint;
}

void HostVarSetShort(const wchar_t* name, short value) {
    resbuf rb{};
    rb.restype = RTSHORT;
    rb.resval.rint = value;
    acedSetVar(name, &rb);
}
