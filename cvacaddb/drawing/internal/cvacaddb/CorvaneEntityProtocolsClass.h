// The registration of the protocol class CorvaneEntityProtocols, which the
// protocol room's start-up and unload use around attaching and taking off
// the implementations.
#pragma once

class AcRxClass;

// Registers the class unless it is registered already (a class of that name
// that is not the remembered one stops the host) and gives it.
AcRxClass* RegisterCorvaneEntityProtocolsClass();
// The remembered class, else the one registered under the name (null: none).
AcRxClass* CorvaneEntityProtocolsClassInUse();
// Removes cls from the class dictionary when it is the registered class, and
// forgets the remembered one.
void UnregisterCorvaneEntityProtocolsClass(AcRxClass* cls);
