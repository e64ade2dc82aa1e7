#include "app/base/views/message_bar_host.h"
#include "app/base/views/message_bar_queue.h"
#include "app/base/views/widget_notifier.h"

#include "tests/support/test_wait.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kaliro {
namespace {

using namespace std::chrono_literals;

// A timer the test runs by hand.
struct ManualSchedule {
    struct Pending {
        std::chrono::milliseconds duration;
        std::function<void()> expire;
    };
    MessageBarQueue::Schedule schedule()
    {
        return [this](std::chrono::milliseconds duration, std::function<void()> expire) {
            pending.push_back({duration, std::move(expire)});
        };
    }
    void fire(std::size_t index) { pending.at(index).expire(); }
    std::vector<Pending> pending;
};

TEST(MessageBarQueue, OneBarAtATimeEachForItsDuration)
{
    ManualSchedule timer;
    std::vector<std::optional<QString>> shown;
    MessageBarQueue queue(timer.schedule(), [&](const std::optional<MessageBarQueue::Bar>& bar) {
        shown.push_back(bar ? std::optional(bar->text) : std::nullopt);
    });
    const auto first = queue.show(QStringLiteral("first"), 4s);
    const auto second = queue.show(QStringLiteral("second"), 2s);
    const auto third = queue.show(QStringLiteral("third"), 4s);
    EXPECT_EQ(queue.current()->text, QStringLiteral("first"));
    ASSERT_EQ(timer.pending.size(), 1u);
    EXPECT_EQ(timer.pending[0].duration, 4s);

    // A waiting bar hidden never shows.
    queue.hide(third);
    timer.fire(0);
    EXPECT_EQ(queue.current()->text, QStringLiteral("second"));
    EXPECT_EQ(timer.pending.at(1).duration, 2s);

    // Taken down early: its own timer must not take down the next one later.
    queue.hide(second);
    const auto fourth = queue.show(QStringLiteral("fourth"), 4s);
    EXPECT_EQ(queue.current()->id, fourth);
    timer.fire(1);
    EXPECT_EQ(queue.current()->id, fourth);
    timer.fire(2);
    EXPECT_FALSE(queue.current());
    EXPECT_EQ(queue.waiting(), 0u);
    queue.hide(first);  // finished: ignored

    const std::vector<std::optional<QString>> expected{QStringLiteral("first"), QStringLiteral("second"), std::nullopt,
                                                       QStringLiteral("fourth"), std::nullopt};
    EXPECT_EQ(shown, expected);
}

// An 800×600 root with its message bar and the notifier over it, on a manual timer.
class WidgetNotifierTest : public ::testing::Test {
protected:
    WidgetNotifierTest()
    {
        root.resize(800, 600);
        root.show();
    }

    QWidget root;
    MessageBarHost* host = new MessageBarHost(&root);
    ManualSchedule timer;
    WidgetNotifier widgetNotifier{host, timer.schedule()};
};

TEST_F(WidgetNotifierTest, ShowsBarsAsPlainTextOverTheRoot)
{
    EXPECT_EQ(notifier(), &widgetNotifier);

    EXPECT_FALSE(showSnackbar(std::nullopt));
    EXPECT_FALSE(showSnackbar(QString()));
    showSnackbar(QStringLiteral("<b>node</b> removed"));
    const auto queued = showSnackbar(QStringLiteral("next"), 2s);
    EXPECT_EQ(host->text(), QStringLiteral("<b>node</b> removed"));
    EXPECT_EQ(host->findChild<QLabel*>()->textFormat(), Qt::PlainText);
    EXPECT_EQ(timer.pending.at(0).duration, 4s);
    EXPECT_EQ(host->geometry().bottom(), 600 - 16 - 1);

    hideSnackbar(*queued);
    timer.fire(0);
    EXPECT_TRUE(host->text().isEmpty());
    EXPECT_EQ(widgetNotifier.queue().waiting(), 0u);
}

TEST_F(WidgetNotifierTest, ActionRunsOnceAndTakesItsBarDown)
{
    int pressed = 0;
    showSnackbar(QStringLiteral("Getting"), 10s, {.width = 300});
    EXPECT_EQ(host->width(), 300);
    EXPECT_TRUE(host->actionLabel().isEmpty());
    EXPECT_FALSE(host->findChild<QPushButton*>()->isVisibleTo(host));

    // Waits behind the floating bar, then shows at the full width with its action.
    showSnackbar(QStringLiteral("Got 3 nodes"), 4s, {.action = BarAction{QStringLiteral("Failed nodes"), [&] { ++pressed; }}});
    timer.fire(0);
    EXPECT_EQ(host->text(), QStringLiteral("Got 3 nodes"));
    EXPECT_EQ(host->actionLabel(), QStringLiteral("Failed nodes"));
    EXPECT_EQ(host->width(), 560);

    host->findChild<QPushButton*>()->click();
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(host->text().isEmpty());
    // The bar's own time-out later finds nothing to take down and runs nothing.
    timer.fire(1);
    EXPECT_EQ(pressed, 1);

    // A narrow window keeps its margins whatever width the bar asks for.
    root.resize(280, 600);
    showSnackbar(QStringLiteral("Getting"), 10s, {.width = 300});
    EXPECT_EQ(host->width(), 280 - 2 * 16);
}

}  // namespace
}  // namespace kaliro
