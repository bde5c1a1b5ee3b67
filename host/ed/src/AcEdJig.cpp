#include "ed/AcEdJig.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cwchar>
#include <vector>

#include "db/AcDbEntity.h"
#include "ed/CoordInput.h"
#include "ed/Display.h"
#include "ed/EdInput.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/HostCommandKit.h"
#include "ed/Keywords.h"
#include "ed/SysVars.h"
#include "ed/Ucs.h"

namespace {
// A sampler that never asks for input would spin forever: the drag gives
// up after this many rounds without input.
constexpr int kMaxIdleSamples = 1000;
} // namespace

AcEdJig::DragStatus AcEdJig::sampler() {
    return kCancel;
}
Adesk::Boolean AcEdJig::update() {
    return true;
}
AcDbEntity* AcEdJig::entity() const {
    return nullptr;
}

AcDbObjectId AcEdJig::append() {
    AcDbEntity* ent = entity();
    if (!ent) return {};
    return ed::appendEntity(ent);
}

void AcEdJig::setDispPrompt(const ACHAR* fmt, ...) {
    if (!fmt) {
        m_prompt.clear();
        return;
    }
    // The buffer grows until the text fits: prompts may be of any length.
    std::vector<wchar_t> buf(512);
    while (true) {
        va_list ap;
        va_start(ap, fmt);
        int n = std::vswprintf(buf.data(), buf.size(), fmt, ap);
        va_end(ap);
        if (n >= 0) {
            m_prompt.assign(buf.data(), static_cast<size_t>(n));
            return;
        }
        if (buf.size() >= (1u << 20)) break;
        buf.resize(buf.size() * 2);
    }
    m_prompt = fmt;
}

AcEdJig::DragStatus AcEdJig::drag() {
    // The dragged entity is shown while the drag runs, and gone after it.
    struct Running {
        AcDbEntity* was = ed::dragEntity();
        explicit Running(AcDbEntity* e) {
            ed::dragDrawing().clear();
            ed::dragEntity() = e;
        }
        ~Running() { ed::dragEntity() = was; }
    } running(entity());
    m_final = false;
    m_haveLast = false;
    m_samples = 0;
    m_cursorGiven = false;
    m_pickPending = false;
    m_pickMovedCursor = false;
    m_pendingPick.clear();
    int idle = 0;
    while (true) {
        m_acquired = false;
        DragStatus s = sampler();
        if (!m_acquired && ++idle > kMaxIdleSamples) return kCancel;
        if (m_acquired) idle = 0;
        if (s == kNormal) {
            update();
            // The host draws the dragged entity at this sample.
            if (AcDbEntity* e = entity()) {
                ed::dragEntity() = e;
                AcGePoint2d ll, ur;
                ed::viewCorners(ll, ur);
                cvgi::WorldDraw world(true);
                cvgi::ViewportDraw viewport(ll, ur, true);
                cvgi::drawEntity(e, world, viewport);
                std::vector<cvgi::Primitive>& drawn = ed::dragDrawing();
                drawn = world.primitives();
                drawn.insert(drawn.end(), viewport.primitives().begin(), viewport.primitives().end());
            }
            ++m_samples;
        } else if (s != kNoChange) {
            return s;
        }
        // A final pick that the sampler answers with no change (the cursor
        // did not move since the last sample) is reported as such; a typed
        // point moved the cursor with the pick.
        if (m_final) return s == kNoChange && !m_pickMovedCursor ? kNoChange : kNormal;
    }
}

AcEdJig::DragStatus AcEdJig::acquire(std::wstring& text, bool& sample) {
    ed::Session& ses = ed::session();
    m_acquired = true;
    while (true) {
        ed::Token t = ses.readToken(m_prompt, false);
        sample = false;
        switch (t.kind) {
        case ed::Token::Kind::Cancel:
            ses.output(L"*Cancel*\n");
            return kCancel;
        case ed::Token::Kind::End:
            return kCancel;
        case ed::Token::Kind::Sample:
            sample = true;
            text = t.text;
            return kNormal;
        case ed::Token::Kind::Enter:
            if (m_controls & kNullResponseAccepted) return kNull;
            ses.noteError(L"Invalid input.\n");
            continue;
        default:
            break;
        }
        // "'name" runs a transparent command during the drag (a picture of the screen, a zoom).
        if (ses.runTransparent(t)) continue;
        text = ed::tokenText(t);
        return kNormal;
    }
}

namespace {

// Keyword number (1-based) of a typed text, 0 when none.
int keywordIndex(const std::wstring& list, const std::wstring& text) {
    return ed::Keywords(list).index(text);
}

} // namespace

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point) {
    // A jig governed by ORTHOMODE holds the point to the UCS axes through
    // the last point as it was before this input.
    const AcGePoint3d base = ed::currentUcs().toWcs(ed::lastPointUcs());
    return acquirePointFrom(point, base, true);
}

void AcEdJig::applyOrtho(AcGePoint3d& point, const AcGePoint3d& basePoint) const {
    if (!(m_controls & kGovernedByOrthoMode) || ed::SysVars::instance().integer(L"ORTHOMODE") == 0) return;
    ed::Ucs u = ed::currentUcs();
    AcGePoint3d b = u.toUcs(basePoint), p = u.toUcs(point);
    // On the diagonal X wins; in a turned UCS the two differ by rounding only.
    const double hair = 1e-9 * std::max(1.0, std::hypot(p.x - b.x, p.y - b.y));
    if (std::fabs(p.x - b.x) + hair >= std::fabs(p.y - b.y))
        p.y = b.y;
    else
        p.x = b.x;
    point = u.toWcs(p);
}

AcEdJig::DragStatus AcEdJig::acquirePointFrom(AcGePoint3d& point, const AcGePoint3d& base, bool ortho) {
    while (true) {
        std::wstring text;
        bool sample = false;
        DragStatus s = kNormal;
        if (m_pickPending) {
            // The typed point, now as the pick.
            m_pickPending = false;
            m_pickMovedCursor = true;
            m_acquired = true;
            text = std::move(m_pendingPick);
        } else {
            s = acquire(text, sample);
        }
        if (s != kNormal) return s;
        AcGePoint3d ucsPt;
        const ed::PointText read = ed::readPoint(text, ed::lastPointUcs(), ucsPt);
        if (read == ed::PointText::OutOfRange) {
            if (!sample) ed::session().noteError(L"Value out of range.\n");
            continue;
        }
        if (read == ed::PointText::Point) {
            if (!sample && !m_cursorGiven) {
                // A point typed where no cursor position was given at this
                // prompt: as a user who clicks there, the cursor is there
                // first (never where an earlier prompt or the origin left it).
                m_pendingPick = text;
                m_pickPending = true;
                sample = true;
            }
            m_cursorGiven = true;
            // The cursor's point filter sees every sample and the pick.
            ucsPt = ed::filterPoint(ucsPt);
            AcGePoint3d w = ed::currentUcs().toWcs(ucsPt);
            if (ortho) {
                applyOrtho(w, base);
                ucsPt = ed::currentUcs().toUcs(w);
            }
            if (!sample) {
                m_final = true;
                if (!(m_controls & kDontUpdateLastPoint)) ed::setLastPointUcs(ucsPt);
            }
            bool same = m_haveLast && w.isEqualTo(m_last);
            m_last = w;
            m_haveLast = true;
            point = w;
            return same ? kNoChange : kNormal;
        }
        if (sample) continue; // a sample that is no point is ignored
        if (int k = keywordIndex(m_keywords, text)) {
            ed::session().setLastInput(ed::Keywords(m_keywords).match(text));
            return static_cast<DragStatus>(k);
        }
        if (m_controls & kAcceptOtherInputString) {
            ed::session().setLastInput(text);
            return kOther;
        }
        ed::session().noteError(L"Invalid point.\n");
    }
}

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point, const AcGePoint3d& basePoint) {
    DragStatus s = acquirePointFrom(point, basePoint, false);
    // With ORTHOMODE on, a jig governed by it moves only along the UCS axes
    // through the base point.
    if (s == kNormal || s == kNoChange) applyOrtho(point, basePoint);
    return s;
}

AcEdJig::DragStatus AcEdJig::acquireDist(double& dist, const AcGePoint3d& base) {
    while (true) {
        std::wstring text;
        bool sample = false;
        DragStatus s = acquire(text, sample);
        if (s != kNormal) return s;
        double d;
        AcGePoint3d ucsPt;
        ed::PointText read = ed::PointText::NotAPoint;
        if (ed::parseReal(text, d)) {
        } else if ((read = ed::readPoint(text, ed::lastPointUcs(), ucsPt)) == ed::PointText::Point) {
            d = ed::currentUcs().toWcs(ucsPt).distanceTo(base);
        } else if (read == ed::PointText::OutOfRange) {
            d = HUGE_VAL;
        } else {
            if (sample) continue;
            if (int k = keywordIndex(m_keywords, text)) return static_cast<DragStatus>(k);
            if (m_controls & kAcceptOtherInputString) {
                ed::session().setLastInput(text);
                return kOther;
            }
            ed::session().noteError(L"Requires numeric distance or second point.\n");
            continue;
        }
        if (!ed::valueInRange(d)) {
            if (!sample) ed::session().noteError(L"Value out of range.\n");
            continue;
        }
        if (!sample) m_final = true;
        if ((m_controls & kNoZeroResponseAccepted) && d == 0) continue;
        if ((m_controls & kNoNegativeResponseAccepted) && d < 0) continue;
        dist = d;
        return kNormal;
    }
}

AcEdJig::DragStatus AcEdJig::acquireDist(double& dist) {
    return acquireDist(dist, ed::currentUcs().toWcs(ed::lastPointUcs()));
}

AcEdJig::DragStatus AcEdJig::acquireAngle(double& angle, const AcGePoint3d& base) {
    while (true) {
        std::wstring text;
        bool sample = false;
        DragStatus s = acquire(text, sample);
        if (s != kNormal) return s;
        double a;
        AcGePoint3d ucsPt;
        if (double typed = 0; (ed::parseReal(text, typed) && !ed::valueInRange(typed)) ||
                              ed::readPoint(text, ed::lastPointUcs(), ucsPt) == ed::PointText::OutOfRange) {
            if (!sample) ed::session().noteError(L"Value out of range.\n");
            continue;
        }
        if (ed::parseAngleDegrees(text, a)) {
        } else if (ed::parsePoint(text, ed::lastPointUcs(), ucsPt)) {
            AcGePoint3d w = ed::currentUcs().toWcs(ucsPt);
            a = std::atan2(w.y - base.y, w.x - base.x);
        } else {
            if (sample) continue;
            if (int k = keywordIndex(m_keywords, text)) return static_cast<DragStatus>(k);
            ed::session().noteError(L"Requires valid numeric angle or second point.\n");
            continue;
        }
        if (!sample) m_final = true;
        angle = a;
        return kNormal;
    }
}

AcEdJig::DragStatus AcEdJig::acquireAngle(double& angle) {
    return acquireAngle(angle, ed::currentUcs().toWcs(ed::lastPointUcs()));
}
