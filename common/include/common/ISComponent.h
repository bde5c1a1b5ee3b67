// ISComponent / ISComponentView: the base library's observer pair.
//
// A component keeps the views attached to it (not owned) and tells them to
// update; a view observes at most one component. Whichever of the two is
// destroyed first cuts the link, so neither side ever touches a dead object.
#pragma once

#include "common/ISList.h"

class ISComponentView;

class ISComponent {
public:
    ISComponent() = default;
    ISComponent(const ISComponent&) = delete;
    ISComponent& operator=(const ISComponent&) = delete;

    virtual int TypeCode() const = 0;
    // Hook for derived models; the base does nothing.
    virtual void Hook() {}
    // Calls Update of every attached view, the last attached first.
    virtual void NotifyViews();
    virtual void AttachView(ISComponentView* view);
    virtual void DetachView(ISComponentView* view);
    virtual ~ISComponent();

    int ViewCount() const { return m_views.Count(); }

private:
    ISList m_views;
};

class ISComponentView {
public:
    explicit ISComponentView(ISComponent* component = nullptr);
    ISComponentView(const ISComponentView&) = delete;
    ISComponentView& operator=(const ISComponentView&) = delete;

    virtual void Update() {}
    virtual void SetComponent(ISComponent* component) { m_component = component; }
    virtual ~ISComponentView();

    ISComponent* GetComponent() const { return m_component; }

private:
    ISComponent* m_component = nullptr;
};
