// The module's implementations of CorvaneEntityProtocols on the host's
// entity classes.
#pragma once

// Registers the class and attaches the implementations (module start-up).
void InitCorvaneEntityProtocols();
// Takes the implementations off and deletes them, and removes the class name
// from the class dictionary (module unload).
void UnregisterCorvaneEntityProtocols();
