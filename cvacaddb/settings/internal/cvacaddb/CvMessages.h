// The module's message catalogue cvacaddb.txt, loaded once by the
// configuration manager's start (CvAcadDbConfig::Init).
#pragma once

#include <string>

class MessageCatalog;

// The module's catalogue; null while none is loaded (the file was missing).
MessageCatalog* TheCvMessageCatalog();

// Loads the catalogue from that file when there is none yet.
void LoadCvMessageCatalog(const std::wstring& path);

// The text of a message of cvacaddb.txt. Without a catalogue every number
// gives the missing-number text "no message with number N!", which the next
// miss rewrites.
const std::wstring& CvMessageText(int number);

// Test hook: forgets the catalogue.
void ResetCvMessageCatalogForTests();
