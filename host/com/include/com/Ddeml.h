// The DDE management library as the platform names it: instances, string and
// data handles, conversations and client transactions.
//
// Conversations run between the processes of one root over the peer service
// (and within one process the same way). A server registers its service names
// with DdeNameService; DdeConnect asks the processes that registered the
// service, this one first, and the first whose callback accepts XTYP_CONNECT
// holds the conversation. A server's callback runs on its thread while that
// thread waits: in a transaction of its own, in the message loop, or at
// cvhost's prompt.
//
// Transactions: XTYP_EXECUTE, XTYP_POKE and XTYP_REQUEST. A synchronous one
// waits at most its time-out, serving calls that come in meanwhile; with
// TIMEOUT_ASYNC it is handed over and the call returns at once (its result is
// not reported back: no XTYP_XACT_COMPLETE). The server's answer to an execute
// or poke is DDE_FACK, DDE_FBUSY or DDE_FNOTPROCESSED; to a request a data
// handle, or null (not processed), or the value DDE_FBUSY (busy). The client
// then sees, through DdeGetLastError: DMLERR_BUSY, DMLERR_NOTPROCESSED, and
// DMLERR_EXECACKTIMEOUT / DMLERR_POKEACKTIMEOUT / DMLERR_DATAACKTIMEOUT when
// no answer came in time.
#pragma once

#include "win/WinShell.h"
#include "win/WinTypes.h"

struct HCONV__;
using HCONV = HCONV__*;
struct HSZ__;
using HSZ = HSZ__*;
struct HDDEDATA__;
using HDDEDATA = HDDEDATA__*;

#ifndef CALLBACK
#define CALLBACK
#endif

using PFNCALLBACK = HDDEDATA (*)(UINT uType, UINT uFmt, HCONV hconv, HSZ hsz1, HSZ hsz2, HDDEDATA hdata,
                                 ULONG_PTR dwData1, ULONG_PTR dwData2);

// Conversation context; the stand-in reads none of it.
struct CONVCONTEXT {
    UINT cb;
    UINT wFlags;
    UINT wCountryID;
    int iCodePage;
    DWORD dwLangID;
    DWORD dwSecurity;
};
using PCONVCONTEXT = CONVCONTEXT*;

// Transaction classes and types.
inline constexpr UINT XCLASS_BOOL = 0x1000;
inline constexpr UINT XCLASS_DATA = 0x2000;
inline constexpr UINT XCLASS_FLAGS = 0x4000;
inline constexpr UINT XCLASS_NOTIFICATION = 0x8000;
inline constexpr UINT XTYPF_NOBLOCK = 0x0002;
inline constexpr UINT XTYP_ERROR = 0x0000 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_ADVDATA = 0x0010 | XCLASS_FLAGS;
inline constexpr UINT XTYP_ADVREQ = 0x0020 | XCLASS_DATA | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_ADVSTART = 0x0030 | XCLASS_BOOL;
inline constexpr UINT XTYP_ADVSTOP = 0x0040 | XCLASS_NOTIFICATION;
inline constexpr UINT XTYP_EXECUTE = 0x0050 | XCLASS_FLAGS;
inline constexpr UINT XTYP_CONNECT = 0x0060 | XCLASS_BOOL | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_CONNECT_CONFIRM = 0x0070 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_XACT_COMPLETE = 0x0080 | XCLASS_NOTIFICATION;
inline constexpr UINT XTYP_POKE = 0x0090 | XCLASS_FLAGS;
inline constexpr UINT XTYP_REGISTER = 0x00A0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_REQUEST = 0x00B0 | XCLASS_DATA;
inline constexpr UINT XTYP_DISCONNECT = 0x00C0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_UNREGISTER = 0x00D0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_WILDCONNECT = 0x00E0 | XCLASS_DATA | XTYPF_NOBLOCK;

// Answer flags of an execute or poke.
inline constexpr UINT DDE_FACK = 0x8000;
inline constexpr UINT DDE_FBUSY = 0x4000;
inline constexpr UINT DDE_FNOTPROCESSED = 0x0000;

inline constexpr DWORD TIMEOUT_ASYNC = 0xFFFFFFFF;

// DdeInitializeW flags.
inline constexpr DWORD APPCLASS_STANDARD = 0x00000000;
inline constexpr DWORD APPCMD_CLIENTONLY = 0x00000010;
inline constexpr DWORD APPCMD_FILTERINITS = 0x00000020;
inline constexpr DWORD CBF_FAIL_CONNECTIONS = 0x00002000;
inline constexpr DWORD CBF_SKIP_CONNECT_CONFIRMS = 0x00040000;
inline constexpr DWORD CBF_SKIP_REGISTRATIONS = 0x00080000;
inline constexpr DWORD CBF_SKIP_UNREGISTRATIONS = 0x00100000;
inline constexpr DWORD CBF_SKIP_DISCONNECTS = 0x00200000;

// DdeNameService flags.
inline constexpr UINT DNS_REGISTER = 0x0001;
inline constexpr UINT DNS_UNREGISTER = 0x0002;
inline constexpr UINT DNS_FILTERON = 0x0004;
inline constexpr UINT DNS_FILTEROFF = 0x0008;

// DdeCreateDataHandle flag: the handle stays the application's after a callback returns it.
inline constexpr UINT HDATA_APPOWNED = 0x0001;

// Code pages of DdeCreateStringHandleW and DdeQueryStringW.
inline constexpr int CP_WINANSI = 1004;
inline constexpr int CP_WINUNICODE = 1200;

// Errors of DdeInitializeW and DdeGetLastError.
inline constexpr UINT DMLERR_NO_ERROR = 0;
inline constexpr UINT DMLERR_FIRST = 0x4000;
inline constexpr UINT DMLERR_ADVACKTIMEOUT = 0x4000;
inline constexpr UINT DMLERR_BUSY = 0x4001;
inline constexpr UINT DMLERR_DATAACKTIMEOUT = 0x4002;
inline constexpr UINT DMLERR_DLL_NOT_INITIALIZED = 0x4003;
inline constexpr UINT DMLERR_DLL_USAGE = 0x4004;
inline constexpr UINT DMLERR_EXECACKTIMEOUT = 0x4005;
inline constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
inline constexpr UINT DMLERR_LOW_MEMORY = 0x4007;
inline constexpr UINT DMLERR_MEMORY_ERROR = 0x4008;
inline constexpr UINT DMLERR_NOTPROCESSED = 0x4009;
inline constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400a;
inline constexpr UINT DMLERR_POKEACKTIMEOUT = 0x400b;
inline constexpr UINT DMLERR_POSTMSG_FAILED = 0x400c;
inline constexpr UINT DMLERR_REENTRANCY = 0x400d;
inline constexpr UINT DMLERR_SERVER_DIED = 0x400e;
inline constexpr UINT DMLERR_SYS_ERROR = 0x400f;
inline constexpr UINT DMLERR_UNADVACKTIMEOUT = 0x4010;
inline constexpr UINT DMLERR_UNFOUND_QUEUE_ID = 0x4011;
inline constexpr UINT DMLERR_LAST = 0x4011;

UINT DdeInitializeW(LPDWORD pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD ulRes);
BOOL DdeUninitialize(DWORD idInst);
UINT DdeGetLastError(DWORD idInst);

HSZ DdeCreateStringHandleW(DWORD idInst, LPCWSTR psz, int iCodePage);
BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz);
BOOL DdeKeepStringHandle(DWORD idInst, HSZ hsz);
DWORD DdeQueryStringW(DWORD idInst, HSZ hsz, LPWSTR psz, DWORD cchMax, int iCodePage);
int DdeCmpStringHandles(HSZ hsz1, HSZ hsz2);

HDDEDATA DdeNameService(DWORD idInst, HSZ hsz1, HSZ hsz2, UINT afCmd);

HCONV DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, PCONVCONTEXT pCC);
BOOL DdeDisconnect(HCONV hConv);

HDDEDATA DdeClientTransaction(LPBYTE pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT wFmt, UINT wType,
                              DWORD dwTimeout, LPDWORD pdwResult);

HDDEDATA DdeCreateDataHandle(DWORD idInst, LPBYTE pSrc, DWORD cb, DWORD cbOff, HSZ hszItem, UINT wFmt,
                             UINT afCmd);
DWORD DdeGetData(HDDEDATA hData, LPBYTE pDst, DWORD cbMax, DWORD cbOff);
LPBYTE DdeAccessData(HDDEDATA hData, LPDWORD pcbDataSize);
BOOL DdeUnaccessData(HDDEDATA hData);
BOOL DdeFreeDataHandle(HDDEDATA hData);
