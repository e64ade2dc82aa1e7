/*
 * Builds a page of three tabs, each over its own form, and turns a save request into a signal with
 * the result of the tab shown. Tab bar and page stack run on the same index, and the Tab enum is
 * cast to and from it, so tabs, pages and enumerators must stay in one order. The node editor's
 * own signal is passed on, while the other two results are emitted by trySave().
 */
#include "app/nodes/editor/views/add_node_page.h"

#include "app/base/localization.h"
#include "app/nodes/editor/views/chain_editor.h"
#include "app/nodes/editor/views/node_editor.h"
#include "app/nodes/views/subscription_form.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace kaliro::nodes::editor {

// m_subscription is declared before the form that receives it, so it is already constructed when
// it is passed on.
AddNodePage::AddNodePage(Tab initial, HopSource source, QWidget* parent)
    : QWidget(parent),
      m_tabs(new QTabBar(this)),
      m_pages(new QStackedWidget(this)),
      m_node(new NodeEditor(std::make_unique<NodeFields>(), std::nullopt, m_pages)),
      m_subscriptionForm(new SubscriptionForm(m_subscription, m_pages)),
      m_chain(new ChainEditor(nullptr, std::move(source), m_pages))
{
    // The tab order follows Tab.
    m_tabs->addTab(tr2(QStringLiteral("Node"), QStringLiteral("节点")));
    m_tabs->addTab(tr2(QStringLiteral("Subscription"), QStringLiteral("订阅")));
    m_tabs->addTab(tr2(QStringLiteral("Chain Proxy"), QStringLiteral("链式代理")));
    m_tabs->setDocumentMode(true);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    // Underlined tabs in the theme's colours, in place of the style's raised ones.
    m_tabs->setStyleSheet(QStringLiteral(
        "QTabBar::tab { background: transparent; border: none; border-bottom: 2px solid transparent;"
        " padding: 8px 16px; margin-right: 4px; }"
        "QTabBar::tab:selected { color: palette(highlight); border-bottom-color: palette(highlight); font-weight: 600; }"));
    m_pages->addWidget(m_node);
    m_pages->addWidget(m_subscriptionForm);
    m_pages->addWidget(m_chain);
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    connect(m_node, &NodeEditor::saved, this, &AddNodePage::nodeSaved);
    showTab(initial);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_tabs);
    layout->addWidget(m_pages, 1);
}

AddNodePage::Tab AddNodePage::currentTab() const
{
    return Tab(m_tabs->currentIndex());
}

void AddNodePage::showTab(Tab tab)
{
    m_tabs->setCurrentIndex(int(tab));
    // The tab bar emits currentChanged only when its index changes, so the page is set here as
    // well.
    m_pages->setCurrentIndex(int(tab));
}

bool AddNodePage::trySave()
{
    // The node itself is dropped here; listeners get it through the connection to
    // NodeEditor::saved.
    if (currentTab() == Tab::node)
        return m_node->trySave().has_value();
    if (currentTab() == Tab::subscription) {
        if (!m_subscriptionForm->validate())
            return false;
        // The form was given m_subscription at construction, so its input is read from there.
        emit subscriptionSaved(m_subscription);
        return true;
    }
    std::optional<zuel::ChainHandlerConfig> chain = m_chain->trySave();
    if (chain)
        emit chainSaved(*chain);
    return chain.has_value();
}

}  // namespace kaliro::nodes::editor
