/*
 * Shows one subscription as a framed row and hands clicks on to the callbacks it was given. The
 * texts are worked out once, in the constructor, from a copy of the subscription; a changed
 * subscription needs a new row, which the panel makes whenever its list arrives. Only the update
 * button follows live state, through the controller.
 */
#include "app/nodes/views/subscription_row.h"

#include "app/base/localization.h"
#include "app/nodes/updated_at_text.h"
#include "app/nodes/views/subscription_update_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace kaliro::nodes {
namespace {

// Outside text, shown as plain text on one line: elided to the row, whole in the tooltip.
class OneLineLabel final : public QLabel {
public:
    // The ignored width hint and the minimum of 1 let the row shrink below the text's length;
    // otherwise a long name would force the whole list wider.
    OneLineLabel(const QString& text, QWidget* parent) : QLabel(parent), m_full(text)
    {
        setTextFormat(Qt::PlainText);
        setToolTip(text);
        setMinimumWidth(1);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(text);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Cut from the full text, not from the one on show, so that widening the row brings the
        // lost characters back.
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    }

private:
    QString m_full;
};

// Joins the description and the time of the last success with two spaces. If one is empty the
// other stands alone, without the gap; if both are, the result is empty and the row gets no second
// line from it.
QString secondLine(const store::Subscription& s)
{
    const QString updated = updatedAtText(s.lastSuccessUpdate, currentLocalizations().value_or(AppLocalizations{}));
    if (s.description.isEmpty())
        return updated;
    return updated.isEmpty() ? s.description : s.description + QStringLiteral("  ") + updated;
}

}  // namespace

SubscriptionRow::SubscriptionRow(const store::Subscription& subscription, SubscriptionsController& controller,
                                 SubscriptionRowActions actions, QWidget* parent)
    : QFrame(parent), m_subscription(subscription), m_actions(std::move(actions)),
      m_update(new SubscriptionUpdateButton(controller, subscription, this))
{
    // The panel's style sheet selects on this name and on "pinned"; renaming either here alone
    // loses the highlight.
    setObjectName(QStringLiteral("subscriptionRow"));
    setProperty("outlined", true);
    setProperty("pinned", subscription.placeOnTop);
    setCursor(Qt::PointingHandCursor);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 8, 10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new OneLineLabel(subscription.name, this);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    texts->addWidget(title);
    // A failed refresh takes the second line until one succeeds, long after its message
    // is gone; the row keeps its two-line height, so the last success moves to the tooltip.
    const QString second = secondLine(subscription);
    const QString failed =
        updateFailedAtText(subscription.lastUpdate, subscription.lastSuccessUpdate, currentLocalizations().value_or(AppLocalizations{}));
    if (!failed.isEmpty()) {
        auto* failure = new OneLineLabel(failed, this);
        failure->setObjectName(QStringLiteral("updateFailed"));
        // In the size of the other rows' second line: "error" is the small text under a field.
        failure->setProperty("textStyle", QStringLiteral("errorLine"));
        // Replaces the tooltip OneLineLabel set, so the failure text is repeated as its first
        // line.
        if (!second.isEmpty())
            failure->setToolTip(failed + QLatin1Char('\n') + second);
        texts->addWidget(failure);
    } else if (!second.isEmpty()) {
        auto* subtitle = new OneLineLabel(second, this);
        subtitle->setProperty("textStyle", QStringLiteral("secondary"));
        texts->addWidget(subtitle);
    }
    row->addLayout(texts, 1);
    row->addWidget(m_update);
}

QMenu* SubscriptionRow::buildMenu()
{
    // A child of the row, and deleted once closed, so each call builds a new menu.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions carry this copy, so they act on the same subscription that decided between Top
    // and Untop.
    const store::Subscription s = m_subscription;
    menu->addAction(tr2(QStringLiteral("Edit"), QStringLiteral("编辑")), this, [this, s] { m_actions.edit(s); });
    menu->addAction(s.placeOnTop ? tr2(QStringLiteral("Untop"), QStringLiteral("取消置顶"))
                                 : tr2(QStringLiteral("Top"), QStringLiteral("置顶")),
                    this, [this, s] { m_actions.toggleOnTop(s); });
    menu->addSeparator();
    menu->addAction(tr2(QStringLiteral("Delete"), QStringLiteral("删除")), this, [this, s] { m_actions.remove(s); });
    return menu;
}

// A click counts on release. Qt sends the release to the widget that took the press even when the
// pointer has left it, so dragging off the row before letting go cancels the click. Buttons other
// than left and right do nothing.
void SubscriptionRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!rect().contains(event->position().toPoint()))
        return QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        m_actions.edit(m_subscription);
    else if (event->button() == Qt::RightButton)
        buildMenu()->popup(event->globalPosition().toPoint());
}

}  // namespace kaliro::nodes
