// The engine's message catalogue drafter.txt: catalogue text n of every
// prompt and message of the engine.
#pragma once

#include <string>

class MessageCatalog;

// The module-wide catalogue; null before start-up found drafter.txt and
// after unload.
MessageCatalog* DrafterCatalog();
void SetDrafterCatalog(MessageCatalog* catalog);
// Text n; never fails: without a catalogue it is the missing-number text.
const std::wstring& DrafterText(int number);
// Says how many entities a drag or stretch left alone because their layer is
// locked ("n" and text 321); nothing when there are none.
void ReportLockedLayerEntities(int count);
