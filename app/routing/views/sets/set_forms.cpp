/*
 * Builds the forms that edit domain sets, IP sets, their large combinations and app set names. A
 * form copies the given set into its own lists or config, and buildResult() turns these back into
 * a value, or nullopt while the name is empty. The lists are the state and the chips are throwaway
 * widgets: a change edits the list, then a rebuild deletes the row's widgets and makes new ones. A
 * rebuild asked for by a widget inside the row is queued, since that widget would otherwise be
 * deleted during its own handler. Only SetNameDialog starts a write, through the function it is
 * given.
 */
#include "app/routing/views/sets/set_forms.h"

#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/views/deletable_text_entry.h"
#include "app/base/views/dialog_buttons.h"
#include "app/base/views/flow_layout.h"
#include "app/base/views/labeled_divider.h"
#include "app/base/views/theme_icons.h"
#include "app/routing/control/condition_lists.h"
#include "app/routing/control/set_entry_list.h"
#include "app/routing/rules/routing_display_names.h"
#include "app/routing/rules/set_entry_text.h"
#include "app/routing/views/conditions/condition_chips.h"
#include "app/routing/views/conditions/domain_set_chooser.h"
#include "app/routing/views/sets/chip_flow_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kaliro::routing {
namespace {

QString setDisplayName(const QString& name)
{
    // For display only: the lists and menu callbacks keep the stored name. With no localization
    // loaded, the language of a default AppLocalizations is used.
    return builtInSetDisplayName(name, currentLocalizations().value_or(AppLocalizations{}).language);
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget* chipRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    // Constructing the layout with `row` installs it there, so row->layout() finds it from the
    // next line on.
    new FlowLayout(row, 6, 6);
    row->layout()->setContentsMargins(0, 0, 0, 0);
    return row;
}

// Deletes the widgets at once, so it must not run inside a signal of one of them. A layout item
// does not own its widget: both are deleted, the widget first because the item holds the pointer
// to it. takeAt(0) gives null once the row is empty, which ends the loop.
void clearRow(QWidget* row)
{
    while (QLayoutItem* item = row->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// The chips of a text list, each removing its own entry (by position).
void fillTextChips(QWidget* row, QStringList& values, const std::function<void()>& changed, bool deletable = true,
                   const std::function<QString(const QString&)>& label = {})
{
    clearRow(row);
    for (qsizetype i = 0; i < values.size(); ++i) {
        std::function<void()> remove;
        // Holds `values` by reference, so the list must outlive the chips. Going by position lets
        // one of two equal entries be removed, but it also means `changed` has to rebuild the row:
        // in a, b, c, removing position 1 moves c to 1 while its chip still holds 2.
        if (deletable)
            remove = [&values, i, changed] {
                values.removeAt(i);
                // Queued because `changed` rebuilds the row and so deletes the chip whose handler
                // is running.
                QMetaObject::invokeMethod(
                    qApp, [changed] { changed(); }, Qt::QueuedConnection);
            };
        row->layout()->addWidget(new DeletableTextEntry(label ? label(values[i]) : values[i], remove, row));
    }
}

// A field with a tonal add button after it.
QLineEdit* fieldWithAdd(const QString& placeholder, QVBoxLayout* column, QWidget* parent, const std::function<void()>& add)
{
    auto* row = new QHBoxLayout();
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    row->addWidget(field, 1);
    QToolButton* button = addButton(parent);
    // `add` is tied to the button alone. Callers' lambdas read the field through a member that is
    // assigned only when this function returns, which works because a click comes later.
    QObject::connect(button, &QToolButton::clicked, parent, add);
    row->addWidget(button);
    column->addLayout(row);
    return field;
}

// Entries shown read only in the lists' painted flow, with their groups' colours.
ChipFlowView* entryPreview(QWidget* parent)
{
    auto* view = new ChipFlowView(parent);
    // The view is the model's parent and so owns it. fillPreview() casts the view's model to this
    // type without a check, so a preview must keep an EntryItemModel.
    view->setModel(new EntryItemModel(view));
    view->setMinimumHeight(120);
    view->setMaximumHeight(260);
    return view;
}

// Shows the items of the rows once read, made and measured on a pool thread (a set can
// hold a million entries); the labels are taken here, in the UI's language.
template <typename Row, typename Make>
void fillPreview(ChipFlowView* view, QFuture<QList<Row>> rows, Make make)
{
    auto* model = static_cast<EntryItemModel*>(view->model());
    // Captures all it needs by value and does not touch the view, since it runs on a pool thread.
    // Measuring comes after making because the widths belong to the finished items.
    auto items = [make, labels = entryLabels(), measure = view->measure()](const QList<Row>& read) {
        QList<EntryItem> made = make(read, labels);
        measure(made);
        return made;
    };
    // Back from the pool, the items replace the model's content in one step. After a failed read
    // the model keeps what it had.
    whenFinished(thenOnPool(std::move(rows), std::move(items)), view, [model](Outcome<QList<EntryItem>> outcome) {
        if (outcome.ok())
            model->setItems(std::move(*outcome.value));
    });
}

void setRepeated(google::protobuf::RepeatedPtrField<std::string>* field, const QStringList& values)
{
    // Cleared first, so the field ends up equal to `values` and does not grow by them.
    field->Clear();
    for (const QString& value : values)
        *field->Add() = value.toStdString();
}

// Appends to `to`, and takes one occurrence out of `from`.
void moveName(google::protobuf::RepeatedPtrField<std::string>* to, google::protobuf::RepeatedPtrField<std::string>* from,
              const QString& name)
{
    *to->Add() = name.toStdString();
    // Only the first match goes: taking a out of a, b, a leaves b, a. The loop stops there because
    // the erase shifts the later positions. A name that `from` does not hold is still appended to
    // `to`.
    for (int i = 0; i < from->size(); ++i)
        if (from->Get(i) == name.toStdString()) {
            from->erase(from->begin() + i);
            break;
        }
}

QVBoxLayout* formColumn(QWidget* form)
{
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    return column;
}

}  // namespace

// Edits the two name lists in place through the pointers, so they must outlive this object. Index
// 0 is the include list and 1 the exclude list throughout. The constructor makes only titles and
// empty rows; the owner has to call rebuild() to fill them.
LargeSetMembers::LargeSetMembers(QWidget* form, QVBoxLayout* column, Names* in, Names* ex, AddControl addControl)
    : m_form(form), m_names{in, ex}, m_addControl(std::move(addControl))
{
    column->addWidget(editorTitle(tr2(QStringLiteral("Include"), QStringLiteral("包含")), form));
    m_rows[0] = chipRow(form);
    column->addWidget(m_rows[0]);
    column->addWidget(editorTitle(tr2(QStringLiteral("Exclude"), QStringLiteral("排除")), form));
    m_rows[1] = chipRow(form);
    column->addWidget(m_rows[1]);
}

void LargeSetMembers::choose(int list, const QString& name)
{
    // 1 - list is the opposite list: including (0) takes the name out of list 1, excluding (1)
    // takes it out of list 0, so a name chosen on one side leaves the other.
    moveName(m_names[list], m_names[1 - list], name);
    rebuildLater();
}

// Later: the chip or menu that asked is among the widgets a rebuild deletes.
void LargeSetMembers::rebuildLater()
{
    QMetaObject::invokeMethod(
        m_form, [this] { rebuild(); }, Qt::QueuedConnection);
}

void LargeSetMembers::rebuild()
{
    // Both rows are made anew each time, because a choice can change both lists at once.
    for (int list = 0; list < 2; ++list) {
        QWidget* row = m_rows[list];
        Names* names = m_names[list];
        clearRow(row);
        for (int i = 0; i < names->size(); ++i)
            row->layout()->addWidget(new DeletableTextEntry(
                setDisplayName(QString::fromStdString(names->Get(i))),
                [this, names, at = i] {
                    // A chip keeps its position until the queued rebuild. With two names, once
                    // position 0 is erased the list has size 1, so the chip holding 1 fails this
                    // check instead of erasing past the end.
                    if (at < names->size())
                        names->erase(names->begin() + at);
                    rebuildLater();
                },
                row));
        // The add control is the last widget of the row and is deleted with it, so the factory is
        // called again on each rebuild and gets the current names.
        row->layout()->addWidget(m_addControl(row, list, *names, [this, list](const QString& name) { choose(list, name); }));
    }
}

SetNameField::SetNameField(const QString& label, const QString& text, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(plainLabel(label, this));
    m_edit = new QLineEdit(text, this);
    m_edit->setObjectName(QStringLiteral("setNameField"));
    column->addWidget(m_edit);
    m_error = plainLabel(tr2(QStringLiteral("Name cannot be empty"), QStringLiteral("名称不能为空")), this);
    m_error->setProperty("textStyle", QStringLiteral("error"));
    m_error->setVisible(false);
    column->addWidget(m_error);
    auto* help = plainLabel(tr2(QStringLiteral("Set name cannot be duplicated"), QStringLiteral("集合的名称不能重复")), this);
    help->setProperty("textStyle", QStringLiteral("caption"));
    column->addWidget(help);
}

QString SetNameField::text() const { return m_edit->text(); }

// Tests for emptiness only, so a name of blanks passes and duplicates are not looked for. It also
// updates the error label, which a later successful call hides again.
bool SetNameField::validate()
{
    m_error->setVisible(m_edit->text().isEmpty());
    return !m_edit->text().isEmpty();
}

// Works on a list shared with the owning form, so each edit is at once visible to the form's
// buildResult(). The list must be filled before construction, because the constructor draws the
// rows.
ClashRuleUrlsEditor::ClashRuleUrlsEditor(std::shared_ptr<QStringList> urls, QWidget* parent) : QWidget(parent), m_urls(std::move(urls))
{
    setObjectName(QStringLiteral("clashRuleUrlsEditor"));
    auto* column = formColumn(this);
    column->addWidget(new LabeledDivider(QStringLiteral("Clash Rules"), this));
    auto* rows = new QWidget(this);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(rows);
    column->addWidget(plainLabel(QStringLiteral("Clash Rules Urls"), this));
    m_field = fieldWithAdd(QStringLiteral("https://example.com/clash-rules"), column, this, [this] { addTyped(); });
    m_field->setObjectName(QStringLiteral("clashRuleUrlField"));
    auto* help = plainLabel(tr2(QStringLiteral("Only Clash Rule files are supported"), QStringLiteral("支持Clash Rule")), this);
    help->setProperty("textStyle", QStringLiteral("caption"));
    column->addWidget(help);
    rebuild();
}

void ClashRuleUrlsEditor::addTyped()
{
    const QString text = m_field->text();
    // Refused text stays in the field, where it can be corrected. The duplicate test compares
    // exact strings, so two spellings of one address both fit in the list.
    if (text.isEmpty() || m_urls->contains(text) || !isValidClashRuleUrl(text))
        return;
    *m_urls << text;
    m_field->clear();
    rebuild();
}

// Takes a URL that was typed but not added, under the same tests as addTyped(). The field is not
// cleared and the rows are not redrawn; a second call adds nothing, since the list then contains
// the text.
void ClashRuleUrlsEditor::takePending()
{
    const QString text = m_field->text();
    if (!text.isEmpty() && !m_urls->contains(text) && isValidClashRuleUrl(text))
        *m_urls << text;
}

void ClashRuleUrlsEditor::rebuild()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < m_urls->size(); ++i) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* url = plainLabel((*m_urls)[i], row);
        url->setWordWrap(true);
        line->addWidget(url, 1);
        auto* remove = new QToolButton(row);
        remove->setIcon(themedIcon(QStringLiteral("close"), palette().color(QPalette::ButtonText)));
        remove->setToolTip(tr2(QStringLiteral("Delete"), QStringLiteral("删除")));
        // Removal goes by value, unlike the position used for text chips: the editor adds no
        // duplicates, and a value stays right when earlier rows go. The copy keeps it independent
        // of the list.
        const QString value = (*m_urls)[i];
        connect(remove, &QToolButton::clicked, this, [this, value] {
            m_urls->removeOne(value);
            // The clicked button sits in a row that the rebuild deletes, so the rebuild waits for
            // the event loop.
            QMetaObject::invokeMethod(
                this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        line->addWidget(remove);
        m_rows->addWidget(row);
    }
}

AtomicDomainSetForm::AtomicDomainSetForm(const std::optional<store::AtomicDomainSet>& set, store::DatabaseManagers managers,
                                         QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("atomicDomainSetForm"));
    setMinimumWidth(400);
    // Without a set the form starts empty. A set without a GeoSite config gives an empty path and
    // no codes or attributes. This has to come before the URL editor is made, which draws m_urls
    // in its constructor.
    if (set) {
        m_filePath = set->geositeConfig ? QString::fromStdString(set->geositeConfig->filepath()) : QString();
        if (set->geositeConfig) {
            m_codes = texts(set->geositeConfig->codes());
            m_attributes = texts(set->geositeConfig->attributes());
        }
        *m_urls = set->clashRuleUrls.value_or(QStringList());
    }
    auto* column = formColumn(this);
    m_name = new SetNameField(tr2(QStringLiteral("Name"), QStringLiteral("名称")), set ? set->name : QString(), this);
    column->addWidget(m_name);
    column->addWidget(new LabeledDivider(QStringLiteral("GeoSite"), this));
    column->addWidget(plainLabel(QStringLiteral("GeoSite Codes"), this));
    m_codeChips = chipRow(this);
    column->addWidget(m_codeChips);
    m_codeField = fieldWithAdd(QStringLiteral("GeoSite Code"), column, this, [this] {
        // Taken as typed, also when empty or already listed.
        m_codes << m_codeField->text();
        m_codeField->clear();
        rebuildChips();
    });
    m_codeField->setObjectName(QStringLiteral("geositeCodeField"));
    column->addWidget(plainLabel(QStringLiteral("GeoSite Attributes"), this));
    m_attributeChips = chipRow(this);
    column->addWidget(m_attributeChips);
    m_attributeField = fieldWithAdd(QStringLiteral("GeoSite Attribute"), column, this, [this] {
        m_attributes << m_attributeField->text();
        m_attributeField->clear();
        rebuildChips();
    });
    m_urlEditor = new ClashRuleUrlsEditor(m_urls, this);
    column->addWidget(m_urlEditor);
    column->addWidget(new LabeledDivider(tr2(QStringLiteral("Domain"), QStringLiteral("域名")), this));
    ChipFlowView* domains = entryPreview(this);
    m_domains = domains;
    column->addWidget(domains);
    // Gives the preview the items made from no rows, which stay for a new set, while the read
    // runs, or if it fails.
    static_cast<EntryItemModel*>(domains->model())->setItems(domainEntryItems({}));
    if (set) {
        // Copied, so the filter can hold the name by value and does not depend on the caller's
        // set. The rows are looked up by the name the set had on opening, not by edits in the name
        // field.
        const QString name = set->name;
        fillPreview(domains, managers.geoDomains().where([name](const auto& f) { return f.domainSetName == name; }).getAll(),
                    [](const QList<store::GeoDomain>& rows, const EntryLabels& labels) { return domainEntryItems(rows, labels); });
    }
    column->addStretch(1);
    rebuildChips();
}

void AtomicDomainSetForm::rebuildChips()
{
    // The function passes itself on as the change callback: a removal queues this call, which
    // makes new chips with fresh positions.
    fillTextChips(m_codeChips, m_codes, [this] { rebuildChips(); });
    fillTextChips(m_attributeChips, m_attributes, [this] { rebuildChips(); });
}

// Makes a new set instead of changing the one passed in, so only what is assigned here reaches the
// result. The file path has no widget and is carried through in m_filePath.
std::optional<store::AtomicDomainSet> AtomicDomainSetForm::buildResult()
{
    m_urlEditor->takePending();
    if (!m_name->validate())
        return std::nullopt;
    // Copies, so that text still in the fields goes into the result without entering the form's
    // lists; a second call would otherwise append it again.
    QStringList codes = m_codes;
    QStringList attributes = m_attributes;
    // A code or attribute typed and not added is part of the set.
    if (!m_codeField->text().isEmpty())
        codes << m_codeField->text();
    if (!m_attributeField->text().isEmpty())
        attributes << m_attributeField->text();
    store::AtomicDomainSet set;
    set.name = m_name->text();
    store::GeositeConfig geosite;
    setRepeated(geosite.mutable_codes(), codes);
    setRepeated(geosite.mutable_attributes(), attributes);
    geosite.set_filepath(m_filePath.toStdString());
    set.geositeConfig = geosite;
    set.useBloomFilter = true;
    set.clashRuleUrls = *m_urls;
    return set;
}

AtomicIpSetForm::AtomicIpSetForm(const std::optional<store::AtomicIpSet>& set, store::DatabaseManagers managers, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("atomicIpSetForm"));
    setMinimumWidth(400);
    // The inverse flag and the file path have no widget in this form. They are kept in members
    // only so that buildResult() can hand them back unchanged.
    if (set) {
        m_filePath = set->geoIpConfig ? QString::fromStdString(set->geoIpConfig->filepath()) : QString();
        if (set->geoIpConfig)
            m_codes = texts(set->geoIpConfig->codes());
        m_inverse = set->inverse;
        *m_urls = set->clashRuleUrls.value_or(QStringList());
    }
    auto* column = formColumn(this);
    m_name = new SetNameField(tr2(QStringLiteral("Name"), QStringLiteral("名称")), set ? set->name : QString(), this);
    column->addWidget(m_name);
    column->addWidget(new LabeledDivider(QStringLiteral("GeoIP"), this));
    column->addWidget(plainLabel(QStringLiteral("GeoIP Codes"), this));
    m_codeChips = chipRow(this);
    column->addWidget(m_codeChips);
    m_codeField = fieldWithAdd(QStringLiteral("GeoIP Code"), column, this, [this] {
        // Empty text is ignored here, while the domain form's add buttons take it.
        if (m_codeField->text().isEmpty())
            return;
        m_codes << m_codeField->text();
        m_codeField->clear();
        rebuildChips();
    });
    m_codeField->setObjectName(QStringLiteral("geoipCodeField"));
    m_urlEditor = new ClashRuleUrlsEditor(m_urls, this);
    column->addWidget(m_urlEditor);
    column->addWidget(new LabeledDivider(QStringLiteral("IP"), this));
    ChipFlowView* cidrs = entryPreview(this);
    m_cidrs = cidrs;
    column->addWidget(cidrs);
    if (set) {
        // As in the domain form, the rows belong to the name the set was opened with, and a new
        // set reads nothing.
        const QString name = set->name;
        fillPreview(cidrs, managers.cidrs().where([name](const auto& f) { return f.ipSetName == name; }).getAll(),
                    [](const QList<store::Cidr>& rows, const EntryLabels& labels) { return cidrEntryItems(rows, labels); });
    }
    column->addStretch(1);
    rebuildChips();
}

void AtomicIpSetForm::rebuildChips()
{
    fillTextChips(m_codeChips, m_codes, [this] { rebuildChips(); });
}

std::optional<store::AtomicIpSet> AtomicIpSetForm::buildResult()
{
    m_urlEditor->takePending();
    if (!m_name->validate())
        return std::nullopt;
    // A fresh set again: a field added to AtomicIpSet needs a member and an assignment here, or an
    // edit would reset it to its default.
    store::AtomicIpSet set;
    set.name = m_name->text();
    set.inverse = m_inverse;
    store::GeoIpConfig geoip;
    geoip.set_filepath(m_filePath.toStdString());
    setRepeated(geoip.mutable_codes(), m_codes);  // a code left in the field is not taken
    set.geoIpConfig = geoip;
    set.clashRuleUrls = *m_urls;
    return set;
}

// m_config is a copy of the given config, and the member rows edit its name lists directly. The
// two text fields are merged in only by buildResult().
GreatDomainSetForm::GreatDomainSetForm(const std::optional<store::GreatDomainSetConfig>& config, store::DatabaseManagers managers,
                                       QWidget* parent)
    : QWidget(parent), m_config(config.value_or(store::GreatDomainSetConfig())), m_managers(managers)
{
    setObjectName(QStringLiteral("greatDomainSetForm"));
    auto* column = formColumn(this);
    m_name = new SetNameField(tr2(QStringLiteral("Name"), QStringLiteral("名称")), QString::fromStdString(m_config.name()), this);
    column->addWidget(m_name);
    column->addWidget(plainLabel(tr2(QStringLiteral("Mutually Exclusive Set Name"), QStringLiteral("互斥集合名称")), this));
    m_opposite = new QLineEdit(QString::fromStdString(m_config.oppositename()), this);
    m_opposite->setObjectName(QStringLiteral("oppositeNameField"));
    column->addWidget(m_opposite);
    auto* help = plainLabel(tr2(QStringLiteral("Set name cannot be duplicated"), QStringLiteral("集合的名称不能重复")), this);
    help->setProperty("textStyle", QStringLiteral("caption"));
    column->addWidget(help);
    // The choosers are made anew with each row, their rows read once each.
    m_members = std::make_unique<LargeSetMembers>(
        this, column, m_config.mutable_innames(), m_config.mutable_exnames(),
        [this](QWidget* row, int list, const LargeSetMembers::Names&, const std::function<void(const QString&)>& choose) {
            // The form keeps the chooser alive because only its button goes into the row.
            // Rebuilding a list assigns over its old chooser and so destroys it, after clearRow()
            // has emptied the row.
            m_choosers[list] = std::make_unique<DomainSetChooser>(m_managers, choose, row);
            return m_choosers[list]->button();
        });
    m_members->rebuild();
}

// Defaulted here, where DomainSetChooser is a complete type, as the deleter of its unique_ptr
// requires.
GreatDomainSetForm::~GreatDomainSetForm() = default;

void GreatDomainSetForm::include(const QString& name) { m_members->choose(0, name); }
void GreatDomainSetForm::exclude(const QString& name) { m_members->choose(1, name); }

std::optional<store::GreatDomainSetConfig> GreatDomainSetForm::buildResult()
{
    if (!m_name->validate())
        return std::nullopt;
    // The include and exclude names are already in m_config, so the copy needs just the two text
    // fields. m_config itself stays unchanged, and the call can be repeated.
    store::GreatDomainSetConfig config = m_config;
    config.set_name(m_name->text().toStdString());
    config.set_oppositename(m_opposite->text().toStdString());
    return config;
}

GreatIpSetForm::GreatIpSetForm(const std::optional<store::GreatIpSetConfig>& config, store::DatabaseManagers managers, QWidget* parent)
    : QWidget(parent), m_config(config.value_or(store::GreatIpSetConfig()))
{
    setObjectName(QStringLiteral("greatIpSetForm"));
    auto* column = formColumn(this);
    m_name = new SetNameField(tr2(QStringLiteral("Name"), QStringLiteral("名称")), QString::fromStdString(m_config.name()), this);
    column->addWidget(m_name);
    // Only the small IP sets not yet in the row's list.
    m_members = std::make_unique<LargeSetMembers>(
        this, column, m_config.mutable_innames(), m_config.mutable_exnames(),
        [this](QWidget* row, int, const LargeSetMembers::Names& names, const std::function<void(const QString&)>& choose) {
            QToolButton* add = addButton(row);
            auto* menu = new QMenu(add);
            // Tests the row's own list only: a set in the opposite list is still offered, and
            // choosing it moves it over. The menu shows the display name but passes on the stored
            // one.
            const QStringList listed = texts(names);
            for (const QString& set : m_smallSets)
                if (!listed.contains(set))
                    menu->addAction(setDisplayName(set), this, [choose, set] { choose(set); });
            add->setMenu(menu);
            return add;
        });
    // Shows the config's names right away, with empty menus, because m_smallSets is filled only
    // when the read below finishes.
    m_members->rebuild();
    whenFinished(managers.atomicIpSets().getAll(), this, [this](Outcome<QList<store::AtomicIpSet>> outcome) {
        if (!outcome.ok())
            return;
        for (const store::AtomicIpSet& set : *outcome.value)
            m_smallSets << set.name;
        // Menus are filled when a row is built, so the sets just read appear only after another
        // rebuild. A failed read leaves the names in place and the menus empty.
        m_members->rebuild();
    });
}

GreatIpSetForm::~GreatIpSetForm() = default;

void GreatIpSetForm::include(const QString& name) { m_members->choose(0, name); }
void GreatIpSetForm::exclude(const QString& name) { m_members->choose(1, name); }

std::optional<store::GreatIpSetConfig> GreatIpSetForm::buildResult()
{
    if (!m_name->validate())
        return std::nullopt;
    // Starts from the whole config, so fields this form does not show are carried through
    // unchanged.
    store::GreatIpSetConfig config = m_config;
    config.set_name(m_name->text().toStdString());
    return config;
}

SetNameDialog::SetNameDialog(const std::optional<store::AppSet>& set, const QString& title, Write write, QWidget* parent)
    : QDialog(parent), m_write(std::move(write))
{
    setObjectName(QStringLiteral("setNameDialog"));
    setWindowTitle(title);
    setModal(true);
    // Filled before the URL editor below is constructed, as that draws the list at once.
    if (set)
        *m_urls = set->clashRuleUrls.value_or(QStringList());
    auto* column = new QVBoxLayout(this);
    auto* heading = plainLabel(title, this);
    heading->setProperty("textStyle", QStringLiteral("title"));
    column->addWidget(heading);
    m_name = new SetNameField(tr2(QStringLiteral("Name"), QStringLiteral("名称")), set ? set->name : QString(), this);
    column->addWidget(m_name);
    m_urlEditor = new ClashRuleUrlsEditor(m_urls, this);
    column->addWidget(m_urlEditor);
    m_error = plainLabel(QString(), this);
    m_error->setObjectName(QStringLiteral("formError"));
    m_error->setProperty("textStyle", QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->setVisible(false);
    column->addWidget(m_error);
    auto* cancel = new QPushButton(tr2(QStringLiteral("Cancel"), QStringLiteral("取消")), this);
    auto* confirmButton = new QPushButton(tr2(QStringLiteral("Confirm"), QStringLiteral("确定")), this);
    confirmButton->setObjectName(QStringLiteral("confirmButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirmButton, &QPushButton::clicked, this, [this] { confirm(); });
    column->addLayout(newDialogButtonRow(cancel, confirmButton));
    setMinimumWidth(420);
}

// isHidden() tells whether the label itself was hidden. isVisible() would also be false while the
// dialog is not on screen, and the error would be lost.
QString SetNameDialog::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

void SetNameDialog::confirm()
{
    // m_writing turns a second press away while a write is running, so one confirmation starts one
    // write. An empty name leaves the dialog open.
    if (m_writing || m_name->text().isEmpty())
        return;
    store::AppSet set;
    set.name = m_name->text();  // untrimmed
    set.clashRuleUrls = *m_urls;
    // Without a write function there is nothing to wait for, and the dialog is accepted at once.
    if (!m_write) {
        accept();
        return;
    }
    m_writing = true;
    whenFinished(m_write(set), this, [this](Outcome<void> outcome) {
        // Cleared on both outcomes: after a failure the dialog stays open with the error, and
        // Confirm must work again.
        m_writing = false;
        if (outcome.ok()) {
            accept();
            return;
        }
        // Qualified because the member errorText() hides the free function of the same name inside
        // this class.
        m_error->setText(kaliro::errorText(outcome.error));
        m_error->setVisible(true);
    });
}

}  // namespace kaliro::routing
