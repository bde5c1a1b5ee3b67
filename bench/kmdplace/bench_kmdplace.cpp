// 200 placements of the sample screw into one drawing through the plug-in's
// own functions (evaluation, build, block, insert, tag): the time per part of
// the first and of the last 20. The time must not grow with the drawing: the
// program fails when the last 20 take more than 1.5 times the first 20.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "ed/AcApDocManager.h"
#include "install/CorvaneInstall.h"
#include "kmd/KmdEngine.h"
#include "kmdhost/AppEnv.h"
#include "kmdhost/BrvBridge.h"
#include "kmdhost/Evaluate.h"
#include "kmdhost/Placement.h"
#include "win/WinPath.h"

namespace {

constexpr int kParts = 200;
constexpr int kWindow = 20;

double Mean(const std::vector<double>& v, std::size_t from) {
    double sum = 0;
    for (std::size_t i = from; i < from + kWindow; ++i)
        sum += v[i];
    return sum / kWindow;
}

} // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    win::ResetForTests(pattern);
    cvinstall::EnsureDefaultInstallation();
    int rc = 1;
    if (acDocManager->newDocument() && TheAppEnv()) {
        const std::wstring library = std::wstring(GetBasePath()) + L"Normteile\\NORMTEIL.KMD";
        InsertSetNonInteractive(1);
        std::vector<double> ms;
        const double length = 40;
        for (int i = 0; i < kParts; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (LibOpenFile(library.c_str()) != 1 || LibSelectVariant(0) != 1) break;
            if (!EvaluateVariant(L"Normteile", L"Sechskantschraube", L"M8", 0, 1, 0, 1, 0, &length)) break;
            LibReleaseAll();
            InsertRequest r;
            r.value = 1;
            const int placed = InsertElements(r);
            ClearElementLists();
            if (!placed) break;
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        if (ms.size() == static_cast<std::size_t>(kParts)) {
            const double first = Mean(ms, 0);
            const double last = Mean(ms, kParts - kWindow);
            std::printf("kmdplace: %d parts; first %d %.3f ms a part, last %d %.3f ms a part (ratio %.2f)\n",
                        kParts, kWindow, first, kWindow, last, last / first);
            rc = last <= 1.5 * first ? 0 : 1;
            if (rc) std::printf("kmdplace: the time per part grows with the drawing\n");
        } else {
            std::printf("kmdplace: placement %zu failed\n", ms.size() + 1);
        }
    }
    acDocManager->closeAll();
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return rc;
}
