// The variant-parts point filter: while a variant-parts command asks for its
// insertion point (or a bolted joint's points) in a drawing whose scale is
// not 1, the rubber band follows the cursor in drawing units, since the part
// is drawn at scale 1. KMDInputContextReactor watches the document's point
// requests and registers KMDInputPointFilter for the prompts of those points.
//
// The editor reactor makes one when the host starts the LISP expression
// "(C:FKELMONDA)" or "(C:FKELMONDAEDIT)" and deletes it when that evaluation
// ends or is cancelled; that editor reactor joins here when it is in the
// library.
#pragma once

#include "ed/AcEdInputPointManager.h"

class AcApDocument;

class KMDInputPointFilter : public AcEdInputPointFilter {
public:
    // Always eOk: the new point is the last point plus the cursor's distance
    // from it times the scale.
    Acad::ErrorStatus processInputPoint(const AcEdInputPoint& input,
                                        AcEdInputPointFilterResult& output) override;

    double GetScale() const { return m_scale; }
    void SetScale(double scale) { m_scale = scale; }

private:
    double m_scale = 1.0;
};

class KMDInputContextReactor : public AcEdInputContextReactor {
public:
    // Watches the current document's point requests (none without one).
    KMDInputContextReactor();
    ~KMDInputContextReactor() override;
    KMDInputContextReactor(const KMDInputContextReactor&) = delete;
    KMDInputContextReactor& operator=(const KMDInputContextReactor&) = delete;

    void beginGetPoint(const AcGePoint3d* pointIn, const ACHAR* promptString, int initGetFlags,
                       const ACHAR* keywords) override;
    void endGetPoint(int returnStatus, const AcGePoint3d& pointOut, const ACHAR* keyword) override;

    bool IsFilterRegistered() const { return m_filterRegistered; }
    const KMDInputPointFilter& GetFilter() const { return m_filter; }
    AcApDocument* GetDocument() const { return m_document; }

private:
    KMDInputPointFilter m_filter;
    bool m_filterRegistered = false;
    AcApDocument* m_document = nullptr;
};
