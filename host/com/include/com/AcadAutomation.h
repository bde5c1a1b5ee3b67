// The host's automation objects as modules reach them: the application
// object's IDispatch, and the identifiers of its published interfaces.
//
// Application (ProgID "CvHost.Application", also "CvHost.Application.24"):
//   ActiveDocument (1, get), Documents (4, get), FullName (5, get),
//   Name (9, get), Version (16, get), Visible (17, get/put),
//   ListArx (18, method: the loaded applications as an array of texts),
//   LoadArx (19, method: Name), GetInterfaceObject (20, method: ProgID),
//   UnloadArx (21, method: Name), Quit (23, method),
//   GetAcadState (36, method: a state object with IsQuiescent (1, get)).
// Documents: Count (1, get), Item (0, method/get: Index as a number from 0 or
//   a drawing's name or full name), Add (2, method: TemplateName),
//   Open (3, method: Name, ReadOnly), Close (4, method: every document).
// Document: Name (1, get), FullName (2, get), Path (3, get),
//   ReadOnly (4, get), Saved (5, get), Active (6, get), Activate (7),
//   Save (8), SaveAs (9, FullFileName), Close (10, SaveChanges, FileName),
//   SendCommand (11, Command: runs the text as typed at the command line;
//   within a running command it is queued and runs after it).
// Failures are DISP_E_EXCEPTION with a description and error info.
#pragma once

#include "com/OleAuto.h"

extern const IID IID_IAcadApplication;
extern const IID IID_IAcadDocument;
extern const CLSID CLSID_AcadApplication;

// The application object's IDispatch; with bAddRef true the caller gets a
// reference of its own to release. Null when COM is not initialised.
IDispatch* acedGetIDispatch(bool bAddRef);
