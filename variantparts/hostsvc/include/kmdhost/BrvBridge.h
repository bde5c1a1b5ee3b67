// The bridge to the optional companion modules (BRVBASE, BRVLTYPE, BRVANALY,
// BRVSHAFT, BRVSYMBO): presence test, loading on demand, numbered requests;
// the base and joint folders of the variant system; unique block names.
#pragma once

#include <cstddef>

#include "db/resbuf.h"

// The answer by which a genuine companion and this plug-in's own API function
// (KMD2AC13, code 0) recognise each other.
inline constexpr short kKmdPresenceAnswer = 19731;
inline constexpr std::size_t kBrvPathChars = 555;

int ArxIsLoaded(const wchar_t* file);
int ArxLoad(int load, const wchar_t* file);

int BrvPresent(const wchar_t* name);
int BrvCall(const wchar_t* name, int code);
int BaseModuleMissing();
int BaseModuleQueryPath(int id, wchar_t* buffer);

// Folders end with a backslash; an empty result stays empty.
int GetLocalBasePath(wchar_t* buffer, std::size_t length);
const wchar_t* GetBasePath();
const wchar_t* GetJointPath();
const wchar_t* GetBasePath105();
const wchar_t* GetModulePath(const wchar_t* name);
const wchar_t* GetRunningModuleFolder();

// Line-type module requests.
int LtypeModuleSetClass(int lineClass, double value);
int LtypeModuleLoadDefs(const wchar_t* definitions);
// Layer, linetype (copied, kBrvPathChars each) and colour of a class.
int LtypeModuleQueryClass(int lineClass, double value, wchar_t* layer, wchar_t* linetype, short* colour);
int LtypeModuleQueryClass2(int first, int second, double value, wchar_t* layer, wchar_t* linetype,
                           short* colour);
int LtypeModuleDialog();
int LtypeModuleQueryNumber();
// Requests 222 and 223: the whole reply list (the caller frees it), or null.
resbuf* LtypeModuleList(int code);
int LtypeModuleAction();

// The other companions' requests.
int BrvAnalyRequest(int code);
int BrvShaftRequest(int code);
int BrvSymboRequest(int code);
int BrvSymboEntityRequest(int code, const ads_name entity);
int KmdApiRequest(int code);
int KmdEditRequest(const ads_name entity);

// Block names.
const wchar_t* GetBlockPrefix(int type);
const wchar_t* MakeUniqueBlockName(int type);
int MakeTaggedBlockName(int type, const wchar_t* text, wchar_t* out);
inline constexpr std::size_t kBlockNameChars = 30;

void BrvBridgeResetForTests();
