#pragma once

#include <string>
#include <vector>

#include "db/AcRxObject.h"

using AcRxPseudoConstructor = AcRxObject* (*)();

// A run-time class: name, parent, construction function, DXF and application
// names, version, and the protocol extensions attached to it.
class AcRxClass : public AcRxObject {
public:
    static AcRxClass* desc();
    AcRxClass* isA() const override;
    static AcRxClass* cast(const AcRxObject* p) {
        return p && p->isKindOf(AcRxClass::desc()) ? static_cast<AcRxClass*>(const_cast<AcRxObject*>(p))
                                                   : nullptr;
    }

    AcRxClass(const ACHAR* name, const ACHAR* parentName, int dwgVersion, int maintVersion, int proxyFlags,
              AcRxPseudoConstructor constructor, const ACHAR* dxfName, const ACHAR* appName);
    ~AcRxClass() override;

    const ACHAR* name() const { return m_name.c_str(); }
    const ACHAR* dxfName() const { return m_dxfName.c_str(); }
    const ACHAR* appName() const { return m_appName.c_str(); }
    AcRxClass* myParent() const { return m_parent; }
    const ACHAR* parentName() const { return m_parentName.c_str(); }
    int proxyFlags() const { return m_proxyFlags; }
    int getDwgVersion(int& maintVersion) const {
        maintVersion = m_maintVersion;
        return m_dwgVersion;
    }
    AcRxPseudoConstructor constructor() const { return m_constructor; }

    bool isDerivedFrom(const AcRxClass* other) const;
    // A new instance, or null when the class has no construction function.
    AcRxObject* create() const { return m_constructor ? m_constructor() : nullptr; }

    // Protocol extensions. addX returns the object previously attached for
    // that protocol (or null); delX detaches and returns it; getX looks at this
    // class only, queryX walks up to the nearest class with an attachment.
    AcRxObject* addX(AcRxClass* protocolClass, AcRxObject* obj);
    AcRxObject* delX(AcRxClass* protocolClass);
    AcRxObject* getX(const AcRxClass* protocolClass) const;
    AcRxObject* queryX(const AcRxClass* protocolClass) const;

private:
    // The registry links classes to their parents.
    friend AcRxClass* newAcRxClass(const ACHAR*, const ACHAR*, int, int, int, AcRxPseudoConstructor,
                                   const ACHAR*, const ACHAR*);
    friend void deleteAcRxClass(AcRxClass*);
    friend void acrxBuildClassHierarchy();
    void setParent(AcRxClass* parent) { m_parent = parent; }

    std::wstring m_name, m_parentName, m_dxfName, m_appName;
    AcRxClass* m_parent = nullptr;
    int m_dwgVersion = 0, m_maintVersion = 0, m_proxyFlags = 0;
    AcRxPseudoConstructor m_constructor = nullptr;
    std::vector<std::pair<const AcRxClass*, AcRxObject*>> m_x;
};

// Registers a class (or returns the one registered under that name). The
// parent is looked up by name now and again by acrxBuildClassHierarchy.
AcRxClass* newAcRxClass(const ACHAR* className, const ACHAR* parentClassName, int proxyFlags = 0,
                        AcRxPseudoConstructor pseudoConstructor = nullptr, const ACHAR* dxfName = nullptr,
                        const ACHAR* appName = nullptr);
AcRxClass* newAcRxClass(const ACHAR* className, const ACHAR* parentClassName, int dwgVersion,
                        int maintVersion, int proxyFlags, AcRxPseudoConstructor pseudoConstructor,
                        const ACHAR* dxfName, const ACHAR* appName);
// Removes a class from the class dictionary and deletes it.
void deleteAcRxClass(AcRxClass* pClassObj);
// Links every registered class to its parent by name.
void acrxBuildClassHierarchy();
AcRxClass* acrxFindAcRxClass(const ACHAR* className);

// Fatal stop of the host: prints "<text>" and ends the process.
[[noreturn]] void acrx_abort(const ACHAR* format, ...);

// Declaration of the run-time class members of a class.
#define ACRX_DECLARE_MEMBERS(CLASS_NAME)                                                                     \
    static AcRxClass* desc();                                                                                \
    static CLASS_NAME* cast(const AcRxObject* inPtr) {                                                       \
        return (inPtr && inPtr->isKindOf(CLASS_NAME::desc()))                                                \
                   ? static_cast<CLASS_NAME*>(const_cast<AcRxObject*>(inPtr))                                \
                   : nullptr;                                                                                \
    }                                                                                                        \
    AcRxClass* isA() const override;                                                                         \
    static AcRxClass* gpDesc;                                                                                \
    static void rxInit()

// Definitions for module classes: desc() is null until rxInit() registers
// the class (rxInit does nothing when it is registered already; a class
// that deleteAcRxClass removed while the module stayed loaded is made anew).
#define ACRX_DEFINE_MEMBERS_(CLASS_NAME, PARENT_CLASS, DWG_VERSION, MAINT_VERSION, PROXY_FLAGS, CONS,        \
                             DXF_NAME, APP)                                                                  \
    AcRxClass* CLASS_NAME::gpDesc = nullptr;                                                                 \
    AcRxClass* CLASS_NAME::desc() {                                                                          \
        return gpDesc;                                                                                       \
    }                                                                                                        \
    AcRxClass* CLASS_NAME::isA() const {                                                                     \
        return gpDesc;                                                                                       \
    }                                                                                                        \
    void CLASS_NAME::rxInit() {                                                                              \
        if (gpDesc && acrxFindAcRxClass(L## #CLASS_NAME) == gpDesc) return;                                  \
        gpDesc = newAcRxClass(L## #CLASS_NAME, L## #PARENT_CLASS, DWG_VERSION, MAINT_VERSION, PROXY_FLAGS,   \
                              CONS, DXF_NAME, APP);                                                          \
    }

#define ACRX_NO_CONS_DEFINE_MEMBERS(CLASS_NAME, PARENT_CLASS)                                                \
    ACRX_DEFINE_MEMBERS_(CLASS_NAME, PARENT_CLASS, 0, 0, 0, nullptr, nullptr, nullptr)

#define ACRX_CONS_DEFINE_MEMBERS(CLASS_NAME, PARENT_CLASS, VERNO)                                            \
    static AcRxObject* make##CLASS_NAME() {                                                                  \
        return new CLASS_NAME();                                                                             \
    }                                                                                                        \
    ACRX_DEFINE_MEMBERS_(CLASS_NAME, PARENT_CLASS, 0, VERNO, 0, make##CLASS_NAME, nullptr, nullptr)

#define ACRX_DXF_DEFINE_MEMBERS(CLASS_NAME, PARENT_CLASS, DWG_VERSION, MAINTENANCE_VERSION, PROXY_FLAGS,     \
                                DXF_NAME, APP)                                                               \
    static AcRxObject* make##CLASS_NAME() {                                                                  \
        return new CLASS_NAME();                                                                             \
    }                                                                                                        \
    ACRX_DEFINE_MEMBERS_(CLASS_NAME, PARENT_CLASS, DWG_VERSION, MAINTENANCE_VERSION, PROXY_FLAGS,            \
                         make##CLASS_NAME, L## #DXF_NAME, L## #APP)
