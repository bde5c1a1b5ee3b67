// What only the stand-in's COM runtime has: the leak counters the tests read,
// the built-in classes, and the reset between tests.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "com/ObjBase.h"

namespace com {

// BSTRs and SAFEARRAYs allocated and not yet freed.
std::size_t LiveStrings();
std::size_t LiveArrays();

// CoInitialize calls of this thread not yet matched by CoUninitialize.
int InitCount();

// A class the runtime itself serves, as the platform's own libraries do
// (registrar, shell link). Its class object is made by the function.
using ClassObjectMaker = std::function<HRESULT(REFIID riid, void** ppv)>;
void AddBuiltinClass(const CLSID& clsid, ClassObjectMaker maker);

// Drops everything: running objects, registered class objects, error info,
// loaded server libraries, the initialisation count.
void ResetForTests();

// Texts of the registry under HKEY_CLASSES_ROOT: the default value of a key.
bool ReadClassesRootDefault(const std::wstring& subKey, std::wstring& value);

// A copy of text in task memory (CoTaskMemAlloc), or null when out of memory.
LPOLESTR TaskString(const std::wstring& text);

// Sets the thread's error info (source and description); for dispatch objects.
void SetErrorText(const std::wstring& source, const std::wstring& description);

} // namespace com
