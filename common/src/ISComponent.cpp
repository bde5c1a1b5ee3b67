#include "ISComponent.h"

void ISComponent::NotifyViews()
{
    // A view may detach itself or others while updating: walk a copy and
    // skip the views that are no longer attached when their turn comes.
    ISList views(views_);
    ISListIter it(views);
    while (void* view = it.Next()) {
        bool attached = false;
        ISListIter live(views_);
        while (void* other = live.Next()) {
            if (other == view) {
                attached = true;
                break;
            }
        }
        if (attached)
            static_cast<ISComponentView*>(view)->Update();
    }
}

void ISComponent::AttachView(ISComponentView* view)
{
    if (view == nullptr)
        return;
    views_.Prepend(view);
    view->SetComponent(this);
}

void ISComponent::DetachView(ISComponentView* view)
{
    if (view == nullptr)
        return;
    views_.Remove(view);
    view->SetComponent(nullptr);
}

ISComponent::~ISComponent()
{
    while (void* view = views_.PopFront())
        static_cast<ISComponentView*>(view)->SetComponent(nullptr);
}

ISComponentView::ISComponentView(ISComponent* component)
{
    if (component != nullptr)
        component->AttachView(this);
}

ISComponentView::~ISComponentView()
{
    if (component_ != nullptr)
        component_->DetachView(this);
}
