// The framework's object base and its run-time class system: a class declared
// with DECLARE_SERIAL / IMPLEMENT_SERIAL (or the DYNAMIC and DYNCREATE forms)
// has a CRuntimeClass record with its name, size and schema number, can be
// asked IsKindOf, made by name (CRuntimeClass::CreateObject) and read from an
// archive. The IMPLEMENT_ macros register the record for the lifetime of the
// module that holds it: a plug-in's classes leave the list when it is
// unloaded, so a lookup never reaches a record of an unloaded module.
#pragma once

#include "win/WinTypes.h"

class CArchive;
class CObject;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema; // 0xFFFF: not serializable
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* m_pBaseClass;
    CRuntimeClass* m_pNextClass; // the registration list

    // A new object, or null when the class cannot be made by name.
    CObject* CreateObject();
    BOOL IsDerivedFrom(const CRuntimeClass* baseClass) const;
    // The registered class of that name, or null.
    static CRuntimeClass* FromName(LPCSTR className);
    static CRuntimeClass* FromName(LPCWSTR className);
    static CObject* CreateObject(LPCSTR className);
    static CObject* CreateObject(LPCWSTR className);
};

// Registers a class while it exists (one per IMPLEMENT_ macro).
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass* newClass);
    ~AFX_CLASSINIT();
    AFX_CLASSINIT(const AFX_CLASSINIT&) = delete;
    AFX_CLASSINIT& operator=(const AFX_CLASSINIT&) = delete;

private:
    CRuntimeClass* m_class;
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual CRuntimeClass* GetRuntimeClass() const;
    // Stores or loads the object's data; the base has none.
    virtual void Serialize(CArchive& ar);
    virtual BOOL IsSerializable() const;
    BOOL IsKindOf(const CRuntimeClass* cls) const;

    static CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                                                          \
public:                                                                                                      \
    static CRuntimeClass class##class_name;                                                                  \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                                        \
    DECLARE_DYNAMIC(class_name)                                                                              \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name)                                                                           \
    DECLARE_DYNCREATE(class_name)                                                                            \
    friend CArchive& operator>>(CArchive& ar, class_name*& object);

#define AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, create)                              \
    CRuntimeClass class_name::class##class_name = {                                                          \
        #class_name, static_cast<int>(sizeof(class_name)), schema,                                           \
        create,      RUNTIME_CLASS(base_class_name),       nullptr};                                         \
    CRuntimeClass* class_name::GetRuntimeClass() const {                                                     \
        return RUNTIME_CLASS(class_name);                                                                    \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                       \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)                                 \
    static AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                     \
    CObject* class_name::CreateObject() {                                                                    \
        return new class_name;                                                                               \
    }                                                                                                        \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)                \
    static AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                               \
    CObject* class_name::CreateObject() {                                                                    \
        return new class_name;                                                                               \
    }                                                                                                        \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)               \
    static AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));                                      \
    CArchive& operator>>(CArchive& ar, class_name*& object) {                                                \
        object = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));                         \
        return ar;                                                                                           \
    }
