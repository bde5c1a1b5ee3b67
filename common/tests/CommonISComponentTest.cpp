/*
 * Tests how an ISComponent and its views keep track of each other. A view attaches itself when it
 * is built and detaches when it is destroyed, whichever of the two goes first. Each View appends
 * its name to a shared log, so the log shows which views were notified and in what order.
 */
#include "common/ISComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

class Model : public ISComponent {
public:
    int TypeCode() const override { return 1; }
};

class View : public ISComponentView {
public:
    View(ISComponent* c, std::string name, std::string* log)
        : ISComponentView(c), m_name(std::move(name)), m_log(log) {}
    void Update() override {
        *m_log += m_name;
        // Runs after the name is logged, so the entry is there whatever the callback does.
        if (onUpdate) onUpdate();
    }
    std::function<void()> onUpdate;

private:
    std::string m_name;
    std::string* m_log;
};

} // namespace

TEST(CommonISComponent, LastAttachedIsNotifiedFirst) {
    std::string log;
    Model model;
    View a(&model, "a", &log);
    View b(&model, "b", &log);
    EXPECT_EQ(a.GetComponent(), &model);
    model.NotifyViews();
    EXPECT_EQ(log, "ba");
}

TEST(CommonISComponent, DestroyingComponentFirstClearsViews) {
    std::string log;
    // Held by pointer so that the model can go before the views, against the order of declaration.
    auto model = std::make_unique<Model>();
    View a(model.get(), "a", &log);
    View b(model.get(), "b", &log);
    model.reset();
    EXPECT_EQ(a.GetComponent(), nullptr);
    EXPECT_EQ(b.GetComponent(), nullptr);
    // The views' destructors run after this and must not touch the model.
}

TEST(CommonISComponent, DestroyedViewIsDetached) {
    std::string log;
    Model model;
    View a(&model, "a", &log);
    {
        View b(&model, "b", &log);
        EXPECT_EQ(model.ViewCount(), 2);
    }
    EXPECT_EQ(model.ViewCount(), 1);
    model.NotifyViews();
    EXPECT_EQ(log, "a");

    model.DetachView(&a);
    EXPECT_EQ(a.GetComponent(), nullptr);
    model.NotifyViews();
    // Still a single a: the detached view gets no second notification.
    EXPECT_EQ(log, "a");
}

TEST(CommonISComponent, NullComponentAttachesNothing) {
    std::string log;
    View v(nullptr, "v", &log);
    EXPECT_EQ(v.GetComponent(), nullptr);
}

TEST(CommonISComponent, ViewDestroyedDuringNotificationIsSkipped) {
    std::string log;
    Model model;
    auto a = std::make_unique<View>(&model, "a", &log);
    View b(&model, "b", &log);
    b.onUpdate = [&] { a.reset(); }; // b is notified first and destroys a
    // The model must not go on to a view that was destroyed while it is notifying.
    model.NotifyViews();
    EXPECT_EQ(log, "b");
    EXPECT_EQ(model.ViewCount(), 1);
}
