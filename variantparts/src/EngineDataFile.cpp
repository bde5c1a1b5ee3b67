// Lookup of a variant in its library's data file.
#include <string>

#include "DataFile.h"
#include "EngineState.h"
#include "KmdFile.h"
#include "kmd/KmdEngine.h"

using namespace kmd;

namespace {

// Alerts unless `quiet` is positive. The null result lets a caller report and leave in one
// statement.
const wchar_t* Fail(EngineState& s, const wchar_t* message, int quiet) {
    if (quiet <= 0) Alert(s, message);
    return nullptr;
}

} // namespace

// Null does not always mean failure: a line that is found but has an empty program field also
// gives null, with its flag stored. An exception gives null too, without an alert but with a
// library error posted. The returned text belongs to the state and holds until the next lookup.
const wchar_t* DataFileFindVariant(const wchar_t* libraryPath, const wchar_t* variantName, int quiet) {
    return Guarded(
        [&]() -> const wchar_t* {
            EngineState& s = Engine();
            // Cleared before the arguments are checked, so that after a failed lookup
            // DataFileGetFlag gives 0 and not the flag of an earlier variant.
            s.dataVariant.clear();
            s.dataProgram.clear();
            s.dataFlag = 0;
            if (!libraryPath || !*libraryPath) return Fail(s, L"empty libraryname", quiet);
            if (!variantName || !*variantName) return Fail(s, L"empty variantname", quiet);
            const std::wstring fileName = DataFileName(libraryPath);
            if (fileName.empty()) return Fail(s, L"no valid datafile", quiet);
            std::vector<std::uint8_t> bytes;
            if (!ReadWholeFile(fileName, bytes)) return Fail(s, L"datafile not found", quiet);
            const std::wstring text =
                AnsiToWide(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            DataFileLine line;
            if (!FindDataFileLine(text, variantName, line))
                return Fail(s, L"variant not found in datafile", quiet);
            s.dataVariant = std::move(line.variant);
            s.dataProgram = std::move(line.program);
            s.dataFlag = line.flag;
            return s.dataProgram.empty() ? nullptr : s.dataProgram.c_str();
        },
        static_cast<const wchar_t*>(nullptr));
}

int DataFileGetFlag() {
    return Engine().dataFlag;
}

// Starting external data programs is not part of this system.
int DataProgramRunning() {
    return 0;
}
int DataProgramStart() {
    return 0;
}

// Null turns alerts off, since Alert calls the handler only when one is set.
void KmdSetAlertHandler(KmdAlertHandler handler) {
    Engine().alert = handler;
}

void KmdSetNoticeHandler(KmdNoticeHandler handler) {
    Engine().notice = handler;
}
