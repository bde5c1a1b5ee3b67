#pragma once

// The class registry as the library's own sources see it: look-ups the host
// keeps to itself and the definition of the built-in classes' members.

#include <vector>

#include "db/AcRxClass.h"

// Class lookup by DXF name (used by the drawing reader for proxies).
AcRxClass* acrxFindAcRxClassByDxfName(const ACHAR* dxfName);

// The class dictionary: registered classes by name.
class AcRxClassDictionary {
public:
    AcRxClass* at(const ACHAR* name) const;
    bool has(const ACHAR* name) const { return at(name) != nullptr; }
    int numEntries() const;
    // Every class, in registration order.
    std::vector<AcRxClass*> classes() const;
};
AcRxClassDictionary* acrxClassDictionary();

// Definitions for the host's own classes: registered on first use of desc()
// and at library load, so that the drawing reader finds them by name.
#define ACDB_BUILTIN_DEFINE_MEMBERS(CLASS_NAME, PARENT_CLASS, CONS, DXF_NAME)                                \
    AcRxClass* CLASS_NAME::gpDesc = nullptr;                                                                 \
    AcRxClass* CLASS_NAME::desc() {                                                                          \
        if (!gpDesc) {                                                                                       \
            PARENT_CLASS::desc();                                                                            \
            gpDesc = newAcRxClass(L## #CLASS_NAME, L## #PARENT_CLASS, 0, 0, 0, CONS, DXF_NAME,               \
                                  L"ObjectDBX Classes");                                                     \
        }                                                                                                    \
        return gpDesc;                                                                                       \
    }                                                                                                        \
    AcRxClass* CLASS_NAME::isA() const {                                                                     \
        return desc();                                                                                       \
    }                                                                                                        \
    void CLASS_NAME::rxInit() {                                                                              \
        desc();                                                                                              \
    }                                                                                                        \
    [[maybe_unused]] static const bool CLASS_NAME##_registered = (CLASS_NAME::desc() != nullptr);

// Construction function helper for built-in classes.
#define ACDB_MAKE_FN(CLASS_NAME) []() -> AcRxObject* { return new CLASS_NAME(); }
