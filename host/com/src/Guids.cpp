// The interface and class ids of the platform's COM interfaces.
#include "com/ObjBase.h"
#include "com/ObjIdl.h"
#include "com/OleAuto.h"

namespace {

// Most system interfaces share the tail C000-000000000046.
constexpr GUID System(DWORD data1) {
    return GUID{data1, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
}

} // namespace

// Passed as the reserved interface id of GetIDsOfNames and Invoke, and the initial GUID of a new
// error info object.
const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const CLSID CLSID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = System(0x00000000);
const IID IID_IClassFactory = System(0x00000001);
const IID IID_IBindCtx = System(0x0000000E);
const IID IID_IStream = System(0x0000000C);
const IID IID_IMoniker = System(0x0000000F);
const IID IID_IRunningObjectTable = System(0x00000010);
const IID IID_IEnumMoniker = System(0x00000102);
const IID IID_IPersistStream = System(0x00000109);
const IID IID_IPersistFile = System(0x0000010B);
const IID IID_IPersist = System(0x0000010C);
const IID IID_IParseDisplayName = System(0x0000011A);
// Has the shared tail as well, so it equals System(0x00020400).
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const CLSID CLSID_ItemMoniker = System(0x00000304);
const CLSID CLSID_ClassMoniker = System(0x0000031A);
// From here on the ids have tails of their own and are spelled out. Clients compare all 128 bits,
// so a changed digit makes QueryInterface fail to find the interface.
const IID IID_ISequentialStream = {
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IROTData = {0xF29F6BC0, 0x5021, 0x11CE, {0xAA, 0x15, 0x00, 0x00, 0x69, 0x01, 0x29, 0x3F}};
const IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
const IID IID_ICreateErrorInfo = {
    0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
const IID IID_ISupportErrorInfo = {
    0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
