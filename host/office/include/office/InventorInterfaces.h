// Interface ids of the 3D modeller's automation object model, as its type
// library publishes them: clients ask its application object and the object
// in edit for them.
#pragma once

#include "com/ObjBase.h"

// The modeller's Application interface.
extern const IID IID_InventorApplication;
// A sketch (the object a document has in edit while the user sketches).
extern const IID IID_InventorSketch;
