#include "engine/input/GetPoint.h"

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/InputData.h"
#include "engine/input/Sampler.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEdInputPointManager.h"
#include "ed/aced.h"

namespace {

// The keyword every point prompt of the engine offers: accept the cursor.
constexpr const wchar_t* kMb2 = L"mb2";

AcGePoint3d UcsToWcs(const ads_point p) {
    ads_point q = {p[0], p[1], p[2]};
    acdbUcs2Wcs(p, q, false);
    return AcGePoint3d(q[0], q[1], q[2]);
}

// Listens to the cursor while one prompt of the current document runs: the
// last position the user moved to, if any.
class CursorMonitor : public AcEdInputPointMonitor {
public:
    CursorMonitor() : m_document(acDocManager->curDocument()) {
        if (m_document && m_document->inputPointManager()->addPointMonitor(this) != Acad::eOk)
            m_document = nullptr;
    }
    ~CursorMonitor() override {
        if (m_document) m_document->inputPointManager()->removePointMonitor(this);
    }
    CursorMonitor(const CursorMonitor&) = delete;
    CursorMonitor& operator=(const CursorMonitor&) = delete;

    Acad::ErrorStatus monitorInputPoint(const AcEdInputPoint& input, AcEdInputPointMonitorResult&) override {
        if (input.pointComputed()) {
            m_point = input.rawPoint();
            m_seen = true;
        }
        return Acad::eOk;
    }
    bool Seen() const { return m_seen; }
    const AcGePoint3d& Point() const { return m_point; }

private:
    AcApDocument* m_document = nullptr;
    AcGePoint3d m_point;
    bool m_seen = false;
};

} // namespace

GetPoint::GetPoint(Sampler* sampler, const wchar_t* prompt) : m_sampler(sampler), m_prompt(prompt) {}

GetPoint::~GetPoint() {
    delete m_sampler;
}

void GetPoint::Begin() {
    if (AcadDb* db = TheAcadDb()) db->InstallInputPointFilter(true);
}

void GetPoint::End() {
    if (AcadDb* db = TheAcadDb()) db->InstallInputPointFilter(false);
}

int GetPoint::AskPoint(InputData* input, const wchar_t* keywords) {
    // Running object snaps suspended, so that the pick stays at the cursor.
    resbuf osmode{};
    const bool haveOsmode = acedGetVar(L"OSMODE", &osmode) == RTNORM && osmode.restype == RTSHORT;
    if (haveOsmode) {
        osmode.resval.rint = static_cast<short>(osmode.resval.rint | 0x4000);
        acedSetVar(L"OSMODE", &osmode);
    }

    int status = RTERROR;
    if (!m_sampler) {
        status = RTERROR;
    } else if (m_sampler->UsesPlainPoint()) {
        acutPrintf(L"\n");
        acedInitGet(0, keywords);
        ads_point picked = {0, 0, 0};
        status = acedGetPoint(nullptr, m_prompt, picked);
        if (status == RTNORM) {
            m_point = UcsToWcs(picked);
        } else if (status == RTNONE || status == RTKWORD) {
            // The host gives no point for Enter or "mb2": the last point stands.
            resbuf last{};
            if (acedGetVar(L"LASTPOINT", &last) == RTNORM && last.restype == RT3DPOINT)
                m_point = UcsToWcs(last.resval.rpoint);
        }
    } else {
        m_sampler->SetInput(input, keywords, m_prompt);
        status = m_sampler->Drag();
        m_point = m_sampler->m_cursorPoint;
    }

    // Written back with running snaps on, whatever the user had before.
    if (haveOsmode) {
        osmode.resval.rint = static_cast<short>(osmode.resval.rint & 0x3FFF);
        acedSetVar(L"OSMODE", &osmode);
    }
    return status;
}

int GetPoint::MapStatus(int status, InputData* input) {
    if (status == RTCAN) return kCancelled;
    if (status == RTERROR) return kInputError;
    if (!input || !input->m_points) return kInputError;
    input->m_points->append(m_point);
    // Enter: the point twice tells the command that a sequence is complete.
    if (status == RTNONE) input->m_points->append(m_point);
    return kAccepted;
}

int GetPoint::Acquire(InputData* input) {
    const int status = AskPoint(input, kMb2);
    // "mb2" during a drag takes the cursor of this prompt, and so does Enter
    // at a window's second corner (elsewhere Enter ends a sequence): without
    // a cursor there is no point to take.
    if (m_sampler && !m_sampler->UsesPlainPoint() && !m_sampler->CursorGiven()) {
        if (status == RTKWORD) return kAskAgain;
        if (status == RTNONE && dynamic_cast<SamplerSelectRect*>(m_sampler)) return kAskAgain;
    }
    return MapStatus(status, input);
}

GetEntities::GetEntities(Sampler* sampler, const wchar_t* prompt) : GetPoint(sampler, prompt) {}

int GetEntities::Acquire(InputData* input) {
    if (m_sampler) {
        // The picking action takes its prompt from the active sampler.
        m_sampler->SetInput(input, L"", m_prompt);
        m_sampler->MakeActive();
    }
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead, nullptr, true);
    const int selectMode = vars ? vars->GetSelectMode(true) : 1;
    if (input) input->m_selectAtPoint = selectMode;
    // Select mode 0: the action lets the user select; no point here.
    if (selectMode == 0) return kAccepted;
    if (!m_sampler || !m_sampler->UsesPlainPoint()) return GetPoint::Acquire(input);
    CursorMonitor cursor;
    const int status = AskPoint(input, kMb2);
    // "mb2" is the only keyword offered.
    if (status != RTNONE && status != RTKWORD) return MapStatus(status, input);
    // Enter and "mb2" pick where the cursor stands at this prompt; the last
    // point is no pick of the user's. Without a cursor there is nothing to
    // pick.
    if (!cursor.Seen()) return kAskAgain;
    m_point = cursor.Point();
    return MapStatus(RTNORM, input);
}
