/*
 * Builds the log page and ties it to the controller in a one-way loop. A click or an edit becomes
 * an event for the controller, and the state that comes back through applyState sets the switch,
 * chips, menu, delegate and model. The header widgets are created once and moved between a one-row
 * and a two-row layout as the window's width changes. A click on a row of the list opens a details
 * dialog.
 */
#include "app/logs/views/log_page.h"

#include "app/base/localization.h"
#include "app/base/views/choice_chip.h"
#include "app/base/views/theme.h"
#include "app/base/views/toggle_switch.h"
#include "app/logs/log_source.h"
#include "app/logs/views/log_details_dialogs.h"
#include "app/logs/views/log_entry_model.h"
#include "app/logs/views/log_list_view.h"
#include "app/logs/views/log_row_delegate.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>

namespace kaliro::logs {

namespace {

// The two limits are compared with different widths: kOneRowWidth with the whole window,
// kAreaWidth with this page.
constexpr int kOneRowWidth = 600;
constexpr int kAreaWidth = 600;

// A magnifier in the text colour, drawn: the icon set has no search glyph.
QIcon searchIcon(const QColor& color)
{
    // Drawn at 40 by 40 device pixels and shown as 20 by 20. The ratio is set after painting, so
    // the coordinates below count device pixels; set earlier, it would double them and push the
    // drawing out of the picture.
    QPixmap picture(QSize(40, 40));
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 3.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QRectF(8, 8, 17, 17));
    painter.drawLine(QPointF(22.5, 22.5), QPointF(31, 31));
    painter.end();
    picture.setDevicePixelRatio(2);
    return QIcon(picture);
}

QToolButton* iconButton(const QString& name, const QString& glyph, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(glyph);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setMinimumSize(36, 36);
    return button;
}

}  // namespace

LogPage::LogPage(LogSource& controller, LogRuleStore& rules, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_rules(rules), m_model(new LogEntryModel(controller, this))
{
    setObjectName(QStringLiteral("logPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("logArea"));
    outer->addWidget(area, 1);
    m_outer = outer;
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(16, 8, 16, 8);

    // The title row sits outside m_body, so the switch stays visible and usable when applyState
    // hides the body.
    auto* title = new QHBoxLayout;
    title->addStretch(1);
    auto* heading = new QLabel(tr2(QStringLiteral("Log"), QStringLiteral("日志")), area);
    heading->setObjectName(QStringLiteral("logTitle"));
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    heading->setFont(headingFont);
    title->addWidget(heading);
    m_switch = new ToggleSwitch(area);
    m_switch->setObjectName(QStringLiteral("logSwitch"));
    title->addWidget(m_switch);
    title->addStretch(1);
    column->addLayout(title);

    m_body = new QWidget(area);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit(m_body);
    m_search->setObjectName(QStringLiteral("logSearch"));
    m_search->setFixedHeight(40);
    m_search->setMaximumWidth(360);
    m_search->setPlaceholderText(tr2(QStringLiteral("Search"), QStringLiteral("搜索")));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(searchIcon(palette().color(QPalette::PlaceholderText)), QLineEdit::LeadingPosition);
    // Restores the search of the current state. Setting the text in code does not emit textEdited,
    // so no search event goes back to the controller.
    m_search->setText(controller.state().filter.search);
    // The chips and the abnormal toggle share one container, which lets layoutHeader move them
    // between the rows as a single widget.
    m_chips = new QWidget(m_body);
    auto* chips = new QHBoxLayout(m_chips);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(10);
    m_direct = new ChoiceChip(tr2(QStringLiteral("Direct"), QStringLiteral("直连")), m_chips);
    m_direct->setObjectName(QStringLiteral("logDirectChip"));
    m_proxy = new ChoiceChip(tr2(QStringLiteral("Proxy"), QStringLiteral("代理")), m_chips);
    m_proxy->setObjectName(QStringLiteral("logProxyChip"));
    m_reject = new ChoiceChip(tr2(QStringLiteral("Reject"), QStringLiteral("拒绝")), m_chips);
    m_reject->setObjectName(QStringLiteral("logRejectChip"));
    m_abnormal = iconButton(QStringLiteral("logAbnormalToggle"), QStringLiteral("\u26A0"),
                            tr2(QStringLiteral("Abnormal"), QStringLiteral("异常")), m_chips);
    m_abnormal->setCheckable(true);
    for (QWidget* w : {static_cast<QWidget*>(m_direct), static_cast<QWidget*>(m_proxy), static_cast<QWidget*>(m_reject),
                       static_cast<QWidget*>(m_abnormal)})
        chips->addWidget(w);
    m_menuButton = iconButton(QStringLiteral("logMenuButton"), QStringLiteral("\u22EE"), QString(), m_body);
    m_menu = new QMenu(m_menuButton);
    m_menuButton->setMenu(m_menu);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_toEnd = iconButton(QStringLiteral("logScrollToEnd"), QStringLiteral("\u2913"),
                         tr2(QStringLiteral("Scroll to bottom"), QStringLiteral("滚动到底部")), m_body);
    m_header = new QVBoxLayout;
    m_header->setSpacing(6);
    m_firstRow = new QHBoxLayout;
    m_header->addLayout(m_firstRow);
    body->addLayout(m_header);
    m_list = new LogListView(*m_model, m_body);
    body->addWidget(m_list, 1);
    column->addWidget(m_body, 1);
    column->addStretch(0);  // keeps the title at the top while the log is off
    // Gives the header a valid layout before the first resize; resizeEvent switches to two rows if
    // the window turns out narrower than 600 pixels.
    layoutHeader(true);

    connect(m_switch, &ToggleSwitch::clicked, this, [this](bool on) { m_controller.add(LogEnableChangedEvent{on}); });
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { m_controller.add(LogSearchChangedEvent{text}); });
    // Return sends the current text again, even if it has not changed since the last edit.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_controller.add(LogSearchChangedEvent{m_search->text()}); });
    connect(m_direct, &QPushButton::clicked, this, [this] { m_controller.add(LogDirectToggledEvent{}); });
    connect(m_proxy, &QPushButton::clicked, this, [this] { m_controller.add(LogProxyToggledEvent{}); });
    connect(m_reject, &QPushButton::clicked, this, [this] { m_controller.add(LogRejectToggledEvent{}); });
    // Uses clicked rather than toggled: applyState calls setChecked, which would emit toggled and
    // send the event back in a loop.
    connect(m_abnormal, &QToolButton::clicked, this, [this] { m_controller.add(LogAbnormalToggledEvent{}); });
    connect(m_toEnd, &QToolButton::clicked, this, [this] { m_list->scrollToEnd(); });
    connect(m_list, &LogListView::entryActivated, this, [this](const LogEntryRef& entry) { openDetails(entry)->open(); });

    applyState(controller.state());
    // applyState has already handed over this state for the next frame; applying it at once fills
    // the list before the page is first shown.
    m_model->setState(controller.state(), true);
    m_states = controller.stream().subscribe(this, [this](const LogState& state) { applyState(state); });
}

LogPage::~LogPage() = default;

// Brings the views in line with a state; it runs once from the constructor and then for the states
// of the stream. The search field is left alone, so a state that arrives while the user types
// cannot replace the text or move the cursor.
void LogPage::applyState(const LogState& state)
{
    m_switch->setChecked(state.enableLog);
    m_body->setVisible(state.enableLog);
    m_direct->setSelected(state.filter.showDirect);
    m_proxy->setSelected(state.filter.showProxy);
    m_reject->setSelected(state.filter.showReject);
    m_abnormal->setChecked(state.filter.onlyAbnormal);
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const QColor error = (dark ? buildDarkTheme(std::nullopt) : buildLightTheme(std::nullopt)).colors.error;
    // An empty style sheet gives the button its normal colour back when the filter is off.
    m_abnormal->setStyleSheet(state.filter.onlyAbnormal ? QStringLiteral("color:%1;").arg(error.name()) : QString());
    // The menu is refilled for each state because both its labels and its events depend on the
    // current flags. Each action captures the flag its label was made from: with showApp true it
    // reads "Hide App" and sends false.
    m_menu->clear();
    const bool showApp = state.showApp;
    const bool showHandler = state.showHandler;
    m_menu->addAction(showApp ? tr2(QStringLiteral("Hide App"), QStringLiteral("隐藏应用"))
                              : tr2(QStringLiteral("Show App"), QStringLiteral("显示应用")),
                      this, [this, showApp] { m_controller.add(LogShowAppChangedEvent{!showApp}); });
    m_menu->addAction(showHandler ? tr2(QStringLiteral("Hide Handler"), QStringLiteral("隐藏节点"))
                                  : tr2(QStringLiteral("Show Handler"), QStringLiteral("显示节点")),
                      this, [this, showHandler] { m_controller.add(LogShowHandlerChangedEvent{!showHandler}); });
    m_list->rowDelegate().setShown(state.showApp, state.showHandler);
    // The shown flags live in the delegate, not in the model, so changing them signals nothing to
    // the view. Without this update, rows would keep their old look until something else repainted
    // them.
    m_list->viewport()->update();
    m_model->setState(state);
}

// Arranges the existing header widgets for one or two rows. It can be called repeatedly: the first
// row is emptied and a second row is removed before the widgets are added again.
void LogPage::layoutHeader(bool oneRow)
{
    m_oneRow = oneRow;
    while (m_firstRow->count())
        m_firstRow->takeAt(0);
    // Item 0 is the first row and item 1, if present, the second. Deleting that layout does not
    // delete m_chips, which belongs to its parent widget and is placed again below.
    if (m_header->count() > 1)
        delete m_header->takeAt(1);
    // The search field takes the row's spare width up to its maximum of 360 pixels.
    m_firstRow->addWidget(m_search, 1);
    if (oneRow) {
        m_firstRow->addWidget(m_chips);
    } else {
        auto* second = new QHBoxLayout;
        second->addStretch(1);
        second->addWidget(m_chips);
        second->addStretch(1);
        m_header->addLayout(second);
    }
    m_firstRow->addWidget(m_menuButton);
    m_firstRow->addWidget(m_toEnd);
}

void LogPage::resizeEvent(QResizeEvent* event)
{
    // The area is at most 600 pixels wide, centred.
    const int side = std::max(0, (event->size().width() - kAreaWidth) / 2);
    m_outer->setContentsMargins(side, 0, side, 0);
    QWidget::resizeEvent(event);
    // The window's width decides, as the page may sit beside the navigation.
    const bool oneRow = window()->width() >= kOneRowWidth;
    // Rebuilds the rows only when the form changes, not for each step of a resize.
    if (oneRow != m_oneRow)
        layoutHeader(oneRow);
}

// Returns null for an entry that is neither a connection nor a reject. The click handler in the
// constructor opens the result without a check, relying on the list to report just those two
// kinds.
QDialog* LogPage::openDetails(const LogEntryRef& entry)
{
    QDialog* dialog = nullptr;
    if (const auto* connection = entry.connection()) {
        // The dialog keeps its own share of the entry.
        auto shared = std::make_shared<const ConnectionLogEntry>(*connection);
        dialog = new ConnectionDetailsDialog(shared, m_controller, m_rules, m_list->rowDelegate().narrow(), this);
    } else if (const auto* reject = entry.reject()) {
        dialog = new RejectDetailsDialog(*reject, this);
    }
    // The dialog deletes itself once closed, so a caller must not keep the pointer beyond that. It
    // is returned unopened, and the caller decides how to show it.
    if (dialog)
        dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

}  // namespace kaliro::logs
