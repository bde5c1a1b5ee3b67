// The protocol class itself: its registration and the cache of it. The
// implementations attached to the host's classes are the protocol room's
// (EntityProtocolRegistration.cpp).
#include "cvacaddb/CorvaneEntityProtocols.h"

#include "cvacaddb/CorvaneEntityProtocolsClass.h"

namespace {

// The registered class, remembered for the process (null before start-up and
// after unload).
AcRxClass* gProtocolClass = nullptr;

} // namespace

AcRxClass* CorvaneEntityProtocols::desc() {
    if (!gProtocolClass) gProtocolClass = acrxFindAcRxClass(kCorvaneEntityProtocolsName);
    return gProtocolClass;
}

AcRxClass* CorvaneEntityProtocols::isA() const {
    return desc();
}

CorvaneEntityProtocols::~CorvaneEntityProtocols() = default;

int CorvaneEntityProtocolsInterfaceVersion() {
    return kCorvaneEntityProtocolsVersion;
}

AcRxClass* RegisterCorvaneEntityProtocolsClass() {
    AcRxClass* registered = acrxFindAcRxClass(kCorvaneEntityProtocolsName);
    if (gProtocolClass && registered && registered != gProtocolClass) acrx_abort(L"Class mismatch");
    if (!gProtocolClass || !registered) {
        gProtocolClass =
            newAcRxClass(kCorvaneEntityProtocolsName, L"AcRxObject", 0, 0, 0, nullptr, nullptr, nullptr);
    }
    acrxBuildClassHierarchy();
    return gProtocolClass;
}

AcRxClass* CorvaneEntityProtocolsClassInUse() {
    return gProtocolClass ? gProtocolClass : acrxFindAcRxClass(kCorvaneEntityProtocolsName);
}

void UnregisterCorvaneEntityProtocolsClass(AcRxClass* cls) {
    // Only our own class leaves the dictionary.
    AcRxClass* registered = acrxFindAcRxClass(kCorvaneEntityProtocolsName);
    if (registered && registered == cls) deleteAcRxClass(registered);
    gProtocolClass = nullptr;
}
