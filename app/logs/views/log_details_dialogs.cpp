/*
 * Builds the two log details dialogs, filling all rows in the constructors from one entry. Both
 * start with dialogFrame() for the margins and heading, then hand the outer layout to a DetailRows
 * helper that puts titles, values and optional add buttons into a scrolling grid. For a routed
 * connection, the current route and the error text decide the heading and whether rows get add
 * buttons. Two things arrive later through futures: the node's display text and the result of
 * pressing an add button. The name source and rule store are held or used by reference and must
 * outlive the dialog.
 */
#include "app/logs/views/log_details_dialogs.h"

#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/views/theme.h"
#include "app/base/views/theme_icons.h"
#include "app/logs/log_source.h"
#include "app/logs/log_rule_actions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kaliro::logs {

namespace {

// Judges dark or light by the widget's own window colour, not by a setting. Lightness runs from 0
// to 255, so a window of #202020 (32) takes the dark colours and one of #f0f0f0 (240) the light
// ones. The theme is built anew on each call.
ColorScheme themeColors(const QWidget* widget)
{
    const bool dark = widget->palette().color(QPalette::Window).lightness() < 128;
    return (dark ? buildDarkTheme(std::nullopt) : buildLightTheme(std::nullopt)).colors;
}

QColor errorColor(const QWidget* widget) { return themeColors(widget).error; }

QLabel* plainLabel(const QString& text, QWidget* parent, bool selectable = true)
{
    auto* label = new QLabel(parent);
    // Plain text is forced before the text is set, so markup inside a domain, path or error
    // message is shown literally and not interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The rows of a details dialog: a title column and a value column, with an add
// button at the end of a row when one is given.
class DetailRows {
public:
    // The helper is a local object in the dialog constructors and is gone before a button can be
    // pressed. The widgets it makes belong to their Qt parents and stay, so slots must not capture
    // the helper.
    DetailRows(QDialog* dialog, QVBoxLayout* outer) : m_dialog(dialog)
    {
        auto* area = new QScrollArea(dialog);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget(area);
        content->setMaximumWidth(500);
        m_grid = new QGridLayout(content);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(12);
        m_grid->setColumnStretch(1, 1);
        // The grid has to be installed on the content before this call, or the scroll area would
        // not show the rows.
        area->setWidget(content);
        // The rows sit on the dialog's own background.
        area->viewport()->setAutoFillBackground(false);
        // Must follow setWidget(), which turns the content's background filling on.
        content->setAutoFillBackground(false);
        outer->addWidget(area, 1);
    }
    QLabel* add(const QString& title, const QString& value, const std::function<QFuture<bool>(QObject*)>& addAction = {})
    {
        // Read once and used for the whole row: after the title is added the count has grown, and
        // a second read would put the value one row lower.
        const int row = m_grid->rowCount();
        auto* name = plainLabel(title, m_grid->parentWidget(), false);
        name->setObjectName(QStringLiteral("detailTitle"));
        m_grid->addWidget(name, row, 0, Qt::AlignTop);
        QLabel* text = plainLabel(value, m_grid->parentWidget());
        text->setObjectName(QStringLiteral("detailValue"));
        m_grid->addWidget(text, row, 1, Qt::AlignTop);
        if (addAction)
            m_grid->addWidget(addButton(addAction), row, 2, Qt::AlignTop);
        // Handed back so a caller can rename the value label or change its text later, as the node
        // row does.
        return text;
    }
    // Spans the title, value and button columns, for texts that have no title.
    void addWide(QWidget* widget) { m_grid->addWidget(widget, m_grid->rowCount(), 0, 1, 3); }

private:
    QToolButton* addButton(const std::function<QFuture<bool>(QObject*)>& action)
    {
        auto* button = new QToolButton(m_grid->parentWidget());
        button->setObjectName(QStringLiteral("addRuleButton"));
        button->setMinimumSize(32, 32);
        const QColor color = m_dialog->palette().color(QPalette::ButtonText);
        button->setIcon(themedIcon(QStringLiteral("add"), color));
        button->setToolTip(tr2(QStringLiteral("Add"), QStringLiteral("添加")));
        // The slot copies the button pointer and the action, so it needs nothing from the helper.
        // The button also serves as the context object for the action and its future.
        QObject::connect(button, &QToolButton::clicked, button, [button, action] {
            QPointer<QToolButton> guard(button);
            whenFinished(action(button), button, [guard](Outcome<bool> done) {
                // A failed or refused add leaves the button as it was, so it can be pressed again.
                // The guard covers a dialog closed before the future finished.
                if (!guard || !done.ok() || !*done.value)
                    return;
                guard->setText(QStringLiteral("\u2713"));
                // An icon-only tool button draws its text just when it has no icon, so the check
                // mark needs the icon cleared.
                guard->setIcon(QIcon());
                guard->setProperty("done", true);
                // Blocks a second add of the same value from this dialog.
                guard->setEnabled(false);
            });
        });
        return button;
    }

    QDialog* m_dialog;
    QGridLayout* m_grid;
};

QVBoxLayout* dialogFrame(QDialog* dialog, const QString& title)
{
    dialog->setWindowFlag(Qt::Popup, true);  // a click outside closes it
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(20, 20, 20, 20);
    // An empty title leaves the heading out altogether, without a gap at the top.
    if (!title.isEmpty()) {
        auto* heading = plainLabel(title, dialog, false);
        heading->setObjectName(QStringLiteral("dialogTitle"));
        QFont font = heading->font();
        // Scaled from the current font, so a 10 point font gives a 13 point heading.
        font.setPointSizeF(font.pointSizeF() * 1.3);
        heading->setFont(font);
        outer->addWidget(heading);
    }
    return outer;
}

QString pairs(const QStringList& items) { return items.join(QStringLiteral("    ")); }

}  // namespace

ConnectionDetailsDialog::ConnectionDetailsDialog(std::shared_ptr<const ConnectionLogEntry> entry, LogSource& names, LogRuleStore& rules,
                                                 bool narrow, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("connectionDetailsDialog"));
    const ConnectionLogEntry& e = *entry;
    // Drives both the heading and the add actions: a connection that went direct is offered for
    // the proxy, and any other for direct.
    const bool direct = e.outboundTag == QLatin1String("direct");
    // Decided by a piece of the core's error text, so the match depends on that exact wording.
    // When it is found, the heading and all add buttons are left out.
    const bool canAdd = !e.error.contains(QLatin1String("XTLS rejected QUIC"));
    const QString title = !canAdd  ? QString()
                          : direct ? tr2(QStringLiteral("Add to Proxy?"), QStringLiteral("添加到代理?"))
                                   : tr2(QStringLiteral("Add to Direct?"), QStringLiteral("添加到直连?"));
    QVBoxLayout* outer = dialogFrame(this, title);
    const QColor error = errorColor(this);
    // Takes the place of the missing heading, which is why it also requires that nothing can be
    // added. It is inserted at index 0, above whatever the frame holds.
    if (!canAdd && isAbnormal(e)) {
        auto* icon = new QLabel(QStringLiteral("!"), this);
        icon->setObjectName(QStringLiteral("abnormalIcon"));
        icon->setAlignment(Qt::AlignCenter);
        icon->setFixedSize(32, 32);
        // The dark theme's error colour is light: the mark takes the colour drawn on it.
        icon->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:16px;font-weight:bold;")
                                .arg(error.name(), themeColors(this).onError.name()));
        outer->insertWidget(0, icon, 0, Qt::AlignHCenter);
    }
    DetailRows rows(this, outer);
    // Binds a rule function and its value into the callback that DetailRows expects. The value and
    // the route are copied because the click comes after this constructor has returned; the rule
    // store stays a reference.
    auto action = [&rules, direct](auto add, QString value) -> std::function<QFuture<bool>(QObject*)> {
        return [&rules, direct, add, value](QObject* context) { return add(rules, context, value, direct); };
    };
    if (!e.error.isEmpty()) {
        QLabel* text = plainLabel(e.error, this);
        text->setObjectName(QStringLiteral("detailError"));
        text->setStyleSheet(QStringLiteral("color:%1;").arg(error.name()));
        rows.addWide(text);
    }
    // Tests that a count is present, not that it is above zero: an upload of 0 with no download
    // count still shows both arrows with 0.
    if (e.up)
        rows.add(tr2(QStringLiteral("Traffic Stats"), QStringLiteral("流量统计")),
                 QStringLiteral("\u2191 %1    \u2193 %2").arg(*e.up).arg(e.down.value_or(0)));
    // A direct connection has no node worth naming unless it came about as a fallback from another
    // one.
    if (!direct || e.fallbackHandlerName) {
        // The row starts with the tag, and the looked-up text replaces it when it arrives; a
        // failed lookup leaves the tag. The label is guarded because the dialog may close first.
        QLabel* node = rows.add(tr2(QStringLiteral("Node"), QStringLiteral("节点")), e.outboundTag);
        node->setObjectName(QStringLiteral("detailNode"));
        const QString fallback =
            e.fallbackHandlerName ? tr2(QStringLiteral("Fallback to "), QStringLiteral("回退到 ")) + *e.fallbackHandlerName : QString();
        QPointer<QLabel> guard(node);
        whenFinished(names.nodeText(e.outboundTag, e.handlerName), node, [guard, fallback](Outcome<QString> text) {
            if (guard && text.ok())
                guard->setText(fallback.isEmpty() ? *text.value : *text.value + QStringLiteral("\n") + fallback);
        });
        if (!fallback.isEmpty())
            node->setText(e.outboundTag + QStringLiteral("\n") + fallback);
    }
    if (!direct)
        rows.add(tr2(QStringLiteral("Selector"), QStringLiteral("选择器")), e.selectorTag);
    // The DNS part is for display on a second line. The rule below is made from the destination
    // alone.
    const QString address = e.dns.isEmpty() ? e.destination : e.destination + QStringLiteral("\nDNS: ") + e.dns;
    // An address from which no rule value can be made gets its row without a button.
    const bool addressAddable = canAdd && addressRuleValue(e.destination).has_value();
    rows.add(tr2(QStringLiteral("Address"), QStringLiteral("地址")), address,
             addressAddable ? action(addAddressRule, e.destination) : nullptr);
    // Skipped when it would repeat the address row. The comparison is of whole strings, so
    // "video1.example.org" still shows beside "video1.example.org:443".
    if (!e.sniffDomain.isEmpty() && e.sniffDomain != e.destination)
        rows.add(tr2(QStringLiteral("Sniff Domain"), QStringLiteral("嗅探域名")), e.sniffDomain,
                 canAdd ? action(addDomainRule, e.sniffDomain) : nullptr);
    if (!e.ipToDomain.isEmpty())
        rows.add(tr2(QStringLiteral("IP -> Domain"), QStringLiteral("IP -> 域名")), e.ipToDomain,
                 canAdd ? action(addDomainRule, e.ipToDomain) : nullptr);
    if (!e.appId.isEmpty())
        rows.add(tr2(QStringLiteral("App"), QStringLiteral("应用")), e.appId, canAdd ? action(addExactAppRule, e.appId) : nullptr);
    // The keyword row is derived from the same path as the row above but offers a separate rule,
    // by name instead of the exact program. A path that yields no name gives no row.
    const QString appName = appNameFromPath(e.appId);
    if (!appName.isEmpty())
        rows.add(tr2(QStringLiteral("App Keyword"), QStringLiteral("应用关键字")), appName,
                 canAdd ? action(addAppKeywordRule, appName) : nullptr);
    if (!e.matchedRule.isEmpty())
        rows.add(tr2(QStringLiteral("Rule Name"), QStringLiteral("规则名称")), e.matchedRule);
    // Short facts share one line to save height, and empty ones are dropped, as in "Inbound: a
    // Protocol: b".
    QStringList facts;
    if (!e.inboundTag.isEmpty())
        facts << tr2(QStringLiteral("Inbound"), QStringLiteral("入站")) + QStringLiteral(": ") + e.inboundTag;
    if (!e.sniffProtocol.isEmpty())
        facts << tr2(QStringLiteral("Protocol"), QStringLiteral("协议")) + QStringLiteral(": ") + e.sniffProtocol;
    // The network appears exactly once when known: within the shared line on a wide layout, in a
    // row of its own on a narrow one.
    if (!narrow && !e.network.isEmpty())
        facts << tr2(QStringLiteral("Network"), QStringLiteral("网络类型")) + QStringLiteral(": ") + e.network;
    if (!facts.isEmpty())
        rows.addWide(plainLabel(pairs(facts), this));
    if (narrow && !e.network.isEmpty())
        rows.add(tr2(QStringLiteral("Network"), QStringLiteral("网络类型")), e.network);
    if (!e.source.isEmpty())
        rows.add(tr2(QStringLiteral("Source"), QStringLiteral("来源")), e.source);
}

// The entry is read only during construction, so the caller's reference need not live longer than
// this call.
RejectDetailsDialog::RejectDetailsDialog(const RejectLogEntry& entry, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("rejectDetailsDialog"));
    QVBoxLayout* outer = dialogFrame(this, tr2(QStringLiteral("Reject"), QStringLiteral("拒绝")));
    DetailRows rows(this, outer);
    QLabel* reason = plainLabel(entry.reason, this);
    reason->setObjectName(QStringLiteral("detailError"));
    reason->setStyleSheet(QStringLiteral("color:%1;").arg(errorColor(this).name()));
    // Stands first and without a title, like the error of a routed connection.
    rows.addWide(reason);
    rows.add(tr2(QStringLiteral("Address"), QStringLiteral("地址")), entry.destination);
    if (!entry.domain.isEmpty())
        rows.add(QStringLiteral("IP -> 域名"), entry.domain);  // this label in both languages
    if (!entry.appId.isEmpty())
        rows.add(tr2(QStringLiteral("App"), QStringLiteral("应用")), entry.appId);
    // The rows here pass no action, so they come without buttons.
    const QString appName = appNameFromPath(entry.appId);
    if (!appName.isEmpty())
        rows.add(tr2(QStringLiteral("App Keyword"), QStringLiteral("应用关键字")), appName);
}

}  // namespace kaliro::logs
