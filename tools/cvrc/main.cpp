// The resource compiler: checks a module's resource script (".rc") and writes
// a C++ source that embeds it and registers its resources when the module
// is loaded. Included headers ("resource.h") are taken in, found beside the
// script; the platform's own headers (windows.h, afxres.h) are skipped. The
// files of BITMAP and ICON statements, beside the script too, are checked
// and embedded.
//
//   cvrc SCRIPT.rc OUTPUT.cpp
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ToolInput.h"
#include "ui/ResourceScript.h"
#include "ui/ResourceTable.h"
#include "ui/WindowImage.h"
#include "win/TextCodec.h"

namespace fs = std::filesystem;

namespace {

// Never waits on a name that is no regular file (a FIFO, a device); false
// with the reason when the file cannot be read.
bool ReadFile(const fs::path& path, std::string& text, std::string& why) {
    return tools::ReadWholeFile(path.string(), text, why);
}

// The script with its local includes put in place (each once).
bool Expand(const fs::path& path, std::string& out, std::set<fs::path>& seen, std::string& error) {
    std::string text, why;
    if (!ReadFile(path, text, why)) {
        error = "cannot read " + path.string() + ": " + why;
        return false;
    }
    seen.insert(fs::weakly_canonical(path));
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t hash = line.find_first_not_of(" \t");
        if (hash != std::string::npos && line.compare(hash, 8, "#include") == 0) {
            const std::size_t open = line.find('"');
            const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
            if (close != std::string::npos) {
                const fs::path header = path.parent_path() / line.substr(open + 1, close - open - 1);
                if (fs::exists(header)) {
                    if (!seen.count(fs::weakly_canonical(header)) && !Expand(header, out, seen, error))
                        return false;
                    out += "\n";
                    continue;
                }
            }
            out += "\n"; // a platform header: nothing to take from it
            continue;
        }
        out += line;
        out += "\n";
    }
    return true;
}

std::string Escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n\"\n    \"";
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The labels of the scripts' dialogs that their pictures cut off, one a
// line; 1 when there is any (or a script does not load).
int CheckLabels(int count, char** scripts) {
    int status = 0;
    static const int anchor = 0;
    HINSTANCE key = reinterpret_cast<HINSTANCE>(const_cast<int*>(&anchor));
    for (int i = 0; i < count; ++i) {
        const fs::path script = scripts[i];
        std::string text, error;
        std::set<fs::path> seen;
        if (!Expand(script, text, seen, error)) {
            std::fprintf(stderr, "cvrc: %s\n", error.c_str());
            status = 1;
            continue;
        }
        // Pictures are not looked at here: their statements are only checked.
        if (!ui::LoadResourceScript(key, text, error)) {
            std::fprintf(stderr, "%s: %s\n", script.string().c_str(), error.c_str());
            status = 1;
            continue;
        }
        for (const auto& [id, dialog] : ui::ModuleDialogs(key)) {
            for (const std::wstring& label : ui::ClippedLabels(*dialog)) {
                std::printf("%s: dialog %u: control %s\n", script.string().c_str(), id,
                            win::WideToUtf8(label).c_str());
                status = 1;
            }
        }
        ui::UnregisterResources(key);
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: cvrc SCRIPT.rc OUTPUT.cpp\n"
        "       cvrc --labels SCRIPT.rc...\n"
        "Checks a module's resource script and writes the source that registers it.\n"
        "With --labels, lists the labels of the scripts' dialogs that their window pictures\n"
        "cut off (wider than the room their control gives them, or where they wrap, higher);\n"
        "a placeholder (\"!\" and words, replaced from a catalogue when the dialog opens) is\n"
        "measured without its mark; exit 1 when there is any.\n";
    if (tools::AnswerHelp(argc, argv, kUsage)) return 0;
    if (argc >= 2 && std::string_view(argv[1]) == "--labels") return CheckLabels(argc - 2, argv + 2);
    for (int i = 1; i < argc; ++i)
        if (tools::IsOption(argv[i])) return tools::UnknownOption("cvrc", argv[i], kUsage);
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const fs::path script = argv[1];
    std::string text;
    std::set<fs::path> seen;
    std::string error;
    if (!Expand(script, text, seen, error)) {
        std::fprintf(stderr, "cvrc: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> names;
    if (!ui::ResourceScriptFiles(text, names, error)) {
        std::fprintf(stderr, "%s: %s\n", script.string().c_str(), error.c_str());
        return 1;
    }
    std::vector<std::string> contents(names.size());
    std::vector<ui::ResourceFile> files;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string why;
        if (!ReadFile(script.parent_path() / names[i], contents[i], why)) {
            std::fprintf(stderr, "cvrc: cannot read %s: %s\n",
                         (script.parent_path() / names[i]).string().c_str(), why.c_str());
            return 1;
        }
        files.push_back({names[i].c_str(), reinterpret_cast<const unsigned char*>(contents[i].data()),
                         contents[i].size()});
    }
    if (!ui::LoadResourceScript(nullptr, text, error, files.data(), files.size())) {
        std::fprintf(stderr, "%s: %s\n", script.string().c_str(), error.c_str());
        return 1;
    }
    // The names the source defines sit in a namespace of the script's own, so
    // that the sources of two scripts can be compiled in one unit.
    std::string scope = "rc_";
    for (const char c : script.stem().string())
        scope += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << "// Made by the resource compiler from " << script.filename().string() << "; do not edit.\n"
        << "#include <cstddef>\n#include <string>\n#include <string_view>\n\n#include \"win/WinTypes.h\"\n\n"
        // Declared once in a unit that holds several scripts' sources.
        << "#ifndef CVRC_RESOURCE_DECLARATIONS\n#define CVRC_RESOURCE_DECLARATIONS\n"
        << "namespace ui {\n"
        << "struct ResourceFile {\n    const char* name;\n    const unsigned char* data;\n    std::size_t "
           "size;\n};\n"
        << "bool LoadResourceScript(HINSTANCE module, std::string_view script, std::string& error,\n"
        << "                        const ResourceFile* files, std::size_t fileCount);\n"
        << "HINSTANCE ModuleInstance(const void* address);\n"
        << "void UnregisterResources(HINSTANCE module);\n"
        << "} // namespace ui\n#endif\n\n"
        << "namespace " << scope << " {\nnamespace {\n\n"
        << "const char kResourceScript[] =\n    \"" << Escaped(text) << "\";\n\n";
    for (std::size_t i = 0; i < contents.size(); ++i) {
        out << "const unsigned char kFile" << i << "[] = {";
        for (std::size_t b = 0; b < contents[i].size(); ++b)
            out << (b % 24 == 0 ? "\n    " : "")
                << static_cast<unsigned>(static_cast<unsigned char>(contents[i][b])) << ",";
        out << "0};\n";
    }
    out << "const ui::ResourceFile kFiles[] = {";
    for (std::size_t i = 0; i < contents.size(); ++i)
        out << "\n    {\"" << Escaped(names[i]) << "\", kFile" << i << ", " << contents[i].size() << "},";
    out << "\n    {nullptr, nullptr, 0}};\n\n"
        << "// The module's resources while it is loaded.\n"
        << "struct ModuleResources {\n"
        << "    ModuleResources() {\n"
        << "        std::string error;\n"
        << "        ui::LoadResourceScript(ui::ModuleInstance(kResourceScript),\n"
        << "                               std::string_view(kResourceScript, sizeof kResourceScript - 1), "
           "error,\n"
        << "                               kFiles, " << contents.size() << ");\n"
        << "    }\n"
        << "    ~ModuleResources() { ui::UnregisterResources(ui::ModuleInstance(kResourceScript)); }\n"
        << "} theModuleResources;\n\n"
        << "} // namespace\n"
        << "} // namespace " << scope << "\n";
    if (!out) {
        std::fprintf(stderr, "cvrc: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
