// tvxload FILE...: loads each Tarvix drawing into a model and prints, per
// file, exactly these lines (other tools read them):
//   file <name>
//   load <0 or the negative load code>
//   version <FileVersion>
//   layers <number of layer records read>
//   code <record code> <count>     for every element record code met, ascending
//   unlisted <number of unlisted records skipped>
// A file that cannot be read gets one line on the error output instead, a
// file that loads with a fault one line saying why besides its lines; the
// exit status is 1 when any file failed.
#include "ToolInput.h"
#include "tvx/ISGeomModel.h"
#include "tvx/ISGeomStream.h"

#include <cstdio>
#include <exception>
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
        if (std::FILE* in = std::fopen(name, "rb")) {
            try {
                std::vector<std::uint8_t> bytes;
                if (std::fseek(in, 0, SEEK_END) == 0) {
                    const long size = std::ftell(in);
                    if (size > 0) bytes.resize(static_cast<std::size_t>(size));
                    std::rewind(in);
                }
                const std::size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), in);
                const bool whole = got == bytes.size();
                bytes.resize(got);
                if (whole) {
                    // A file whose size was not told (a pipe) or that grew meanwhile: the rest.
                    std::uint8_t chunk[65536];
                    for (std::size_t n = 0; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
                        bytes.insert(bytes.end(), chunk, chunk + n);
                }
                if (!std::ferror(in)) result = model.Load(bytes);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "tvxload: cannot read %s: %s\n", name, e.what());
                told = true;
            }
            std::fclose(in);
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
    }
    return status;
}
