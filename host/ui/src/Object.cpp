/*
 * Keeps the run-time class records by which objects are tested for their class and created by
 * name. AFX_CLASSINIT objects link records into one process-wide list and unlink them when
 * destroyed. A mutex guards that list, while the base-class links are walked without it. CObject's
 * own record is compared before the list is searched, and wide names are narrowed first and then
 * take the same path.
 */
#include "ui/Object.h"

#include <cstring>
#include <mutex>
#include <string>

#include "ui/Archive.h"
#include "win/TextCodec.h"

namespace {

struct ClassList {
    std::mutex m;
    CRuntimeClass* first = nullptr;
};

ClassList& Classes() {
    static ClassList* list = new ClassList; // plug-ins may unregister after static destruction
    return *list;
}

} // namespace

// Schema 0xFFFF is the mark that IsSerializable tests for, and the null creator makes CreateObject
// return null.
CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr,
                                       nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const {
    return &classCObject;
}

void CObject::Serialize(CArchive&) {}

BOOL CObject::IsSerializable() const {
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const {
    return GetRuntimeClass()->IsDerivedFrom(cls);
}

CObject* CRuntimeClass::CreateObject() {
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

// The walk starts at this record, so a class counts as derived from itself; a null baseClass gives
// FALSE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* baseClass) const {
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
        if (c == baseClass) {
            return TRUE;
        }
    }
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR className) {
    if (!className) {
        return nullptr;
    }
    if (std::strcmp(className, CObject::classCObject.m_lpszClassName) == 0) {
        return &CObject::classCObject;
    }
    std::lock_guard<std::mutex> lock(Classes().m);
    // New records go to the head, so of two classes with the same name the one registered later is
    // found.
    for (CRuntimeClass* c = Classes().first; c; c = c->m_pNextClass) {
        if (std::strcmp(c->m_lpszClassName, className) == 0) {
            return c;
        }
    }
    return nullptr;
}

CRuntimeClass* CRuntimeClass::FromName(LPCWSTR className) {
    if (!className) {
        return nullptr;
    }
    const std::string narrow = win::WideToCp1252(className);
    return FromName(narrow.c_str());
}

CObject* CRuntimeClass::CreateObject(LPCSTR className) {
    CRuntimeClass* c = FromName(className);
    return c ? c->CreateObject() : nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCWSTR className) {
    CRuntimeClass* c = FromName(className);
    return c ? c->CreateObject() : nullptr;
}

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* newClass) : m_class(newClass) {
    std::lock_guard<std::mutex> lock(Classes().m);
    // The old head must be stored in the new record before it is overwritten, or the rest of the
    // list would be lost.
    newClass->m_pNextClass = Classes().first;
    Classes().first = newClass;
}

AFX_CLASSINIT::~AFX_CLASSINIT() {
    std::lock_guard<std::mutex> lock(Classes().m);
    // Walks the links rather than the records, so the head and an inner record are unlinked by the
    // same assignment.
    for (CRuntimeClass** at = &Classes().first; *at; at = &(*at)->m_pNextClass) {
        if (*at == m_class) {
            *at = m_class->m_pNextClass;
            m_class->m_pNextClass = nullptr;
            break;
        }
    }
}
