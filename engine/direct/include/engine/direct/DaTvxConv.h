// DaTvxConv: the foreign drawing service (ExeId 1001). The steps here are the
// ones TVXOPEN uses to convert a Tarvix drawing into the current drawing: the
// header check with its alerts and the conversion of the loaded model.
#pragma once

class AcApDocument;

class DaTvxConv {
public:
    // 0 when the file's header passes; -1 after an alert naming the fault.
    static int CheckFile(const wchar_t* fileName);
    // Loads the file and converts it into the document: 0 done, -1 without
    // document or name, -2 (after an alert) when the file cannot be read.
    static int ConvertIntoDocument(AcApDocument* doc, const wchar_t* fileName);
};
