/*
 * Keeps one queue of drawing elements, in the order they were added, until they are read.
 * InserterListAppend adds at the end; a reader calls InserterListRewind, then InserterListNext
 * until it returns 0. All calls share one list and one cursor, so two readers cannot run side by
 * side.
 */
#include "kmdhost/ElementList.h"

#include <iterator>
#include <list>
#include <optional>
#include <string>

namespace {

struct InserterItem {
    int kind = 0;
    int lineClass = 0;
    int faceFlag = 0;
    int componentKind = 0;
    int componentId = 0;
    double values[6] = {};
    // Unset stands for a null argument, which is thus kept apart from an empty text.
    std::optional<std::wstring> text;
    std::optional<std::wstring> tag;
};

struct InserterList {
    // A std::list keeps its nodes in place, so text pointers handed out by InserterListNext
    // survive later appends.
    std::list<InserterItem> items;
    std::list<InserterItem>::iterator cursor = items.end();
};

InserterList& List() {
    static InserterList* list = new InserterList();
    return *list;
}

} // namespace

int InserterListAppend(int kind, int lineClass, int componentKind, int componentId, double v1, double v2,
                       double v3, double v4, double v5, double v6, const wchar_t* text, const wchar_t* tag,
                       int faceFlag) {
    InserterList& l = List();
    l.cursor = l.items.begin();
    try {
        InserterItem item{kind, lineClass, faceFlag, componentKind, componentId, {v1, v2, v3, v4, v5, v6},
                          {},   {}};
        if (text) item.text = text;
        if (tag) item.tag = tag;
        l.items.push_back(std::move(item));
    } catch (...) {
        // Running out of memory is reported as 0 instead of an exception leaving the function.
        return 0;
    }
    return 1;
}

int InserterListNext(int* kind, int* lineClass, int* faceFlag, double values[6], const wchar_t** text,
                     const wchar_t** tag, int* componentKind, int* componentId) {
    InserterList& l = List();
    if (l.cursor == l.items.end()) return 0;
    const InserterItem& item = *l.cursor;
    if (kind) *kind = item.kind;
    if (lineClass) *lineClass = item.lineClass;
    if (faceFlag) *faceFlag = item.faceFlag;
    if (values)
        for (int i = 0; i < 6; ++i)
            values[i] = item.values[i];
    // The pointers lead into the list's own strings and end with InserterListClear.
    if (text) *text = item.text ? item.text->c_str() : nullptr;
    if (tag) *tag = item.tag ? item.tag->c_str() : nullptr;
    if (componentKind) *componentKind = item.componentKind;
    if (componentId) *componentId = item.componentId;
    ++l.cursor;
    return 1;
}

int InserterListRewind() {
    InserterList& l = List();
    l.cursor = l.items.begin();
    return l.items.empty() ? 0 : 1;
}

int InserterListEmpty() {
    return List().items.empty() ? 1 : 0;
}

void InserterListClear() {
    InserterList& l = List();
    l.items.clear();
    // The cursor may have pointed at an item that is now gone.
    l.cursor = l.items.end();
}
