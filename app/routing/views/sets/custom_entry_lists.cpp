/*
 * Shows the entries of one set as chips and passes the user's additions and removals to a
 * SetEntryList. The base constructor wires the view, the model and the error label together; each
 * subclass picks an entry family and opens its own dialog in addEntries(). An accepted dialog's
 * result goes to an add or import call, whose future runs through report(). Load state comes back
 * the other way: the list signals changed, and follow() puts either the chips or the error on top
 * of the stack.
 */
#include "app/routing/views/sets/custom_entry_lists.h"

#include "app/base/app_logger.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/routing/views/conditions/condition_chips.h"
#include "app/routing/views/sets/chip_flow_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kaliro::routing {

CustomEntryList::CustomEntryList(SetEntryFamily family, const QString& title, SetListServices services, QString setName, bool showTitle,
                                 bool compact, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    // The `services` parameter was moved from in the initializer list, so the body has to read
    // m_services.
    m_entries = new SetEntryList(family, m_services.managers, m_services.core, std::move(setName), this);
    m_entries->setTrailingAdd(compact);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (!compact) {
        auto* header = new QHBoxLayout();
        if (showTitle) {
            auto* label = editorTitle(title, this);
            label->setObjectName(QStringLiteral("listTitle"));
            header->addWidget(label);
        }
        header->addStretch(1);
        QToolButton* add = addButton(this);
        add->setObjectName(QStringLiteral("listAddButton"));
        add->setToolTip(tr2(QStringLiteral("Add"), QStringLiteral("添加")));
        // addEntries() is pure virtual in this class, so it must not be called from this
        // constructor. The lambda runs on a click, when the subclass is complete.
        connect(add, &QToolButton::clicked, this, [this] { addEntries(); });
        header->addWidget(add);
        column->addLayout(header);
    }
    m_stack = new QStackedWidget(this);
    m_view = new ChipFlowView(m_stack);
    m_view->setModel(&m_entries->model());
    // The chips are measured with the items, off the UI thread.
    m_entries->setMeasure(m_view->measure());
    // A measure handed over earlier does not follow the view, so it is passed again on each
    // signal; otherwise new items would keep getting widths from the old one.
    connect(m_view, &ChipFlowView::measureChanged, this, [this] { m_entries->setMeasure(m_view->measure()); });
    m_stack->addWidget(m_view);
    m_error = new QLabel(m_stack);
    m_error->setObjectName(QStringLiteral("loadError"));
    // Error text is shown literally, so markup inside it is not interpreted.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_error->setProperty("textStyle", QStringLiteral("error"));
    m_stack->addWidget(m_error);
    column->addWidget(m_stack, 1);
    connect(m_view, &ChipFlowView::addRequested, this, [this] { addEntries(); });
    connect(m_view, &ChipFlowView::removeRequested, this, [this](qint64 id) { report(m_entries->removeEntry(id), "deleteEntry error"); });
    connect(m_entries, &SetEntryList::changed, this, &CustomEntryList::follow);
    // The connection only hears later changes, so the state at construction is taken once by hand.
    follow();
}

// Asks the stack and not the label: follow() leaves the old text in the label when a later load
// succeeds, and that text must not be reported then.
QString CustomEntryList::loadErrorText() const { return m_stack->currentWidget() == m_error ? m_error->text() : QString(); }

void CustomEntryList::follow()
{
    if (const std::optional<QString>& error = m_entries->loadError()) {
        m_error->setText(tr2(QStringLiteral("Failed to load the entries: %1"), QStringLiteral("加载条目失败：%1")).arg(*error));
        m_stack->setCurrentWidget(m_error);
    } else {
        m_stack->setCurrentWidget(m_view);
    }
}

void CustomEntryList::showDialog(RuleFileDialog* dialog)
{
    // Set before the branch, so a dialog shown by the services' own function is deleted on close
    // just like one opened here.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (m_services.showDialog)
        m_services.showDialog(dialog);
    else
        dialog->open();
}

void CustomEntryList::report(QFuture<void> write, const char* tag)
{
    // Success needs no action here. On failure the same text goes to the log, under `tag`, and to
    // the snackbar.
    whenFinished(write, this, [tag](Outcome<void> outcome) {
        if (outcome.ok())
            return;
        const QString text = errorText(outcome.error);
        appLogger().error(QString::fromLatin1(tag), text);
        showSnackbar(text);
    });
}

CustomDomainList::CustomDomainList(SetListServices services, QString setName, bool showTitle, bool compact, QWidget* parent)
    : CustomEntryList(SetEntryFamily::domain, tr2(QStringLiteral("Domain"), QStringLiteral("域名")), std::move(services),
                      std::move(setName), showTitle, compact, parent)
{
    setObjectName(QStringLiteral("customDomainList"));
}

void CustomDomainList::addEntries()
{
    auto* dialog = new AddEntriesDialog(true, services().dialogs, window());
    // result() is the dialog's own optional variant, not the integer of QDialog. It can still be
    // read here because closing deletes the dialog later, through the event loop.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (!dialog->result())
            return;
        // One typed domain and a list read from a file are different alternatives of the variant
        // and take different write paths. An empty list writes nothing.
        if (const auto* typed = std::get_if<zuel::common::geo::Domain>(&*dialog->result()))
            report(entries().addDomain(*typed), "addDomain error");
        else if (const auto* file = std::get_if<QList<zuel::common::geo::Domain>>(&*dialog->result()); file && !file->isEmpty())
            report(entries().importDomains(*file), "importDomains error");
    });
    showDialog(dialog);
}

CustomAppList::CustomAppList(SetListServices services, QString setName, bool showTitle, bool compact, QWidget* parent)
    : CustomEntryList(SetEntryFamily::app, tr2(QStringLiteral("App"), QStringLiteral("应用")), std::move(services), std::move(setName),
                      showTitle, compact, parent),
      m_compact(compact)
{
    setObjectName(QStringLiteral("customAppList"));
    // The view turns to rows with the items made for them, not before.
    connect(&entries(), &SetEntryList::changed, this, [this] {
        // Rows and grouping are opposites, so equal values mean the view is out of step. Widened
        // from 500 to 700, appsGrouped() turns true while rows() is still true, and setRows(false)
        // follows; once they differ, later signals change nothing.
        if (view().rows() == entries().appsGrouped())
            view().setRows(!entries().appsGrouped());
    });
}

void CustomAppList::resizeEvent(QResizeEvent* event)
{
    CustomEntryList::resizeEvent(event);
    // Below 600 of its own width: one app per row with its type under it.
    entries().setAppsGrouped(event->size().width() >= 600);
}

void CustomAppList::addEntries()
{
    auto* dialog = new AddAppDialog(services().dialogs, window());
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (!dialog->result())
            return;
        // The same split as for domains: a single app is added, a non-empty list is imported.
        if (const auto* typed = std::get_if<zuel::AppId>(&*dialog->result()))
            report(entries().addApp(*typed), "addApp error");
        else if (const auto* file = std::get_if<QList<zuel::AppId>>(&*dialog->result()); file && !file->isEmpty())
            report(entries().importApps(*file), "importApps error");
    });
    showDialog(dialog);
}

CustomCidrList::CustomCidrList(SetListServices services, QString setName, bool showTitle, bool compact, QWidget* parent)
    : CustomEntryList(SetEntryFamily::ip, QStringLiteral("IP"), std::move(services), std::move(setName), showTitle, compact, parent)
{
    setObjectName(QStringLiteral("customCidrList"));
}

void CustomCidrList::addEntries()
{
    auto* dialog = new AddEntriesDialog(false, services().dialogs, window());
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (!dialog->result())
            return;
        // Only a list of CIDRs is handled, with no single-value branch; an empty list starts no
        // write.
        if (const auto* cidrs = std::get_if<QList<zuel::common::geo::CIDR>>(&*dialog->result()); cidrs && !cidrs->isEmpty())
            report(entries().addCidrs(*cidrs), "addCidrs error");
    });
    showDialog(dialog);
}

}  // namespace kaliro::routing
