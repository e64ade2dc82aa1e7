/*
 * Drives a chain list with simulated clicks, context menus and long presses, and checks the chips
 * shown, the ids held and the chain reported. The fixture collects every reported chain in
 * reported and every long-press timer in holdTimers. Chips appear only after the nodes are read,
 * so the tests wait for the chip count before they touch them. Long presses take no real time, as
 * the fake timer fires when a test calls pass().
 */
#include "app/nodes/selectors/tests/selector_views_fixture.h"
#include "app/nodes/selectors/views/node_chain_chip.h"
#include "app/nodes/selectors/views/node_chain_list.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QToolButton>

namespace kaliro::nodes::selectors {
namespace {

using namespace testing;
using testenv::waitUntil;

// A long-press timer the test lets pass.
class HoldTimer : public SingleShotTimer {
public:
    // Registers itself so that the test can reach a timer owned elsewhere. The pointer does not
    // own the timer and dangles once its owner is gone.
    explicit HoldTimer(std::vector<HoldTimer*>& made) { made.push_back(this); }
    void setOnTimeout(std::function<void()> onTimeout) override { m_onTimeout = std::move(onTimeout); }
    void start(std::chrono::milliseconds) override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void pass()
    {
        // Fails the test when the press did not start the timer, or when the timer was stopped
        // since.
        ASSERT_TRUE(m_active);
        // Inactive before the callback runs, as a single-shot timer that has fired would be.
        m_active = false;
        m_onTimeout();
    }

private:
    std::function<void()> m_onTimeout;
    bool m_active = false;
};

QStringList chipTexts(const NodeChainList& list)
{
    QStringList texts;
    for (const NodeChainChip* chip : list.chips())
        texts << chip->nodeText();
    return texts;
}

void send(QWidget* widget, QEvent::Type type)
{
    const QPointF at(5, 5);
    // The buttons argument is the state after the event: the left button is held after a press,
    // and nothing is held after a release.
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class NodeChainListTest : public SelectorViewsTest {
protected:
    std::unique_ptr<NodeChainList> makeList(const QList<qint64>& ids)
    {
        auto list = std::make_unique<NodeChainList>(
            context(), [this](const QList<qint64>& changed) { reported.push_back(changed); }, nullptr,
            [this] { return std::make_unique<HoldTimer>(holdTimers); });
        list->setIds(ids);
        list->resize(500, 200);
        list->show();
        // Ids without a node count as well, since they also get a chip.
        EXPECT_TRUE(waitUntil([&] { return list->chips().size() == ids.size(); }));
        return list;
    }
    // The last menu the list opened: the single item "Delete" is the delete menu.
    QAction* deleteItem(const NodeChainList& list)
    {
        QMenu* menu = list.openedMenu();
        // A node menu does not pass as the delete menu, so a null result also serves to show that
        // a click opened the other kind.
        if (!menu || menu->actions().size() != 1)
            return nullptr;
        return actionNamed(menu, QStringLiteral("Delete"));
    }

    std::vector<QList<qint64>> reported;
    std::vector<HoldTimer*> holdTimers;
};

// Each id stands for its node's chip, or "Deleted Node" for an id without a node; the
// same node may stand twice. (The blank boxes shown while the nodes are read may be
// gone before setIds returns: a small read can finish first.)
TEST_F(NodeChainListTest, ChipsNameTheirNodesAndTheDeletedOnes)
{
    const qint64 tokyo = storeNode("Tokyo", "jp");
    const qint64 paris = storeNode("Paris");
    NodeChainList list(context(), {});
    list.setIds({tokyo, 999, paris, tokyo});
    ASSERT_TRUE(waitUntil([&] { return list.chips().size() == 4; }));
    EXPECT_EQ(chipTexts(list), (QStringList{QStringLiteral("Tokyo"), QStringLiteral("Deleted Node"), QStringLiteral("Paris"),
                                            QStringLiteral("Tokyo")}));
    for (const NodeChainChip* chip : list.chips())
        EXPECT_EQ(chip->height(), 32);
}

// A chip's menus change the first entry with the chip's id, the add button appends;
// each change redraws and hands over the whole new chain.
TEST_F(NodeChainListTest, EditsTouchTheFirstEntryWithTheChipsId)
{
    const qint64 a = storeNode("a");
    const qint64 b = storeNode("b");
    const qint64 c = storeNode("c");
    const qint64 gone = 999;
    enum class Gesture { replaceWithC, rightClickDelete, longPressDelete, addA };
    struct Case {
        const char* edit;
        int chip;  // -1: the add button
        Gesture gesture;
        QList<qint64> expected;
    };
    // The node a stands at both ends, which tells an edit by id from an edit by position:
    // replacing chip 3 with c must change entry 0 and give {c, gone, b, a}, not {a, gone, b, c}.
    const QList<qint64> chain{a, gone, b, a};
    const Case cases[] = {
        {"replace the second a", 3, Gesture::replaceWithC, {c, gone, b, a}},
        {"delete the second a", 3, Gesture::rightClickDelete, {gone, b, a}},
        {"replace the deleted node", 1, Gesture::replaceWithC, {a, c, b, a}},
        {"delete the deleted node by a long press", 1, Gesture::longPressDelete, {a, b, a}},
        {"delete b by a long press", 2, Gesture::longPressDelete, {a, gone, a}},
        {"add a once more", -1, Gesture::addA, {a, gone, b, a, a}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.edit);
        reported.clear();
        // The timers of the previous case went away with its list, so their pointers must be
        // dropped. Clearing also makes the indexes start at 0 again for the new chips.
        holdTimers.clear();
        const auto list = makeList(chain);
        NodeChainChip* chip = k.chip >= 0 ? list->chips().at(k.chip) : nullptr;
        switch (k.gesture) {
        case Gesture::replaceWithC:
            chip->click();
            ASSERT_TRUE(list->openedMenu());
            EXPECT_FALSE(deleteItem(*list));
            choose(list->openedMenu(), QStringLiteral("Default"), QStringLiteral("c"));
            break;
        case Gesture::addA:
            list->addButton()->findChild<QToolButton*>()->click();
            ASSERT_TRUE(list->openedMenu());
            choose(list->openedMenu(), QStringLiteral("Default"), QStringLiteral("a"));
            break;
        case Gesture::rightClickDelete: {
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), chip->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(chip, &event);
            ASSERT_TRUE(deleteItem(*list));
            deleteItem(*list)->trigger();
            // Triggering an action from code does not close its menu, so the test closes it.
            list->openedMenu()->close();
            break;
        }
        case Gesture::longPressDelete: {
            send(chip, QEvent::MouseButtonPress);
            // Picking the timer by chip index counts on one timer per chip, made in chain order.
            holdTimers.at(static_cast<std::size_t>(k.chip))->pass();
            ASSERT_TRUE(deleteItem(*list));
            // Kept to compare after the release: a release taken for a click would open a node
            // menu in place of this one.
            QMenu* menu = list->openedMenu();
            send(chip, QEvent::MouseButtonRelease);
            EXPECT_EQ(list->openedMenu(), menu) << "the release of a long press is no tap";
            deleteItem(*list)->trigger();
            menu->close();
            break;
        }
        }
        EXPECT_EQ(list->ids(), k.expected);
        // Exactly one report also shows that the setIds call in makeList reported nothing. It is
        // an assert because the next line reads the first entry.
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0], k.expected);
        // The ids change at once, but the chips are redrawn later, hence the wait.
        EXPECT_TRUE(waitUntil([&] { return list->chips().size() == k.expected.size(); }));
    }
}

// Showing another chain reports nothing.
TEST_F(NodeChainListTest, ShowingAChainReportsNothing)
{
    const qint64 a = storeNode("a");
    const auto list = makeList({a});
    list->setIds({a, a});
    ASSERT_TRUE(waitUntil([&] { return list->chips().size() == 2; }));
    EXPECT_TRUE(reported.empty());
}

}  // namespace
}  // namespace kaliro::nodes::selectors
