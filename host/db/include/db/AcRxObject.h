#pragma once

#include "db/AcadErrorStatus.h"
#include "db/Adesk.h"

class AcRxClass;

// Root of the host's run-time class system. Every class that takes part
// declares its members with ACRX_DECLARE_MEMBERS (AcRxClass.h).
class AcRxObject {
public:
    virtual ~AcRxObject();

    static AcRxClass* desc();
    static AcRxObject* cast(const AcRxObject* inPtr) { return const_cast<AcRxObject*>(inPtr); }
    virtual AcRxClass* isA() const;

    bool isKindOf(const AcRxClass* aClass) const;
    // Protocol extension: the object attached for protocolClass to this
    // object's class or the nearest ancestor that has one; null when none.
    AcRxObject* x(const AcRxClass* protocolClass) const;
    AcRxObject* queryX(const AcRxClass* protocolClass) const { return x(protocolClass); }

    // A copy made outside any database; null when the class cannot copy.
    virtual AcRxObject* clone() const;
    virtual Acad::ErrorStatus copyFrom(const AcRxObject* other);
    virtual bool isEqualTo(const AcRxObject* other) const { return other == this; }

protected:
    AcRxObject() = default;
    AcRxObject(const AcRxObject&) = default;
    AcRxObject& operator=(const AcRxObject&) = default;
};
