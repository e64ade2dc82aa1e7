/*
 * Wraps the chain editor as a page without margins. Saving runs through the editor: its result is
 * both returned and emitted.
 */
#include "app/nodes/editor/views/chain_proxy_page.h"

#include "app/base/localization.h"
#include "app/nodes/editor/views/chain_editor.h"

#include <QVBoxLayout>

namespace kaliro::nodes::editor {

ChainProxyPage::ChainProxyPage(const zuel::ChainHandlerConfig& stored, HopSource source, QWidget* parent)
    : QWidget(parent), m_editor(new ChainEditor(&stored, std::move(source), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
}

QString ChainProxyPage::title()
{
    return tr2(QStringLiteral("Chain Proxy"), QStringLiteral("链式代理"));
}

std::optional<zuel::ChainHandlerConfig> ChainProxyPage::trySave()
{
    std::optional<zuel::ChainHandlerConfig> chain = m_editor->trySave();
    // A refused chain emits nothing, so a host that closes on saved() stays open.
    if (chain)
        emit saved(*chain);
    return chain;
}

}  // namespace kaliro::nodes::editor
