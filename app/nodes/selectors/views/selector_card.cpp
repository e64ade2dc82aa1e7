/*
 * Puts a selector's tag and a delete button above an editor for its configuration. The card
 * decides nothing itself: a click on the button passes the tag to `onDelete`, and edits run
 * through the SelectorEditor, which gets the context and the callbacks. The title shortens itself
 * again whenever its width changes.
 */
#include "app/nodes/selectors/views/selector_card.h"

#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"
#include "app/nodes/views/node_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace kaliro::nodes::selectors {
namespace {

// The tag in one line, elided to the width it gets, whole in its tooltip.
class TagTitle : public QLabel {
public:
    TagTitle(const QString& tag, QWidget* parent) : QLabel(parent), m_tag(tag)
    {
        setTextFormat(Qt::PlainText);
        setProperty("textStyle", QStringLiteral("cardTitle"));
        setToolTip(tag);
        // With an ignored width hint a long tag cannot widen the card, and the text set during a
        // resize does not ask for another width.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(tag);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // The text is cut from m_tag and not from text(), which may already be shortened;
        // otherwise a title that grew wider could not get its letters back.
        setText(fontMetrics().elidedText(m_tag, Qt::ElideRight, width()));
    }

private:
    QString m_tag;
};

}  // namespace

SelectorCard::SelectorCard(SelectorViewContext context, const zuel::SelectorConfig& config, SelectorCallbacks callbacks,
                           std::function<void(const QString& tag)> onDelete, QWidget* parent)
    : Card(parent)
{
    const QString tag = QString::fromStdString(config.tag());
    body()->setContentsMargins(10, 10, 10, 10);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new TagTitle(tag, this), 1);
    m_delete = new QToolButton(this);
    m_delete->setObjectName(QStringLiteral("deleteSelector"));
    m_delete->setProperty("variant", QStringLiteral("plainIcon"));
    m_delete->setIcon(themedIcon(nodes::icons::remove, palette().color(QPalette::PlaceholderText), 20));
    m_delete->setIconSize(QSize(20, 20));
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->setToolTip(tr2(QStringLiteral("Delete"), QStringLiteral("删除")));
    header->addWidget(m_delete, 0, Qt::AlignTop);
    body()->addLayout(header);
    // The tag is captured by value, because `config` is a reference that need not outlive the
    // constructor. An empty `onDelete` makes the button do nothing.
    connect(m_delete, &QToolButton::clicked, this, [onDelete = std::move(onDelete), tag] {
        if (onDelete)
            onDelete(tag);
    });

    m_editor = new SelectorEditor(std::move(context), config, std::move(callbacks), this);
    body()->addWidget(m_editor);
}

}  // namespace kaliro::nodes::selectors
