// The PDM's own host application (module pdmtitleblocks), which the PDM lists
// among the ARX applications the host loads for it: it defines the command
// AIMDUPDATEALLTITLEBLOCKS, which here only reports the drawing whose title
// blocks the PDM would update ("TITLEBLOCKS <document>").
#include "ed/AcApDocManager.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"

namespace {

const wchar_t kGroup[] = L"PDMTITLEBLOCKS";

void UpdateAllTitleBlocks() {
    const AcApDocument* doc = acDocManager ? acDocManager->curDocument() : nullptr;
    acutPrintf(L"\nTITLEBLOCKS %s\n", doc ? doc->fileName() : L"");
}

class TitleBlocksApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        AcRxArxApp::On_kInitAppMsg(pkt);
        acedRegCmds->addCommand(kGroup, L"AIMDUPDATEALLTITLEBLOCKS", L"AIMDUPDATEALLTITLEBLOCKS",
                                ACRX_CMD_MODAL, &UpdateAllTitleBlocks);
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadAppMsg(void* pkt) override {
        acedRegCmds->removeGroup(kGroup);
        return AcRxArxApp::On_kUnloadAppMsg(pkt);
    }
};

} // namespace

IMPLEMENT_ARX_ENTRYPOINT(TitleBlocksApp)
