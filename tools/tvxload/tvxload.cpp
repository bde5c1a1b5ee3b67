// tvxload FILE...: loads each Tarvix drawing into a model and prints, per
// file, exactly these lines (other tools read them):
//   file <name>
//   load <0 or the negative load code>
//   version <FileVersion>
//   layers <number of layer records read>
//   code <record code> <count>     for every element record code met, ascending
//   unlisted <number of unlisted records skipped>
// A file that cannot be read gets one line on the error output instead, a
// file that loads with a fault one line saying why besides its lines, and a
// file that ends inside an element (read up to there) one line saying so; the
// exit status is 1 when any file failed.
#include "ToolInput.h"
#include "tvx/ISGeomModel.h"
#include "tvx/ISGeomStream.h"

#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <vector>

namespace {
constexpr const char* kUsage = "usage: tvxload FILE...\n"
                               "Reads each Tarvix drawing and prints what was loaded: file, load, version,\n"
                               "layers, one code line per element record code, unlisted.\n";

// Why a load failed, in words, for the error output.
std::string LoadFault(int code, const ISGeomModel& model) {
    switch (code) {
    case ISGeomModel::kCannotOpen:
        return "it cannot be opened";
    case ISGeomModel::kNotTarvix:
        return "not a Tarvix drawing (its first line is not \"Tarvix Drawing\")";
    case ISGeomModel::kBadDate1:
        return "the header's first date is not a date";
    case ISGeomModel::kBadDate2:
        return "the header's second date is not a date";
    case ISGeomModel::kBadOrigin:
        return "the header's origin is not two numbers";
    case ISGeomModel::kReadError:
        return "a record cannot be read or the file ends early";
    case ISGeomModel::kTooOld:
        return "Tarvix version " + model.GetVersionString() + " is older than 4.0, which is not read";
    }
    return "load code " + std::to_string(code);
}
} // namespace

int main(int argc, char** argv) {
    if (tools::AnswerHelp(argc, argv, kUsage)) return 0;
    for (int i = 1; i < argc; ++i)
        if (tools::IsOption(argv[i])) return tools::UnknownOption("tvxload", argv[i], kUsage);
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const char* name = argv[i];
        if (!tools::CheckReadable("tvxload", name)) {
            status = 1;
            continue;
        }
        std::printf("file %s\n", name);
        FileVersion = 0;
        ISGeomModel model;
        int result = ISGeomModel::kCannotOpen;
        bool told = false;
        // One read of the whole file: the loader wants the bytes in one piece.
        try {
            std::string bytes, why;
            if (!tools::ReadWholeFile(name, bytes, why)) {
                std::fprintf(stderr, "tvxload: cannot read %s: %s\n", name, why.c_str());
                told = true;
            } else {
                result = model.Load(std::span<const std::uint8_t>(
                    reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tvxload: cannot read %s: %s\n", name, e.what());
            told = true;
        }
        if (result != 0) status = 1;
        std::printf("load %d\nversion %d\nlayers %d\n", result, FileVersion, model.layerRecordCount);
        // A read that threw has said why already.
        if (result != 0 && !told)
            std::fprintf(stderr, "tvxload: cannot read %s: %s\n", name, LoadFault(result, model).c_str());
        int unlisted = 0;
        for (int code = 0; code < 256; ++code) {
            const int count = model.recordCodeCounts[static_cast<std::size_t>(code)];
            if (count == 0) continue;
            if (ISGeomStream::IsElementCode(code))
                std::printf("code %d %d\n", code, count);
            else
                unlisted += count;
        }
        std::printf("unlisted %d\n", unlisted);
        // Read as far as it goes, as the import does, and said as the import says it.
        if (result == 0 && model.endedEarly)
            std::fprintf(stderr, "tvxload: %s ends inside an element; it was read up to there\n", name);
    }
    return status;
}
