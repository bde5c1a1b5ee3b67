// The host's automation objects as modules reach them: the application
// object's IDispatch, the identifiers of its published interfaces and their
// dual interfaces.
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
extern const IID IID_IAcadDocuments;
extern const IID IID_IAcadDocument;
extern const IID IID_IAcadState;
extern const CLSID CLSID_AcadApplication;

struct IAcadDocument;
struct IAcadDocuments;
struct IAcadState;

// The published dual interfaces of the objects above. Their methods follow
// IDispatch's in this order; each is the dispatch member of the same name.
// Optional arguments left out are VARIANTs of VT_ERROR with
// DISP_E_PARAMNOTFOUND.
struct IAcadApplication : public IDispatch {
    STDMETHOD(get_ActiveDocument)(IAcadDocument** document) = 0;
    STDMETHOD(get_Documents)(IAcadDocuments** documents) = 0;
    STDMETHOD(get_FullName)(BSTR* name) = 0;
    STDMETHOD(get_Name)(BSTR* name) = 0;
    STDMETHOD(get_Version)(BSTR* version) = 0;
    STDMETHOD(get_Visible)(VARIANT_BOOL* visible) = 0;
    STDMETHOD(put_Visible)(VARIANT_BOOL visible) = 0;
    STDMETHOD(ListArx)(VARIANT* names) = 0;
    STDMETHOD(LoadArx)(BSTR name) = 0;
    STDMETHOD(GetInterfaceObject)(BSTR progId, IDispatch** object) = 0;
    STDMETHOD(UnloadArx)(BSTR name) = 0;
    STDMETHOD(Quit)() = 0;
    STDMETHOD(GetAcadState)(IAcadState** state) = 0;
};

struct IAcadState : public IDispatch {
    STDMETHOD(get_IsQuiescent)(VARIANT_BOOL* quiescent) = 0;
};

struct IAcadDocuments : public IDispatch {
    STDMETHOD(Item)(VARIANT index, IAcadDocument** document) = 0;
    STDMETHOD(get_Count)(LONG* count) = 0;
    STDMETHOD(Add)(VARIANT templateName, IAcadDocument** document) = 0;
    STDMETHOD(Open)(BSTR name, VARIANT readOnly, VARIANT password, IAcadDocument** document) = 0;
    STDMETHOD(Close)() = 0;
};

struct IAcadDocument : public IDispatch {
    STDMETHOD(get_Name)(BSTR* name) = 0;
    STDMETHOD(get_FullName)(BSTR* name) = 0;
    STDMETHOD(get_Path)(BSTR* path) = 0;
    STDMETHOD(get_ReadOnly)(VARIANT_BOOL* readOnly) = 0;
    STDMETHOD(get_Saved)(VARIANT_BOOL* saved) = 0;
    STDMETHOD(get_Active)(VARIANT_BOOL* active) = 0;
    STDMETHOD(Activate)() = 0;
    STDMETHOD(Save)() = 0;
    STDMETHOD(SaveAs)(BSTR fullFileName, VARIANT saveAsType, VARIANT securityParams) = 0;
    STDMETHOD(Close)(VARIANT saveChanges, VARIANT fileName) = 0;
    STDMETHOD(SendCommand)(BSTR command) = 0;
};

// The application object's IDispatch; with bAddRef true the caller gets a
// reference of its own to release. Null when COM is not initialised.
IDispatch* acedGetIDispatch(bool bAddRef);
