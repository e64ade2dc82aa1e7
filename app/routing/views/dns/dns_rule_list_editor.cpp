/*
 * Shows the DNS rules of one mode as a list and turns user actions into changes of that mode. An
 * add, edit, delete or move becomes a function on the mode, which commit() hands to the owner's
 * callback; the list itself changes once the owner calls setMode() with the result. The editor
 * keeps a share of the rules message, and the model reads it through a plain pointer, so
 * showRules() has to follow whenever m_rules is replaced. Forms can stay open meanwhile, so their
 * store step checks that the editor and mode are still the same.
 */
#include "app/routing/views/dns/dns_rule_list_editor.h"

#include "app/base/error.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/views/compact_layout.h"
#include "app/base/views/result_form.h"
#include "app/routing/control/router_rule_edits.h"
#include "app/routing/views/dns/dns_rule_form.h"
#include "app/routing/views/rule_list/router_rule_delegate.h"
#include "app/routing/views/rule_list/router_rule_list_view.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace kaliro::routing {

// The DNS rules of one mode as list rows, painted from the rules themselves.
class DnsRuleListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // The message is borrowed, not copied: it must stay alive until the next call. The reset makes
    // the view drop what it knew of the rows, which is also wanted when the same pointer is set
    // again after a change of row height.
    void setRules(const zuel::DnsRules* rules)
    {
        beginResetModel();
        m_rules = rules;
        endResetModel();
    }
    const zuel::DnsRuleConfig& rule(int row) const { return m_rules->rules(row); }
    // A valid parent has no rows because the list is flat, and before the first setRules() there
    // is no message to count.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() || !m_rules ? 0 : m_rules->rules_size(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QString::fromStdString(rule(index.row()).rulename());
        return {};
    }

private:
    const zuel::DnsRules* m_rules = nullptr;
};

namespace {

// A DNS rule row: the server's name as stored in a small bordered badge, then the rule's name.
class DnsRuleDelegate : public RouterRuleDelegate {
public:
    using RouterRuleDelegate::RouterRuleDelegate;

protected:
    // The cast needs the view to be set directly on a DnsRuleListModel; a proxy model in between
    // would break it.
    void paintBadge(QPainter* painter, const QRect& area, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* model = static_cast<const DnsRuleListModel*>(index.model());
        const QColor text = option.palette.color(QPalette::Text);
        paintChip(painter, area, ChipStyle{QString::fromStdString(model->rule(index.row()).dnsservername()), Qt::transparent, text},
                  option.font, option.palette.color(QPalette::Mid));
    }
};

QString changedText() { return tr2(QStringLiteral("The rule list has changed"), QStringLiteral("规则列表已改变")); }

}  // namespace

// The returned function keeps its own copies of the host and the managers, so it can be called
// repeatedly, with a new form for each call.
ShowDnsRuleForm showDnsRuleForm(FormDialogHost host, store::DatabaseManagers managers)
{
    return [host, managers](const QString& title, const std::optional<zuel::DnsRuleConfig>& rule, StoreDnsRule store) {
        auto* form = new DnsRuleForm(rule, managers);
        FormDialogRequest request;
        request.form = form;
        request.title = title;
        request.save = resultFormSave<zuel::DnsRuleConfig>(*form, std::move(store));
        (void)showFormDialog(host, std::move(request));
    };
}

DnsRuleListEditor::DnsRuleListEditor(ShowDnsRuleForm showForm, OnChanged onChanged, QWidget* parent)
    : QWidget(parent), m_showForm(std::move(showForm)), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("dnsRuleListEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* add = new QPushButton(tr2(QStringLiteral("Add DNS Rule"), QStringLiteral("添加DNS规则")), this);
    add->setObjectName(QStringLiteral("addDnsRule"));
    add->setProperty("variant", QStringLiteral("tonal"));
    connect(add, &QPushButton::clicked, this, &DnsRuleListEditor::addRule);
    layout->addWidget(add, 0, Qt::AlignLeft);

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("dnsRuleListFrame"));
    // The selector names this one frame, so the border is not inherited by the list inside it,
    // which is a QFrame too.
    m_frame->setStyleSheet(QStringLiteral("QFrame#dnsRuleListFrame { border: 1px solid palette(mid); border-radius: 10px; }"));
    auto* frameLayout = new QVBoxLayout(m_frame);
    // One pixel of margin keeps the rows from covering the border.
    frameLayout->setContentsMargins(1, 1, 1, 1);
    m_model = new DnsRuleListModel(this);
    m_list = new RouterRuleListView(m_frame);
    m_list->setObjectName(QStringLiteral("dnsRuleList"));
    m_delegate = new DnsRuleDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    m_list->setModel(m_model);
    frameLayout->addWidget(m_list);
    layout->addWidget(m_frame);
    connect(m_list, &RouterRuleListView::editRequested, this, &DnsRuleListEditor::editRule);
    connect(m_list, &RouterRuleListView::deleteRequested, this, &DnsRuleListEditor::deleteRule);
    connect(m_list, &RouterRuleListView::moveRequested, this, &DnsRuleListEditor::moveRule);
    showRules();
}

// The list is rebuilt when the mode id or the rules differ. Sharing the same message is tested
// first because it is cheap; only otherwise are both messages serialized and compared.
void DnsRuleListEditor::setMode(const store::CustomRouteMode& mode)
{
    // The mode as stored after this editor's own change: nothing to show again. Equal
    // rules in another message leave the shown message, which the list reads.
    const bool same =
        mode.id == m_modeId && (mode.dnsRules.sharesWith(m_rules) || mode.dnsRules->SerializeAsString() == m_rules->SerializeAsString());
    m_modeId = mode.id;
    if (same)
        return;
    // The model still points at the previous message after this assignment, so showRules() must
    // come right after it.
    m_rules = mode.dnsRules;
    showRules();
}

void DnsRuleListEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    followLayout();
}

// Runs at each resize but acts just when the layout crosses between wide and compact. Row height
// changes with it, so showRules() resets the model and computes the list height anew.
void DnsRuleListEditor::followLayout()
{
    const bool stacked = isCompactLayout(*this);
    if (stacked == m_delegate->isStacked())
        return;
    m_delegate->setStacked(stacked);
    showRules();
}

void DnsRuleListEditor::showRules()
{
    m_model->setRules(&*m_rules);
    m_frame->setVisible(m_rules->rules_size() > 0);
    // Up to eight rows take their room; more scroll inside the frame.
    const int rowHeight = m_delegate->isStacked() ? RouterRuleDelegate::kStackedRowHeight : RouterRuleDelegate::kRowHeight;
    // With 3 rules the list is three rows high; with 20 it stays at eight rows and scrolls.
    m_list->setFixedHeight(std::min(m_rules->rules_size(), 8) * rowHeight);
}

QFuture<void> DnsRuleListEditor::commit(const ModeChange& change)
{
    // The changed mode comes back through setMode.
    return m_onChanged(change);
}

void DnsRuleListEditor::addRule()
{
    m_showForm(tr2(QStringLiteral("Add DNS Rule"), QStringLiteral("添加DNS规则")), std::nullopt,
               [this, guard = QPointer<DnsRuleListEditor>(this), id = m_modeId](const zuel::DnsRuleConfig& rule) -> QFuture<void> {
                   // The user may have switched modes, or the editor may be gone, while the form
                   // was open. The guard is tested first because m_modeId can be read only from a
                   // living editor.
                   if (!guard || m_modeId != id)
                       return failedFuture(Error(changedText()));
                   return commit([&rule](store::CustomRouteMode& mode) { insertRuleAtTop(mode.dnsRules.edit(), rule); });
               });
}

void DnsRuleListEditor::editRule(int position)
{
    if (position < 0 || position >= m_rules->rules_size())
        return;
    const qint64 id = m_modeId;
    // The rule is copied into the optional argument, so work in the form does not touch the rules
    // shown in the list.
    m_showForm(tr2(QStringLiteral("Edit Rule"), QStringLiteral("编辑规则")), m_rules->rules(position),
               [this, guard = QPointer<DnsRuleListEditor>(this), id, position](const zuel::DnsRuleConfig& rule) -> QFuture<void> {
                   // The editor went, or shows another mode or fewer rules by now.
                   if (!guard || m_modeId != id || position >= m_rules->rules_size())
                       return failedFuture(Error(changedText()));
                   // The built rule replaces the entry as a whole; nothing is merged with the old
                   // one.
                   return commit([&rule, position](store::CustomRouteMode& mode) { *mode.dnsRules.edit().mutable_rules(position) = rule; });
               });
}

void DnsRuleListEditor::deleteRule(int position)
{
    if (position < 0 || position >= m_rules->rules_size())
        return;
    (void)commit([position](store::CustomRouteMode& mode) { removeRule(mode.dnsRules.edit(), position); });
}

// The routing:: prefix is needed below, since this member hides the free function of the same
// name.
void DnsRuleListEditor::moveRule(int from, int to)
{
    (void)commit([from, to](store::CustomRouteMode& mode) { routing::moveRule(mode.dnsRules.edit(), from, to); });
}

}  // namespace kaliro::routing
