// The plug-ins that keep per-drawing state on top of cvacaddb24's record of
// a drawing end that state here when the drawing closes, before the record
// goes. cvacaddb24 loads before them, so its document reactor hears of a
// closing drawing first: their own reactors would find the record gone.
#pragma once

class AcApDocument;

using CvDocumentClosing = void (*)(AcApDocument* doc);

// A function registered twice is called once; removing one not registered
// does nothing.
void CvAddDocumentClosing(CvDocumentClosing closing);
void CvRemoveDocumentClosing(CvDocumentClosing closing);
