// Reads arbitrary bytes as a menu file into a panel without windows, then
// into a panel window (button pictures loaded, Tarvix images painted).
#include <cstddef>
#include <cstdint>

#include "q9z4ui/ButtonComp.h"
#include "q9z4ui/CommandSender.h"
#include "q9z4ui/MFCButtonPanelView.h"
#include "q9z4ui/MenuFile.h"
#include "q9z4ui/ModelMenuPanel.h"

namespace {

class NullSender : public AD_Sender {
public:
    void Send(const wchar_t*) override {}
    void Flush() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool once = [] {
        SetCommandSender(new NullSender());
        return true;
    }();
    (void)once;
    {
        ModelMenuPanel panel;
        CV_Application::LoadMenuBytes(&panel, L"C:\\fuzz.cvm", data, size);
    }
    {
        MFCButtonPanelView window;
        if (window.Create(nullptr)) {
            CV_Application::LoadMenuBytes(&window, L"C:\\fuzz.cvm", data, size);
            window.ClearButtons();
        }
    }
    // Components live for the process; start each input with none.
    ResetButtonPanelCompForTests();
    return 0;
}
