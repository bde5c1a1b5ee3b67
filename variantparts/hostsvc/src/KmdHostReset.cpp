// Test hook: every piece of module state of the host services back to its start.
#include "kmdhost/AppEnv.h"
#include "kmdhost/AttrNames.h"
#include "kmdhost/BrvBridge.h"
#include "kmdhost/ColorDialog.h"
#include "kmd/KmdEngine.h"
#include "kmdhost/JointBuild.h"
#include "kmdhost/JointDialog.h"
#include "kmdhost/JointMacros.h"
#include "kmdhost/JointTable.h"
#include "kmdhost/LangText.h"
#include "kmdhost/LineDefs.h"
#include "kmdhost/LispRegistry.h"
#include "kmdhost/PartCommands.h"
#include "kmdhost/PartSettings.h"
#include "kmdhost/Placement.h"
#include "kmdhost/XData.h"

// Declared by hand here; the signature has to match the definition, or the link fails.
void AppEnvResetForTests();

// Calls the modules' own resets and holds no state itself. What it clears includes function-local
// statics, as in LangText and LineDefs, which live until the process ends, so new static state in
// a module needs a reset that is reached from here.
void KmdHostResetForTests() {
    XDataClear();
    XDataSetApp(L"NoName07329581736402");
    LispRegistryResetForTests();
    MatrixListClear();
    BrvBridgeResetForTests();
    AppEnvResetForTests();
    LangResetForTests();
    AttrNamesResetForTests();
    ColorDialogResetForTests();
    LineDefsResetForTests();
    PartSettingsResetForTests();
    PartCommandsResetForTests();
    PlacementResetForTests();
    JointTableFree();
    MacrosDetach();
    JointBuildResetForTests();
    JointDialogResetForTests();
    RegSetBaseFolder(L"");
}
