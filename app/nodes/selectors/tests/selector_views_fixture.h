#pragma once

// The selector views over a real store file, in English.

#include "app/base/localization.h"
#include "app/nodes/selectors/views/selector_view_context.h"
#include "app/store/dao/outbound_handler_dao.h"
#include "app/nodes/selectors/tests/node_menu_choice.h"
#include "app/store/tests/store_fixture.h"

namespace kaliro::nodes::selectors::testing {

using testenv::get;

inline store::OutboundHandler node(const QString& tag, const char* country = "")
{
    store::HandlerConfig config;
    config.mutable_outbound()->set_tag(tag.toStdString());
    config.mutable_outbound()->set_address("127.0.0.1");
    config.mutable_outbound()->set_port(443);
    store::OutboundHandler row(config);
    row.countryCode = QString::fromLatin1(country);
    return row;
}

class SelectorViewsTest : public store::testing::StoreTest {
protected:
    SelectorViewsTest() { setCurrentLocalizations(AppLocalizations{Language::english}); }
    ~SelectorViewsTest() override { setCurrentLocalizations(std::nullopt); }

    store::OutboundHandlerDao dao() { return store::OutboundHandlerDao(db()); }
    qint64 storeNode(const char* tag, const char* country = "")
    {
        const qint64 id = get(dao().insertNode(node(QString::fromUtf8(tag), country))).id;
        refreshGroups();
        return id;
    }
    // The node groups as the node list would offer them; read again after a change.
    void refreshGroups()
    {
        m_groups.clear();
        for (const store::OutboundHandlerGroup& group : get(dao().nodeGroups()))
            m_groups.push_back(group);
    }
    SelectorViewContext context()
    {
        return {&db(), [this] { return m_groups; }};
    }
    // Lets the reads that a menu or a list started arrive: one more read behind them has finished after them.
    void drain()
    {
        get(dao().nodeGroups());
        testenv::drainEvents();
    }
    QMenu* openGroup(QMenu* menu, const QString& group) { return testing::openGroup(menu, group, [this] { drain(); }); }
    void choose(QMenu* menu, const QString& group, const QString& nodeName)
    {
        testing::choose(menu, group, nodeName, [this] { drain(); });
    }

    QList<store::NodeListGroup> m_groups;
};

}  // namespace kaliro::nodes::selectors::testing
