// Feeds arbitrary bytes as a linetype file: every linetype is loaded into a
// fresh drawing, which must then save.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"
#include "db/DbDatabase.h"
#include "win/TextCodec.h"

// Hands each input to the loader through a file, since the loader takes a path, then runs the DWG
// writer over the result. No return value is looked at, so only a crash or hang counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The process id keeps parallel fuzzing processes off each other's file.
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("linetype_fuzz_" + std::to_string(::getpid()) + ".lin");
    {
        // Closed at the end of this block, so the bytes are on disk before the load.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    AcDbDatabase db(true);
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    const std::wstring name = win::Utf8ToWide(file.string());
    acdbLoadLineTypeFile(L"*", name.c_str(), &db);
    std::vector<unsigned char> bytes;
    cvdb::writeDwgBytes(&db, bytes);
    // The global must let go of db before it is destroyed on return.
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    return 0;
}
