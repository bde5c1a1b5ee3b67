// Loads arbitrary bytes as a Tarvix drawing and converts whatever the reader
// accepted into a fresh drawing, report included. The first byte chooses the
// conversion settings: bits 0-1 the group setting (0 to 3), bit 2 hatches as
// blocks, bit 3 the pattern dialog (cancelled: no input answers it), bit 4
// insertion as one group instead of a conversion pass.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "install/CorvaneInstall.h"
#include "engine/tvxconv/GeomArxView.h"
#include "engine/tvxconv/TvxConvProtocols.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "ed/AcApDocManager.h"
#include "ed/AcRxApp.h"
#include "ed/SupportPath.h"
#include "tvx/ISGeomModel.h"
#include "win/Registry.h"
#include "win/WinPath.h"

namespace {

void SetSetting(const wchar_t* name, DWORD value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Wexmoor Software Entwicklungs GmbH\\TVX2DWG\\Group",
                        0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        std::abort();
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-fuzz-tvxconv-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    win::ResetForTests(pattern);
    // The installation's pattern dialog and pattern file on the support path.
    cvinstall::EnsureDefaultInstallation();
    ed::supportPath().push_back(cvinstall::SupportFolder());
    acDocManager->newDocument();
    if (!acrxDynamicLinker->loadModule(L"cvacaddb24", false)) std::abort();
    RegisterTvxConvProtocols();
    TvxConvSettings::Instance().Load();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t options = data[0];
    ISGeomModel model;
    if (model.Load(std::span<const std::uint8_t>(data + 1, size - 1)) != 0 &&
        model.elements.MemberCount() == 0)
        return 0;
    SetSetting(L"TVXGruppen", options & 3);
    SetSetting(L"Schraffur", (options >> 2) & 1);
    SetSetting(L"Interaktiv", (options >> 3) & 1);
    TvxConvSettings::Instance().Load();
    acDocManager->closeAll();
    acDocManager->newDocument();
    AcadDb* slot = nullptr;
    GeomArxView view(&model);
    view.SetDatabaseSlot(&slot);
    if (options & 16) {
        AcDbObjectId group;
        view.InsertAsGroup(group);
    } else {
        view.Convert(-1.0, false);
        std::vector<double> scales;
        view.CollectScales(scales, nullptr);
    }
    return 0;
}
