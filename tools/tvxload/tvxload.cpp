// tvxload FILE...: loads each Tarvix drawing into a model and prints, per
// file, exactly these lines (other tools read them):
//   file <name>
//   load <0 or the negative load code>
//   version <FileVersion>
//   layers <number of layer records read>
//   code <record code> <count>     for every element record code met, ascending
//   unlisted <number of unlisted records skipped>
#include "tvx/ISGeomModel.h"
#include "tvx/ISGeomStream.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tvxload FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const char* name = argv[i];
        std::printf("file %s\n", name);
        FileVersion = 0;
        ISGeomModel model;
        int result = ISGeomModel::kCannotOpen;
        std::ifstream in(name, std::ios::binary);
        if (in) {
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
            if (!in.bad()) result = model.Load(bytes);
        }
        if (result != 0) status = 1;
        std::printf("load %d\nversion %d\nlayers %d\n", result, FileVersion, model.layerRecordCount);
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
