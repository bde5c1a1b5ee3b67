// The stand-in's clipboard of drawing objects: what COPYCLIP and CUTCLIP put
// there and PASTECLIP takes, for the whole process as the system clipboard.
#pragma once

class AcDbDatabase;

namespace ed {

// The objects on the clipboard (INSBASE is their base point), or null.
AcDbDatabase* clipboardDrawing();
// Takes ownership; null empties the clipboard.
void setClipboardDrawing(AcDbDatabase* db);

} // namespace ed
