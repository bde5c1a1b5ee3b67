/*
 * Keeps the process-wide dictionary of runtime classes, through which objects answer what kind
 * they are and which protocol objects serve them. newAcRxClass registers a class, and the desc
 * methods do so on their first call. Type tests and protocol lookups then climb the parent links,
 * which acrxBuildClassHierarchy completes once parents registered late are known. The abort
 * function and the list of event reactors live here too.
 */
#include "db/AcRxClass.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <unordered_map>
#include <string_view>

#include "RxClassRegistry.h"
#include "db/AcRxAbortException.h"
#include "db/AcRxEvent.h"

namespace {
// The class dictionary: process-wide, as on the host.
struct ClassRegistry {
    // Hashed and transparent: modules look up their protocol classes for
    // every entity they touch, by a text that needs no string made of it.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::wstring_view name) const { return std::hash<std::wstring_view>{}(name); }
    };
    // Both containers hold the same pointers and must change together: byName answers lookups,
    // order keeps the sequence of registration.
    std::unordered_map<std::wstring, AcRxClass*, NameHash, std::equal_to<>> byName;
    std::vector<AcRxClass*> order;
};
ClassRegistry& registry() {
    static ClassRegistry* r = new ClassRegistry; // never destroyed: classes outlive every static user
    return *r;
}
bool g_abortTrap = false;
} // namespace

AcRxObject::~AcRxObject() = default;

AcRxClass* AcRxObject::desc() {
    static AcRxClass* c = newAcRxClass(L"AcRxObject", L"");
    return c;
}
AcRxClass* AcRxObject::isA() const {
    return AcRxObject::desc();
}

// isA is virtual in effect here: the climb starts at the object's own class, and a null on either
// side gives false.
bool AcRxObject::isKindOf(const AcRxClass* aClass) const {
    const AcRxClass* c = isA();
    return c && aClass && c->isDerivedFrom(aClass);
}

AcRxObject* AcRxObject::x(const AcRxClass* protocolClass) const {
    const AcRxClass* c = isA();
    return c ? c->queryX(protocolClass) : nullptr;
}

AcRxObject* AcRxObject::clone() const {
    return nullptr;
}
Acad::ErrorStatus AcRxObject::copyFrom(const AcRxObject*) {
    return Acad::eNotApplicable;
}

// Null texts are stored as empty ones, so later comparisons such as the search by DXF name need no
// null check.
AcRxClass::AcRxClass(const ACHAR* name, const ACHAR* parentName, int dwgVersion, int maintVersion,
                     int proxyFlags, AcRxPseudoConstructor constructor, const ACHAR* dxfName,
                     const ACHAR* appName)
    : m_name(name ? name : L""), m_parentName(parentName ? parentName : L""),
      m_dxfName(dxfName ? dxfName : L""), m_appName(appName ? appName : L""), m_dwgVersion(dwgVersion),
      m_maintVersion(maintVersion), m_proxyFlags(proxyFlags), m_constructor(constructor) {}

AcRxClass::~AcRxClass() = default;

AcRxClass* AcRxClass::desc() {
    static AcRxClass* c = newAcRxClass(L"AcRxClass", L"AcRxObject");
    return c;
}
AcRxClass* AcRxClass::isA() const {
    return AcRxClass::desc();
}

// A class counts as derived from itself, since the walk starts at this. It ends only at a null
// parent, so the parent links must never form a ring.
bool AcRxClass::isDerivedFrom(const AcRxClass* other) const {
    for (const AcRxClass* c = this; c; c = c->m_parent)
        if (c == other) return true;
    return false;
}

// One entry per protocol class: a second add replaces the object and hands the old one back to the
// caller instead of deleting it.
AcRxObject* AcRxClass::addX(AcRxClass* protocolClass, AcRxObject* obj) {
    for (auto& [p, o] : m_x) {
        if (p == protocolClass) {
            AcRxObject* old = o;
            o = obj;
            return old;
        }
    }
    m_x.emplace_back(protocolClass, obj);
    return nullptr;
}

AcRxObject* AcRxClass::delX(AcRxClass* protocolClass) {
    for (auto it = m_x.begin(); it != m_x.end(); ++it) {
        if (it->first == protocolClass) {
            AcRxObject* old = it->second;
            m_x.erase(it);
            return old;
        }
    }
    return nullptr;
}

AcRxObject* AcRxClass::getX(const AcRxClass* protocolClass) const {
    for (const auto& [p, o] : m_x)
        if (p == protocolClass) return o;
    return nullptr;
}

// The nearest class wins: an object on the class itself hides its parent's for the same protocol.
// An entry holding null hides nothing, and the climb goes on.
AcRxObject* AcRxClass::queryX(const AcRxClass* protocolClass) const {
    for (const AcRxClass* c = this; c; c = c->m_parent)
        if (AcRxObject* o = c->getX(protocolClass)) return o;
    return nullptr;
}

AcRxClass* newAcRxClass(const ACHAR* className, const ACHAR* parentClassName, int dwgVersion,
                        int maintVersion, int proxyFlags, AcRxPseudoConstructor pseudoConstructor,
                        const ACHAR* dxfName, const ACHAR* appName) {
    if (!className || !*className) return nullptr;
    ClassRegistry& r = registry();
    auto it = r.byName.find(className);
    // A name registered before gives back the existing class; the other arguments are then
    // ignored.
    if (it != r.byName.end()) return it->second;
    auto* c = new AcRxClass(className, parentClassName, dwgVersion, maintVersion, proxyFlags,
                            pseudoConstructor, dxfName, appName);
    r.byName.emplace(className, c);
    r.order.push_back(c);
    // Links the parent only if it is registered already. A child that comes first waits for
    // acrxBuildClassHierarchy.
    if (parentClassName && *parentClassName) {
        auto p = r.byName.find(parentClassName);
        if (p != r.byName.end()) c->setParent(p->second);
    }
    return c;
}

AcRxClass* newAcRxClass(const ACHAR* className, const ACHAR* parentClassName, int proxyFlags,
                        AcRxPseudoConstructor pseudoConstructor, const ACHAR* dxfName, const ACHAR* appName) {
    return newAcRxClass(className, parentClassName, 0, 0, proxyFlags, pseudoConstructor, dxfName, appName);
}

void deleteAcRxClass(AcRxClass* pClassObj) {
    if (!pClassObj) return;
    ClassRegistry& r = registry();
    // A class deleted before (a module's stale pointer) is not looked at.
    if (std::find(r.order.begin(), r.order.end(), pClassObj) == r.order.end()) return;
    // The pointer is known to be live only from here on, so its name may be read.
    auto it = r.byName.find(pClassObj->name());
    if (it == r.byName.end() || it->second != pClassObj) return;
    r.byName.erase(it);
    r.order.erase(std::remove(r.order.begin(), r.order.end(), pClassObj), r.order.end());
    // Children are cut loose before the delete, or their climbs would run into freed memory. A
    // later acrxBuildClassHierarchy can link them again by name if the parent returns.
    for (AcRxClass* c : r.order)
        if (c->myParent() == pClassObj) c->setParent(nullptr);
    delete pClassObj;
}

void acrxBuildClassHierarchy() {
    ClassRegistry& r = registry();
    for (AcRxClass* c : r.order) {
        auto p = r.byName.find(c->parentName());
        // Every link is set afresh, to null where the parent is not registered. A class naming
        // itself as parent also gets null, as its climb would otherwise never end.
        c->setParent(p != r.byName.end() && p->second != c ? p->second : nullptr);
    }
}

AcRxClass* acrxFindAcRxClass(const ACHAR* className) {
    if (!className) return nullptr;
    ClassRegistry& r = registry();
    auto it = r.byName.find(std::wstring_view(className));
    return it == r.byName.end() ? nullptr : it->second;
}

AcRxClass* acrxFindAcRxClassByDxfName(const ACHAR* dxfName) {
    // An empty name is refused because classes without a DXF name store an empty one and would
    // match. If several classes share a name, the first registered is returned.
    if (!dxfName || !*dxfName) return nullptr;
    for (AcRxClass* c : registry().order)
        if (std::wcscmp(c->dxfName(), dxfName) == 0) return c;
    return nullptr;
}

AcRxClass* AcRxClassDictionary::at(const ACHAR* name) const {
    return acrxFindAcRxClass(name);
}
int AcRxClassDictionary::numEntries() const {
    return static_cast<int>(registry().order.size());
}
std::vector<AcRxClass*> AcRxClassDictionary::classes() const {
    // A copy, so registering or deleting classes does not disturb a caller's loop; the pointers in
    // it can still go stale.
    return registry().order;
}
AcRxClassDictionary* acrxClassDictionary() {
    static AcRxClassDictionary dict;
    return &dict;
}

void acrxSetAbortTrap(bool throwInsteadOfExit) {
    g_abortTrap = throwInsteadOfExit;
}

void acrx_abort(const ACHAR* format, ...) {
    wchar_t buf[1024];
    va_list ap;
    va_start(ap, format);
    std::vswprintf(buf, 1024, format ? format : L"", ap);
    va_end(ap);
    // With the trap set, the caller can catch the abort and the process lives on.
    if (g_abortTrap) throw AcRxAbortException(buf);
    std::fprintf(stderr, "\nFatal error: %ls\n", buf);
    // _Exit runs no exit handlers or static destructors and need not flush streams, so the message
    // is flushed first.
    std::fflush(stderr);
    std::_Exit(3);
}

// Event reactors.
namespace {
std::vector<AcRxEventReactor*>& eventReactors() {
    // Never destroyed: databases that live until the process ends announce
    // their end to it.
    static auto* v = new std::vector<AcRxEventReactor*>;
    return *v;
}
} // namespace
void AcRxEvent::addReactor(AcRxEventReactor* r) {
    auto& v = eventReactors();
    // Null and repeated reactors are ignored, so one removeReactor call undoes any number of adds.
    if (r && std::find(v.begin(), v.end(), r) == v.end()) v.push_back(r);
}
void AcRxEvent::removeReactor(AcRxEventReactor* r) {
    auto& v = eventReactors();
    v.erase(std::remove(v.begin(), v.end(), r), v.end());
}
AcRxEvent* acrxEvent() {
    static AcRxEvent e;
    return &e;
}
// Returns a snapshot: reactors may add or remove themselves while a caller walks it, but one
// removed meanwhile is still in the copy.
std::vector<AcRxEventReactor*> dbEventReactors() {
    return eventReactors();
}
