// Loads arbitrary bytes as a Tarvix drawing and converts whatever the reader
// accepted into a fresh drawing with the default conversion settings, report
// included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "engine/tvxconv/GeomArxView.h"
#include "engine/tvxconv/TvxConvProtocols.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "ed/AcApDocManager.h"
#include "ed/AcRxApp.h"
#include "tvx/ISGeomModel.h"
#include "win/WinPath.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-fuzz-tvxconv-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    win::ResetForTests(pattern);
    acDocManager->newDocument();
    if (!acrxDynamicLinker->loadModule(L"cvacaddb24", false)) std::abort();
    RegisterTvxConvProtocols();
    TvxConvSettings::Instance().Load();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ISGeomModel model;
    if (model.Load(std::span<const std::uint8_t>(data, size)) != 0 && model.elements.MemberCount() == 0)
        return 0;
    acDocManager->closeAll();
    acDocManager->newDocument();
    AcadDb* slot = nullptr;
    GeomArxView view(&model);
    view.SetDatabaseSlot(&slot);
    view.Convert(-1.0, false);
    std::vector<double> scales;
    view.CollectScales(scales, nullptr);
    return 0;
}
