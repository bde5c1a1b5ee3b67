// The variant-parts point filter and the input context reactor that
// registers it for the prompts of the parts' points.
#include "cvacaddb/KMDInputContextReactor.h"

#include <cwchar>

#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvMessages.h"
#include "ed/AcApDocManager.h"

namespace {

// The catalogue texts that the variant-parts prompts of an insertion point,
// a bolted joint and its start point hold.
constexpr int kPartPromptTexts[] = {100, 101, 102};

bool IsPartPrompt(const ACHAR* prompt) {
    for (int number : kPartPromptTexts) {
        const std::wstring& text = CvMessageText(number);
        // An empty catalogue text would be found in every prompt.
        if (!text.empty() && std::wcsstr(prompt, text.c_str())) return true;
    }
    return false;
}

} // namespace

Acad::ErrorStatus KMDInputPointFilter::processInputPoint(const AcEdInputPoint& input,
                                                         AcEdInputPointFilterResult& output) {
    if (!input.pointComputed()) return Acad::eOk;
    const AcGePoint3d& last = input.lastPoint();
    const AcGePoint3d& at = input.computedPoint();
    output.setNewPoint(AcGePoint3d(last.x + (at.x - last.x) * m_scale, last.y + (at.y - last.y) * m_scale,
                                   last.z + (at.z - last.z) * m_scale));
    output.setDisplayOsnapGlyph(true);
    return Acad::eOk;
}

KMDInputContextReactor::KMDInputContextReactor() : m_document(acDocManager->curDocument()) {
    if (m_document) m_document->inputPointManager()->addInputContextReactor(this);
}

KMDInputContextReactor::~KMDInputContextReactor() {
    if (!m_document) return;
    // The manager must not keep the filter that goes with this object.
    if (m_filterRegistered) m_document->inputPointManager()->revertPointFilter();
    m_document->inputPointManager()->removeInputContextReactor(this);
}

void KMDInputContextReactor::beginGetPoint(const AcGePoint3d*, const ACHAR* promptString, int, const ACHAR*) {
    // A request that never ended leaves no filter behind.
    if (m_filterRegistered && m_document) m_document->inputPointManager()->revertPointFilter();
    m_filterRegistered = false;
    if (!m_document) return;
    const double scale = TheCorvaneVars(AcDb::kForRead, m_document)->GetScale(true);
    if (scale == 1.0 || !promptString) return;
    if (!IsPartPrompt(promptString)) return;
    m_filter.SetScale(scale);
    if (m_document->inputPointManager()->registerPointFilter(&m_filter) == Acad::eOk)
        m_filterRegistered = true;
}

void KMDInputContextReactor::endGetPoint(int, const AcGePoint3d&, const ACHAR*) {
    if (!m_filterRegistered || !m_document) return;
    m_document->inputPointManager()->revertPointFilter();
    m_filterRegistered = false;
}
