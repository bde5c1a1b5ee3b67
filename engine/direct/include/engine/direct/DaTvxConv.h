// DaTvxConv: the foreign drawing service (ExeId 1001). Code 0 opens a Tarvix
// drawing as a new drawing, code 3 into the current one, code 1 inserts one
// as a symbol the user places, code 2 starts the conversion configurator.
#pragma once

#include <string>

#include "engine/core/DirectAction.h"

class AcApDocument;
class CommandDispatcher;

class DaTvxConv : public DirectAction {
public:
    explicit DaTvxConv(CommandDispatcher* dispatcher = nullptr) : DirectAction(dispatcher) {}

    int Execute(int code, const wchar_t* args) override;

    // where: 0 a new document, 3 the current one. 0 when the file dialog
    // was cancelled, else 1.
    int OpenDrawing(const wchar_t* args, int where);
    // 0 when the dialog was cancelled or nothing was converted, else 1.
    int InsertSymbol(const wchar_t* args);
    static int StartConfigurator();

    // 0 when the file's header passes; -1 after an alert naming the fault.
    static int CheckFile(const wchar_t* fileName);
    // Run by the host in its application context: makes the new document
    // from the conversion template and converts the file into it. Takes
    // over the file name, a std::wstring made with new.
    static void OpenInNewDocument(void* fileName);
    // Loads the file, converts it into the document and sets the drawing up:
    // 0 done, -1 without document or name, -2 (after an alert) when the file
    // cannot be read. Into a drawing that holds work the import is one undo
    // step with the request; a drawing made for it (`newDrawing`) starts
    // from the converted state, nothing recorded.
    static int ConvertIntoDocument(AcApDocument* doc, const wchar_t* fileName, bool newDrawing = false);

    // The drawing file saved beside a converted Tarvix file: ".tvx" or
    // ".trv" replaced by ".dwg", else ".dwg" appended.
    static std::wstring DrawingFileName(const std::wstring& tarvixName);
    // Where a symbol name is read from: "$name" from "/usr/Tarvix/",
    // "!name" from "/usr/cadmin/Tarvix/", any other name as it is.
    static std::wstring SymbolFileName(const std::wstring& name);
    // The scale a symbol drawn at 1:modelScale gets in a drawing at
    // 1:drawingScale with the scale factor sfk; 1 when that is not a usable
    // number.
    static double SymbolScale(double modelScale, double drawingScale, double sfk);
};
