/*
 * Lets the user add route set entries by typing one or by importing a rule file. RuleFileDialog
 * owns the buttons, the page stack and the import, while the two subclasses supply the form, read
 * it in add() and convert a parsed file in takeParsed(). Both ways store m_result before accept(),
 * so an accepted dialog has a result. The busy flag blocks typing and importing from finishing at
 * the same time, and the closed flag stops a late import from touching the result.
 */
#include "app/routing/views/sets/add_entries_dialog.h"

#include "app/base/flow.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/views/busy_spinner.h"
#include "app/base/views/dialog_buttons.h"
#include "app/base/views/theme_icons.h"
#include "app/routing/rules/condition_labels.h"
#include "app/routing/rules/set_entry_text.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kaliro::routing {
namespace {

QString addEntriesTitle() { return tr2(QStringLiteral("Add"), QStringLiteral("添加")); }

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

PickRuleFile systemRuleFilePicker()
{
    return [](QWidget* parent) -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(parent, tr2(QStringLiteral("Select From File"), QStringLiteral("从文件中选择")));
        // The file dialog returns an empty path when cancelled.
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
}

RuleFileDialog::RuleFileDialog(AddEntriesServices services, QWidget* parent) : QDialog(parent), m_services(std::move(services))
{
    setWindowTitle(addEntriesTitle());
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    auto* title = new QLabel(addEntriesTitle(), this);
    title->setProperty("textStyle", QStringLiteral("title"));
    column->addWidget(title);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);
    auto* busy = new QWidget(m_stack);
    auto* busyColumn = new QVBoxLayout(busy);
    busyColumn->addStretch(1);
    busyColumn->addWidget(new BusySpinner(28, busy), 0, Qt::AlignCenter);
    busyColumn->addStretch(1);
    // The spinner is page 0 only until setForm puts the form in front of it; from then on it is
    // page 1, as setBusy expects.
    m_stack->addWidget(busy);
    auto* cancel = new QPushButton(tr2(QStringLiteral("Cancel"), QStringLiteral("取消")), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* confirm = new QPushButton(addEntriesTitle(), this);
    confirm->setObjectName(QStringLiteral("addButton"));
    confirm->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // add() is virtual and runs on a click, by which time the subclass is fully constructed.
    connect(confirm, &QPushButton::clicked, this, [this] { add(); });
    column->addLayout(newDialogButtonRow(cancel, confirm));
}

// Each subclass calls this once, at the end of its constructor. A second call would push the
// spinner to page 2, and setBusy would show the old form instead.
void RuleFileDialog::setForm(QWidget* form)
{
    auto* page = new QWidget(m_stack);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(form);
    auto* file = new QPushButton(tr2(QStringLiteral("Select From File"), QStringLiteral("从文件中选择")), page);
    file->setObjectName(QStringLiteral("selectFromFile"));
    file->setProperty("variant", QStringLiteral("text"));
    file->setIcon(themedIcon(QStringLiteral("add"), palette().color(QPalette::ButtonText)));
    connect(file, &QPushButton::clicked, this, [this] { selectFromFile(); });
    column->addWidget(file, 0, Qt::AlignLeft);
    column->addStretch(1);
    m_stack->insertWidget(0, page);
    // Inserting in front leaves the spinner as the current page, so the form has to be chosen
    // explicitly.
    m_stack->setCurrentIndex(0);
}

void RuleFileDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_stack->setCurrentIndex(busy ? 1 : 0);
}

// Both accept and reject end here, so the flag covers every button and the window's own close.
void RuleFileDialog::done(int result)
{
    m_closed = true;
    QDialog::done(result);
}

void RuleFileDialog::selectFromFile()
{
    if (m_busy || m_closed)
        return;
    // Without a picker this behaves like a cancelled choice.
    const std::optional<QString> path = m_services.pick ? m_services.pick(this) : std::nullopt;
    // The picker can run its own event loop, in which the dialog may get closed, so the flag is
    // read again.
    if (!path || m_closed)
        return;
    setBusy(true);
    // The parse step captures its own copy of the function rather than the dialog, so it does not
    // depend on the dialog's members.
    ParseRuleFile parse = m_services.parse;
    QFuture<zuel::api::ParseClashRuleFileResponse> parsed =
        flow(QCoreApplication::instance(), readRuleFile(*path)).then([parse](const QByteArray& content) { return parse(content); }).future();
    whenFinished(parsed, this, [this](Outcome<zuel::api::ParseClashRuleFileResponse> outcome) {
        if (m_closed)
            return;  // closed while the core parsed: the result goes nowhere
        // Back to the form before the outcome is judged, so after an error the user finds the
        // typed text again and can retry.
        setBusy(false);
        QString error;
        if (!outcome.ok())
            error = errorText(outcome.error);
        else if (std::optional<QString> malformed = malformedRuleEntry(*outcome.value))
            error = *malformed;
        if (!error.isEmpty()) {
            showSnackbar(error);
            return;
        }
        // Reached only when the whole reply passed the check, so no part of a malformed file is
        // taken.
        takeParsed(*outcome.value);
        accept();
    });
}

AddEntriesDialog::AddEntriesDialog(bool isDomainMode, AddEntriesServices services, QWidget* parent)
    : RuleFileDialog(std::move(services), parent), m_domainMode(isDomainMode)
{
    setObjectName(QStringLiteral("addEntriesDialog"));
    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Each mode creates only its own fields and leaves the other mode's pointers null; setText,
    // chooseType and fieldError rely on that to tell which fields exist.
    if (m_domainMode) {
        column->addWidget(fieldLabel(tr2(QStringLiteral("Domain"), QStringLiteral("域名")), form));
        m_domain = new QLineEdit(form);
        m_domain->setObjectName(QStringLiteral("domainField"));
        column->addWidget(m_domain);
        column->addSpacing(10);
        column->addWidget(fieldLabel(tr2(QStringLiteral("Type"), QStringLiteral("类型")), form));
        m_type = new QComboBox(form);
        m_type->setObjectName(QStringLiteral("typeField"));
        // The enum number travels as item data, so add() and chooseType() depend neither on the
        // order of the items nor on the language of their labels.
        for (const auto type : {zuel::common::geo::Plain, zuel::common::geo::Regex, zuel::common::geo::RootDomain, zuel::common::geo::Full})
            m_type->addItem(domainTypeLabel(type), int(type));
        column->addWidget(m_type);
    } else {
        column->addWidget(fieldLabel(QStringLiteral("IP"), form));
        m_lines = new QPlainTextEdit(form);
        m_lines->setObjectName(QStringLiteral("cidrField"));
        m_lines->setPlaceholderText(QStringLiteral("10.0.0.0/24"));
        // Room for five lines of text; the 14 pixels are added for the space around them.
        m_lines->setFixedHeight(m_lines->fontMetrics().lineSpacing() * 5 + 14);
        column->addWidget(m_lines);
        m_error = new QLabel(form);
        m_error->setObjectName(QStringLiteral("fieldError"));
        m_error->setProperty("textStyle", QStringLiteral("error"));
        m_error->setVisible(false);
        column->addWidget(m_error);
    }
    setMinimumWidth(360);
    setForm(form);
}

void AddEntriesDialog::setText(const QString& text)
{
    if (m_domain)
        m_domain->setText(text);
    else
        m_lines->setPlainText(text);
}

void AddEntriesDialog::chooseType(zuel::common::geo::DomainType type)
{
    // IP mode has no type box, so the call does nothing there.
    if (m_type)
        m_type->setCurrentIndex(m_type->findData(int(type)));
}

// isVisible() also requires the dialog itself to be shown; before that the text is empty even if
// an error was set.
QString AddEntriesDialog::fieldError() const { return m_error && m_error->isVisible() ? m_error->text() : QString(); }

void AddEntriesDialog::add()
{
    // The Add button lies outside the page stack and stays clickable during an import, so the
    // import is guarded here.
    if (isBusy())
        return;
    if (m_domainMode) {
        if (m_domain->text().isEmpty())
            return;
        zuel::common::geo::Domain domain;
        domain.set_type(zuel::common::geo::DomainType(m_type->currentData().toInt()));
        domain.set_value(m_domain->text().toStdString());
        // A typed domain is stored as a single Domain, an imported file as a list, so the reader
        // of result() must handle both alternatives.
        m_result = domain;
        accept();
        return;
    }
    const QString text = m_lines->toPlainText();
    const std::optional<QString> error = cidrLinesError(text);
    // Set on each attempt, so a message from an earlier one disappears once the lines are valid.
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    // Empty input shows no message unless cidrLinesError reports one, but it never closes the
    // dialog.
    if (error || text.isEmpty())
        return;
    // Parsed only after the check above has passed for the same text.
    m_result = parseCidrLines(text);
    accept();
}

void AddEntriesDialog::takeParsed(const zuel::api::ParseClashRuleFileResponse& response)
{
    // Only the kind that matches the mode is kept: a file with both domains and networks gives
    // just its domains in domain mode.
    if (m_domainMode)
        m_result = QList<zuel::common::geo::Domain>(response.domains().begin(), response.domains().end());
    else
        m_result = QList<zuel::common::geo::CIDR>(response.cidrs().begin(), response.cidrs().end());
}

AddAppDialog::AddAppDialog(AddEntriesServices services, QWidget* parent) : RuleFileDialog(std::move(services), parent)
{
    setObjectName(QStringLiteral("addAppDialog"));
    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_value = new QPlainTextEdit(form);
    m_value->setObjectName(QStringLiteral("appField"));
    m_value->setFixedSize(400, m_value->fontMetrics().lineSpacing() * 2 + 14);
    column->addWidget(m_value);
    auto* note = fieldLabel(tr2(QStringLiteral("Case Insensitive"), QStringLiteral("不区分大小写")), form);
    note->setProperty("textStyle", QStringLiteral("caption"));
    column->addWidget(note);
    column->addSpacing(12);
    column->addWidget(fieldLabel(tr2(QStringLiteral("Type"), QStringLiteral("类型")), form));
    m_type = new QComboBox(form);
    m_type->setObjectName(QStringLiteral("typeField"));
    for (const auto type : {zuel::Keyword, zuel::Prefix, zuel::Exact})
        m_type->addItem(appIdTypeLabel(type), int(type));
    // Connected after the items were added, so selecting the first one has not triggered it; the
    // placeholder is therefore set once by hand below.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { m_value->setPlaceholderText(hint()); });
    column->addWidget(m_type);
    m_value->setPlaceholderText(hint());
    setForm(form);
}

QString AddAppDialog::hint() const
{
    // The example follows the selected type: a bare name for Keyword, a folder path for Prefix, a
    // full program path for Exact.
    switch (m_type->currentData().toInt()) {
    case zuel::Keyword: return QStringLiteral("chrome");
    case zuel::Prefix: return QStringLiteral("C:\\Program Files\\Docker\\Docker");
    case zuel::Exact: return QStringLiteral("C:\\Program Files\\Docker\\Docker\\Docker Desktop.exe");
    default: return QStringLiteral("Unknown");
    }
}

void AddAppDialog::setText(const QString& text) { m_value->setPlainText(text); }

void AddAppDialog::chooseType(zuel::AppIdType type) { m_type->setCurrentIndex(m_type->findData(int(type))); }

void AddAppDialog::add()
{
    // The text box is multi-line, but its whole text becomes one matcher; it is not split into
    // lines.
    if (isBusy() || m_value->toPlainText().isEmpty())
        return;
    zuel::AppId app;
    app.set_type(zuel::AppIdType(m_type->currentData().toInt()));
    app.set_value(m_value->toPlainText().toStdString());
    m_result = app;
    accept();
}

void AddAppDialog::takeParsed(const zuel::api::ParseClashRuleFileResponse& response)
{
    // The list alternative, even for one entry, which tells an import from a typed matcher.
    m_result = QList<zuel::AppId>(response.appids().begin(), response.appids().end());
}

}  // namespace kaliro::routing
