// A program the process tests start: writes its arguments, one per line, to
// the file named by the first argument and ends with the exit code given by
// the second.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        return 99;
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        return 98;
    }
    for (int i = 0; i < argc; ++i) {
        std::fprintf(f, "%s\n", argv[i]);
    }
    std::fclose(f);
    return std::atoi(argv[2]);
}
