// The proxies of the host's dual interfaces, built into the runtime: every
// program of a root can call the host's automation objects by vtable.
#include <iterator>

#include "AcadDuals.h"

namespace com {
namespace {

using ApplicationProxy = AcadApplicationCalls<DualProxy<IAcadApplication>>;
using DocumentsProxy = AcadDocumentsCalls<DualProxy<IAcadDocuments>>;
using DocumentProxy = AcadDocumentCalls<DualProxy<IAcadDocument>>;
using StateProxy = AcadStateCalls<DualProxy<IAcadState>>;

const DualProxyEntry kAcadProxies[] = {
    {&IID_IAcadApplication, MakeDualProxy<ApplicationProxy>},
    {&IID_IAcadDocuments, MakeDualProxy<DocumentsProxy>},
    {&IID_IAcadDocument, MakeDualProxy<DocumentProxy>},
    {&IID_IAcadState, MakeDualProxy<StateProxy>},
};

} // namespace

IPSFactoryBuffer* NewAcadProxyFactory() {
    return new DualProxyFactory(kAcadProxies, std::size(kAcadProxies));
}

bool IsAcadInterface(REFIID iid) {
    for (const auto& entry : kAcadProxies)
        if (*entry.iid == iid) return true;
    return false;
}

} // namespace com
