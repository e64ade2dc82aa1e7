#pragma once

#include "app/base/views/card.h"
#include "app/nodes/editor/chain_hop.h"

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace kaliro::nodes::editor {

class ElidedLabel;
class NodeForm;

// One hop of the chain editor: a delete button, the hop's name over its protocol
// label, an expand button and a drag handle; expanded, the node form over the hop.
// Collapsed at first. The editor that holds the tile moves it by its drag signals.
class ChainHopTile final : public Card {
    Q_OBJECT
public:
    explicit ChainHopTile(ChainHop& hop, QWidget* parent = nullptr);
    ~ChainHopTile() override;

    ChainHop& hop() const { return m_hop; }
    bool isExpanded() const { return m_form != nullptr; }
    // Expanding shows a form over the hop. Collapsing runs the form's checks: the hop
    // keeps what the form yields, or the tile stays open with the messages. Returns
    // whether the tile is now as asked.
    bool setExpanded(bool expanded);
    // None while collapsed.
    NodeForm* form() const { return m_form; }
    // The messages of a save's checks of this hop, under the form's fields.
    void showErrors(const FieldErrors& errors);

    QString title() const;
    QString subtitle() const;
    QAbstractButton* deleteButton() const { return m_delete; }
    QAbstractButton* expandButton() const { return m_expand; }
    QWidget* dragHandle() const { return m_handle; }

signals:
    void removeRequested();
    // Positions on the screen: where the drag began, where it is, where it was let go.
    void dragStarted(const QPoint& globalPos);
    void dragMoved(const QPoint& globalPos);
    void dragFinished(const QPoint& globalPos);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setTitle(const QString& title);
    void showSubtitle();
    void showError(const QString& text);
    void showExpandIcon();

    ChainHop& m_hop;
    QWidget* m_header;
    QAbstractButton* m_delete;
    ElidedLabel* m_titleLabel;
    ElidedLabel* m_subtitleLabel;
    QAbstractButton* m_expand;
    QWidget* m_handle;
    QVBoxLayout* m_formSlot;
    QLabel* m_error;
    NodeForm* m_form = nullptr;
};

}  // namespace kaliro::nodes::editor
