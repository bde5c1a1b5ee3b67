// Arbitrary bytes as the template of an attribute extraction: the command
// reads it and writes the extract of a drawing with one attributed block
// reference, in each of the formats.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

namespace {

// Runs the attribute extraction command on a small drawing with the input as its template file.
// The first call builds a document whose block PART holds one SIZE attribute and places one
// reference to it. Each input then overwrites the template and answers the command's prompts from
// a queue, once per format. The document and folder last for the whole process, so the session's
// transcript and errors are cleared after each input.
std::filesystem::path g_folder;

void setUp() {
    // A set folder marks the setup as done, so later inputs reuse the same drawing.
    if (!g_folder.empty()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "attext-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the folder is taken from pattern only afterwards.
    if (!::mkdtemp(pattern.data())) std::abort();
    g_folder = pattern;
    win::ResetForTests(g_folder);
    AcApDocument* doc = acDocManager->newDocument();
    AcDbDatabase* db = doc->database();
    AcDbBlockTable* table = nullptr;
    db->getBlockTable(table, AcDb::kForWrite);
    auto* block = new AcDbBlockTableRecord;
    block->setName(L"PART");
    AcDbObjectId blockId;
    table->add(blockId, block);
    table->close();
    auto* def = new AcDbAttributeDefinition(AcGePoint3d(0, 0, 0), L"12.5", L"SIZE", L"Size", db->textstyle());
    block->appendAcDbEntity(def);
    def->close();
    block->close();
    AcDbBlockTableRecord* space = nullptr;
    acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite);
    auto* ref = new AcDbBlockReference(AcGePoint3d(1, 2, 0), blockId);
    space->appendAcDbEntity(ref);
    auto* attr = new AcDbAttribute(AcGePoint3d(1, 2, 0), L"12.5", L"SIZE", db->textstyle());
    ref->appendAttribute(attr);
    attr->close();
    ref->close();
    space->close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUp();
    const std::filesystem::path templ = g_folder / "fuzz.txt", out = g_folder / "fuzz.out";
    {
        // The inner block closes the stream, so the bytes are flushed before the command opens the
        // file.
        std::ofstream f(templ, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (const wchar_t* type : {L"C", L"S"}) {
        ed::QueueInput input;
        input.push(L"_attext")
            .push(type)
            .push(win::Utf8ToWide(templ.string()))
            .push(win::Utf8ToWide(out.string()));
        // The session is given the address of a local queue, so it must be popped before this
        // iteration ends.
        ed::session().pushInput(&input);
        ed::session().runCommandLoop();
        ed::session().popInput(&input);
    }
    ed::session().clearTranscript();
    ed::session().resetErrors();
    return 0;
}
