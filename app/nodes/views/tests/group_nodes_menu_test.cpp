#include "app/nodes/views/group_nodes_menu.h"

#include "app/nodes/node_list/node_labels.h"
#include "app/nodes/views/tests/node_views_fixture.h"
#include "app/store/tests/store_fixture.h"

#include <QSet>

#include <latch>

#include <gtest/gtest.h>

namespace kaliro::nodes {
namespace {

using store::testing::StoreTest;
using testenv::get;
using testing::texts;
using testing::tickedTexts;

store::OutboundHandler single(const char* tag)
{
    store::HandlerConfig config;
    config.mutable_outbound()->set_tag(tag);
    config.mutable_outbound()->set_address("127.0.0.1");
    config.mutable_outbound()->set_port(443);
    return store::OutboundHandler(config);
}

store::OutboundHandler chain(const char* tag)
{
    store::HandlerConfig config;
    config.mutable_chain()->set_tag(tag);
    return store::OutboundHandler(config);
}

class GroupNodesMenuTest : public StoreTest {
protected:
    void SetUp() override
    {
        get(dao().insertNodesIntoGroup({single("a1"), chain("a chain"), single("a2")}, QStringLiteral("a")));
        get(dao().insertNodesIntoGroup({single("b1")}, QStringLiteral("b")));
    }
    store::OutboundHandlerDao dao() { return store::OutboundHandlerDao(db()); }
    QList<store::NodeListGroup> groups()
    {
        QList<store::NodeListGroup> g;
        for (const store::OutboundHandlerGroup& group : get(dao().nodeGroups()))
            g.push_back(group);
        return g;
    }
    // Opens the menu and then each submenu once its group is read.
    void open(GroupNodesMenu& menu, int groupCount)
    {
        emit menu.aboutToShow();
        ASSERT_EQ(menu.actions().size(), groupCount);
        drain();
    }
    void drain()
    {
        // The reads run on the store's worker; one more query behind them has finished after them.
        get(dao().nodeGroups());
        testenv::drainEvents();
    }
    QMenu* submenu(GroupNodesMenu& menu, int i)
    {
        QMenu* sub = menu.actions().at(i)->menu();
        emit sub->aboutToShow();
        return sub;
    }
};

TEST_F(GroupNodesMenuTest, EachOpeningReadsTheGroupsOnceAndBuildsOnlyTheOpenedSubmenu)
{
    QList<QString> picked;
    QSet<QString> ticked{QStringLiteral("a2")};
    GroupNodesMenu menu(dao(), {.groups = [this] { return groups(); },
                                .offers = [](const store::OutboundHandler& n) { return n.config->has_outbound(); },
                                .ticked = [&](const store::OutboundHandler& n) { return ticked.contains(nodeName(n)); },
                                .picked = [&](const store::OutboundHandler& n) { picked << nodeName(n); }});
    EXPECT_EQ(menu.readCount(), 0);  // nothing is read before the menu opens
    open(menu, 2);
    EXPECT_EQ(menu.readCount(), 1);
    EXPECT_EQ(menu.actions().at(0)->text(), QStringLiteral("a"));
    EXPECT_TRUE(menu.actions().at(1)->menu()->actions().isEmpty());  // not opened: no items

    QMenu* a = submenu(menu, 0);
    EXPECT_EQ(texts(a), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));  // the chain is not offered
    EXPECT_EQ(tickedTexts(a), QStringList{QStringLiteral("a2")});
    a->actions().at(0)->trigger();
    EXPECT_EQ(picked, QList<QString>{QStringLiteral("a1")});

    // The ticks follow the caller's state at the next opening, from a new read.
    ticked = {QStringLiteral("a1")};
    get(dao().insertNodesIntoGroup({single("b2")}, QStringLiteral("b")));
    open(menu, 2);
    EXPECT_EQ(menu.readCount(), 2);
    EXPECT_EQ(tickedTexts(submenu(menu, 0)), QStringList{QStringLiteral("a1")});
    EXPECT_EQ(texts(submenu(menu, 1)), (QStringList{QStringLiteral("b1"), QStringLiteral("b2")}));
}

TEST_F(GroupNodesMenuTest, ASubmenuOpenedBeforeItsReadIsFilledWhenTheReadArrives)
{
    const QList<store::NodeListGroup> shown = groups();
    GroupNodesMenu menu(dao(), {.groups = [shown] { return shown; }});
    // The store's worker is held, so the reads of this opening wait behind it.
    std::latch release(1);
    const QFuture<void> held = db().run([&](store::Connection&) { release.wait(); });
    emit menu.aboutToShow();
    QMenu* b = menu.actions().at(1)->menu();
    emit b->aboutToShow();
    EXPECT_TRUE(b->actions().isEmpty());
    b->show();  // visible while its nodes arrive
    release.count_down();
    get(held);
    drain();
    EXPECT_EQ(texts(b), QStringList{QStringLiteral("b1")});
}

}  // namespace
}  // namespace kaliro::nodes
