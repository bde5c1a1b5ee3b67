// The DDE client of the PDM link. Each operation runs on a conversation of its
// own (client-only instance, connect, one transaction, disconnect, end), so
// no conversation outlives a call; service and topic are the caller's. A
// second operation started while one runs (re-entered from a wait) returns at
// once. Failures are result codes and lines in "log_dde.err" in the current
// folder.
#pragma once

#include "win/WinTypes.h"

// Sends `command` as an execute. `mode`: 0 waits 10000 ms, 1 does not wait,
// any other value waits that many milliseconds. A busy server is asked again
// (5000 attempts, 10 ms apart).
// 0 done; -1 another DDE operation runs; -2 an argument missing or the
// library could not start; -3 no conversation; -4 the server stayed busy,
// refused or did not answer.
int ddeexec(const wchar_t* service, const wchar_t* topic, const wchar_t* command, int mode);

// Requests `item` as CF_TEXT, waiting 10000 ms; a busy server is asked again
// (2048 attempts, 10 ms apart). The answer's bytes with a 0 byte after them,
// in memory of malloc (the caller frees it), or null.
// status: 0 data; -1 another DDE operation runs, an argument is empty or the
// server stayed busy; -2 the library could not start; -3 no conversation; -4
// the server refused or did not answer; -5 no memory for the data.
char* dderequest(const wchar_t* service, const wchar_t* topic, const wchar_t* item, int& status);

// The name of a DMLERR_ code without its prefix ("BUSY"), "unknown" for others.
const wchar_t* DdeErrorName(UINT code);

// How the pause between two attempts at a busy server is made (Sleep); tests
// put their own clock here. Returns the one it replaces.
using DdeRetryPause = void (*)(DWORD milliseconds);
DdeRetryPause SetDdeRetryPause(DdeRetryPause pause);
