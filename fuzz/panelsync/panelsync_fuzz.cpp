// Names from the input through the system-variable rows of the button-state
// synchronisation: the input's lines are a layer name, a linetype name, an
// arrow block name (DIMBLK1) and a dimension text pattern (DIMPOST). Those
// the drawing takes become current; then every row and every trigger runs
// into a lookup that records each word and finds it. Invariants: nothing
// crashes, every command preset handed to a button is one command line
// whose names contain no control character and are quoted when they have a
// blank.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "db/AcDbDatabase.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/SysVars.h"
#include "q9z4ui/ButtonStateSync.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

namespace {

class RecordingMapper : public SysvarUIMapper {
public:
    using SysvarUIMapper::SysvarUIMapper;
    std::size_t words = 0;

protected:
    bool LookupWord(const wchar_t* name, int& exeId, int& subId, int& familyId) override {
        if (!name) std::abort();
        ++words;
        exeId = 1;
        subId = static_cast<int>(words % 9);
        familyId = 0;
        return true;
    }
    void SetButtons(int, int, int, const wchar_t* argument) override {
        if (!argument) std::abort();
        const std::wstring_view text(argument);
        if (text.rfind(L"'cvgen_layer ", 0) != 0 && text.rfind(L"'-amlayer l ", 0) != 0) return;
        bool quoted = false;
        for (wchar_t c : text) {
            if (c < 0x20 || c == 0x7f) std::abort(); // a control character would split the command
            if (c == L'"') quoted = !quoted;
        }
        if (quoted) std::abort(); // an unclosed quote
    }
};

void AddRecord(AcDbDatabase* db, const std::wstring& name, bool layer) {
    if (name.empty()) return;
    if (layer) {
        AcDbLayerTable* table = nullptr;
        if (db->getLayerTable(table, AcDb::kForWrite) != Acad::eOk) return;
        auto* rec = new AcDbLayerTableRecord;
        if (rec->setName(name.c_str()) != Acad::eOk || table->add(rec) != Acad::eOk)
            delete rec;
        else
            rec->close();
        table->close();
        return;
    }
    AcDbLinetypeTable* table = nullptr;
    if (db->getLinetypeTable(table, AcDb::kForWrite) != Acad::eOk) return;
    auto* rec = new AcDbLinetypeTableRecord;
    if (rec->setName(name.c_str()) != Acad::eOk || table->add(rec) != Acad::eOk)
        delete rec;
    else
        rec->close();
    table->close();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-fuzz-panelsync-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    win::ResetForTests(pattern);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::wstring> fields;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    while (fields.size() < 4) {
        const std::size_t nl = bytes.find('\n');
        fields.push_back(win::Utf8ToWide(bytes.substr(0, nl)));
        if (nl == std::string_view::npos) break;
        bytes.remove_prefix(nl + 1);
    }
    fields.resize(4);

    acDocManager->closeAll();
    AcApDocument* doc = acDocManager->newDocument();
    if (!doc) std::abort();
    AcDbDatabase* db = doc->database();
    AddRecord(db, fields[0], true);
    AddRecord(db, fields[1], false);
    ed::SysVars& vars = ed::SysVars::instance();
    if (!fields[0].empty()) vars.setText(L"CLAYER", fields[0]);
    if (!fields[1].empty()) vars.setText(L"CELTYPE", fields[1]);
    vars.setText(L"CECOLOR", L"BYLAYER");
    db->setDimblk1(fields[2].c_str());
    db->setDimpost(fields[3].c_str());

    RecordingMapper mapper(db);
    mapper.UpdateAll();
    for (const wchar_t* name : {L"CECOLOR", L"CELTYPE", L"CLAYER", L"DIMBLK1", L"DIMBLK2", L"DIMPOST",
                                L"DIMSE1", L"TEXTSIZE", L"CVPORT", L"NOSUCH"})
        mapper.OnSysVarChanged(name);
    mapper.ApplyLayerOnWord(fields[0].c_str(), nullptr);
    ed::session().clearTranscript();
    return 0;
}
