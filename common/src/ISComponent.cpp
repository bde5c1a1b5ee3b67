#include "common/ISComponent.h"

void ISComponent::NotifyViews() {
    // A view may detach itself or others while updating: walk a copy and
    // skip the views that are no longer attached when their turn comes.
    ISList views(m_views);
    ISListIter it(views);
    while (void* view = it.Next()) {
        bool attached = false;
        ISListIter live(m_views);
        while (void* other = live.Next()) {
            if (other == view) {
                attached = true;
                break;
            }
        }
        if (attached) static_cast<ISComponentView*>(view)->Update();
    }
}

void ISComponent::AttachView(ISComponentView* view) {
    if (view == nullptr) return;
    m_views.Prepend(view);
    view->SetComponent(this);
}

void ISComponent::DetachView(ISComponentView* view) {
    if (view == nullptr) return;
    m_views.Remove(view);
    view->SetComponent(nullptr);
}

ISComponent::~ISComponent() {
    while (void* view = m_views.PopFront())
        static_cast<ISComponentView*>(view)->SetComponent(nullptr);
}

ISComponentView::ISComponentView(ISComponent* component) {
    if (component != nullptr) component->AttachView(this);
}

ISComponentView::~ISComponentView() {
    if (m_component != nullptr) m_component->DetachView(this);
}
