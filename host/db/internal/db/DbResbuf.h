#pragma once

// What the stand-in knows of result buffers beyond the host's interface.

// The kind of value a type code carries: RTSHORT, RTLONG, RTREAL, RTPOINT, RT3DPOINT,
// RTSTR, RTENAME, RTINT64 (binary/handle codes count as strings/binary), RTNONE.
int acdbRbValueKind(int restype);
