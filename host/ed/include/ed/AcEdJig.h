// Jigs: a command drags an entity with the cursor. Here a drag is a run of
// sampled cursor positions from the input source followed by a pick (or
// Enter, Esc, a keyword).
#pragma once

#include <string>

#include "db/AcDbObjectId.h"
#include "db/Adesk.h"
#include "ge/AcGePoint3d.h"

class AcDbEntity;

class AcEdJig {
public:
    enum UserInputControls {
        kGovernedByOrthoMode = 0x000001,
        kNullResponseAccepted = 0x000002,
        kDontEchoCancelForCtrlC = 0x000004,
        kDontUpdateLastPoint = 0x000008,
        kNoDwgLimitsChecking = 0x000010,
        kNoZeroResponseAccepted = 0x000020,
        kNoNegativeResponseAccepted = 0x000040,
        kAccept3dCoordinates = 0x000080,
        kAcceptMouseUpAsPoint = 0x000100,
        kAnyBlankTerminatesInput = 0x000200,
        kInitialBlankTerminatesInput = 0x000400,
        kAcceptOtherInputString = 0x000800,
        kGovernedByUCSDetect = 0x001000,
        kNoZDirectionOrtho = 0x002000,
        kImpliedFaceForUCSChange = 0x004000,
        kUseBasePointElevation = 0x008000,
        kDisableDirectDistanceInput = 0x010000,
    };
    enum DragStatus {
        kModeless = -17,
        kNoChange = -6,
        kCancel = -4,
        kOther = -3,
        kNull = -1,
        kNormal = 0,
        kKW1 = 1,
        kKW2,
        kKW3,
        kKW4,
        kKW5,
        kKW6,
        kKW7,
        kKW8,
        kKW9,
    };
    enum CursorType {
        kNoSpecialCursor = -1,
        kCrosshair = 0,
        kRectCursor,
        kRubberBand,
        kNotRotated,
        kTargetBox,
        kRotatedCrosshair,
        kCrosshairNoRotate,
        kInvisible,
        kEntitySelect,
        kParallelogram,
        kEntitySelectNoPersp,
        kPkfirstOrGrips,
        kCrosshairDashed
    };

    AcEdJig() = default;
    virtual ~AcEdJig() = default;

    // Runs the drag: sampler / update / entity until a pick, Enter, Esc or a
    // keyword. kNormal after a pick.
    DragStatus drag();
    virtual DragStatus sampler();
    virtual Adesk::Boolean update();
    virtual AcDbEntity* entity() const;
    // Appends entity() to the current space (the jig no longer owns it).
    AcDbObjectId append();

    // Input inside sampler(): points are WCS.
    DragStatus acquirePoint(AcGePoint3d& point);
    DragStatus acquirePoint(AcGePoint3d& point, const AcGePoint3d& basePoint);
    DragStatus acquireDist(double& dist);
    DragStatus acquireDist(double& dist, const AcGePoint3d& basePoint);
    DragStatus acquireAngle(double& angle);
    DragStatus acquireAngle(double& angle, const AcGePoint3d& basePoint);

    // printf-style prompt.
    void setDispPrompt(const ACHAR* fmt, ...);
    const ACHAR* dispPrompt() const { return m_prompt.c_str(); }
    void setKeywordList(const ACHAR* keywords) { m_keywords = keywords ? keywords : L""; }
    const ACHAR* keywordList() const { return m_keywords.c_str(); }
    void setUserInputControls(UserInputControls c) { m_controls = c; }
    UserInputControls userInputControls() const { return m_controls; }
    void setSpecialCursorType(CursorType t) { m_cursor = t; }
    CursorType specialCursorType() const { return m_cursor; }

    // How many samples the drag drew (tests look at it).
    int sampleCount() const { return m_samples; }

private:
    // Reads one answer; `sample` tells a cursor sample from a final answer.
    DragStatus acquire(std::wstring& text, bool& sample);
    // Reads a point; with `ortho` a jig governed by ORTHOMODE holds it to
    // the UCS axes through `base` (WCS) before it is compared and kept.
    DragStatus acquirePointFrom(AcGePoint3d& point, const AcGePoint3d& base, bool ortho);
    void applyOrtho(AcGePoint3d& point, const AcGePoint3d& basePoint) const;
    std::wstring m_prompt;
    std::wstring m_keywords;
    UserInputControls m_controls = UserInputControls(0);
    CursorType m_cursor = kNoSpecialCursor;
    bool m_final = false;
    bool m_acquired = false;
    // Whether a cursor position came at this drag's prompt; a point typed
    // without one is first reported as the cursor there, then as the pick.
    bool m_cursorGiven = false;
    bool m_pickPending = false;
    bool m_pickMovedCursor = false;
    std::wstring m_pendingPick;
    bool m_haveLast = false;
    AcGePoint3d m_last;
    int m_samples = 0;
};
