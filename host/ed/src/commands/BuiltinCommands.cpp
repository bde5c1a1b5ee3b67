// The host's own commands, registered once when the editor session starts.
#include "ed/HostCommand.h"

namespace ed {

// These declarations stand in for a header. A definition, such as that of registerChangeCommands,
// must sit in namespace ed but outside the unnamed namespace that hides its command class, or the
// call below finds nothing to link to. A new group of commands needs both a declaration here and a
// call below.
void registerDrawCommands();
void registerUndoCommands();
void registerSessionCommands();
void registerViewCommands();
void registerFileCommands();
void registerInsertCommands();
void registerEditCommands();
void registerTextCommands();
void registerBlockCommands();
void registerOffsetCommand();
void registerCornerCommands();
void registerDisplayCommands();
void registerAttributeCommands();
void registerChangeCommands();
void registerAttextCommand();
void registerPeditCommand();
void registerShellCommand();
void registerDimOverrideCommand();
void registerStyleCommands();
void registerClipboardCommands();
void registerHatchCommands();
void registerSolidCommands();
void registerLayerCommand();

// Keeps no flag of a first run, so a second call would repeat each registration; the caller has to
// see to it that it runs once.
void registerBuiltinHostCommands() {
    registerDrawCommands();
    registerUndoCommands();
    registerSessionCommands();
    registerViewCommands();
    registerFileCommands();
    registerInsertCommands();
    registerEditCommands();
    registerTextCommands();
    registerBlockCommands();
    registerOffsetCommand();
    registerCornerCommands();
    registerDisplayCommands();
    registerAttributeCommands();
    registerChangeCommands();
    registerAttextCommand();
    registerPeditCommand();
    registerShellCommand();
    registerDimOverrideCommand();
    registerStyleCommands();
    registerClipboardCommands();
    registerHatchCommands();
    registerSolidCommands();
    registerLayerCommand();
}

} // namespace ed
