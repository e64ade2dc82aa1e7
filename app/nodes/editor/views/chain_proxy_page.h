#pragma once

#include "app/nodes/editor/views/chain_hop_inserter.h"

#include "zuel/handler.pb.h"

#include <QWidget>

#include <optional>

namespace kaliro::nodes::editor {

class ChainEditor;

// A stored chain in the chain editor, as a page or a dialog hosts it (titled
// "Chain Proxy"). The host's Save button calls trySave() and closes on saved().
class ChainProxyPage final : public QWidget {
    Q_OBJECT
public:
    ChainProxyPage(const zuel::ChainHandlerConfig& stored, HopSource source, QWidget* parent = nullptr);

    static QString title();
    ChainEditor* editor() const { return m_editor; }
    // The edited chain, emitted as saved(); none while the editor refuses it.
    std::optional<zuel::ChainHandlerConfig> trySave();

signals:
    void saved(const zuel::ChainHandlerConfig& chain);

private:
    ChainEditor* m_editor;
};

}  // namespace kaliro::nodes::editor
