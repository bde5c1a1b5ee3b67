// Saving, exporting and scripts: shared by the host's commands and cvhost.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "db/AcadErrorStatus.h"

class AcApDocument;

namespace ed {

// The open drawing (other than `except`) whose file `path` names, or null.
// A drawing of the session is never replaced under it: a save, an export or
// a block written onto that file is refused.
AcApDocument* drawingHoldingFile(const std::wstring& path, const AcApDocument* except = nullptr);
// The refusal of a write onto a file that an open drawing holds ("" when
// none does, or when it is `except`'s own file), naming the file and the
// drawing.
std::wstring openDrawingRefusal(const std::wstring& path, const AcApDocument* except = nullptr);
// Makes the files of the open drawings locked for every write of a drawing
// file (AcDbDatabase::saveAs and dxfOut, from the host or a module): a write
// onto a file that another drawing holds is refused with the refusal above
// on the command line, and nothing is written.
void installHeldFileCheck();
// Saves the document's drawing (Windows-style or Linux path) and makes the
// path the document's file name; beginSave/saveComplete reach the editor
// reactors. False with the reason on failure (nothing is left behind).
bool saveDocument(AcApDocument* doc, const std::wstring& path, std::wstring& error);
// Writes the drawing as ASCII DXF.
bool exportDxf(AcApDocument* doc, const std::wstring& path, std::wstring& error);
// The current view (VIEWCTR, VIEWSIZE) kept in the drawing's active viewport
// record, and the drawing's extents in its header (both before a write); the
// view taken back from the record when a drawing is opened.
void storeViewInDrawing(AcApDocument* doc);
void restoreViewFromDrawing(AcApDocument* doc);
// Runs a script file in the host's script format on the current document
// (nested scripts allowed up to a small depth). False when the file cannot
// be read.
// A failed read or write of a drawing file in words, with the status name in
// brackets: "not a drawing file [eNotADrawingFile]". `path` is the file
// concerned (its folder decides "permission denied").
std::wstring fileErrorText(Acad::ErrorStatus es, const std::wstring& path = L"");
// Why a bounded read of a file (win::ReadFileBounded) was refused, in
// words: "not a regular file", "the file is too large", "permission denied" ...
std::string readRefusalText(const std::error_code& read, const std::filesystem::path& file);
bool runScriptFile(const std::wstring& path, std::string& error);

} // namespace ed
