// The two simplest input getters: GetPoint asks for one point (or one
// corner or vertex dragged with its sampler's rubber band), GetEntities for
// the point at which an entity is picked.
#pragma once

#include "engine/core/GetPointBase.h"
#include "ge/AcGePoint3d.h"

class Sampler;

class GetPoint : public GetPointBase {
public:
    // Takes the sampler (never null); the prompt is a catalogue text, not owned.
    GetPoint(Sampler* sampler, const wchar_t* prompt);
    ~GetPoint() override;
    GetPoint(const GetPoint&) = delete;
    GetPoint& operator=(const GetPoint&) = delete;

    // The document's coordinate-display input point filter on.
    void Begin() override;
    int Acquire(InputData* input) override;
    // The filter off again.
    void End() override;

    Sampler* GetSampler() const { return m_sampler; }
    const wchar_t* GetPrompt() const { return m_prompt; }
    // The last point acquired, world coordinates.
    const AcGePoint3d& GetAcquiredPoint() const { return m_point; }

protected:
    // Asks for the point with the keyword list (plain prompt or the
    // sampler's drag) between the OSMODE suspension and its restoration;
    // the host status, the point in m_point (world).
    int AskPoint(InputData* input, const wchar_t* keywords);
    // RTCAN, RTERROR and the rest as the getters' result codes; Enter
    // appends the point twice, anything else once.
    int MapStatus(int status, InputData* input);

    Sampler* m_sampler = nullptr;
    const wchar_t* m_prompt = nullptr;
    AcGePoint3d m_point;
};

class GetEntities : public GetPoint {
public:
    GetEntities(Sampler* sampler, const wchar_t* prompt);
    // Registers the sampler and the select-at-point flag; with select mode 0
    // accepted at once without a point.
    int Acquire(InputData* input) override;
};
