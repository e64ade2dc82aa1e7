/*
 * Shows the domain, IP and app sets and lets the user select, edit, create and delete them.
 * SetsPage holds one family view at a time. That view makes its model, follows the model's changes
 * and then asks it to load. A change of the model runs rebuild(), which makes the headings, tiles
 * and chips anew but reuses the entry list of the selected set. A click on a chip sets the
 * selection in the model, an editor hands its result to the model to save, and a delete goes
 * straight to the model, with a failure shown in a snackbar.
 */
#include "app/routing/views/sets/sets_page.h"

#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/views/flow_layout.h"
#include "app/base/views/result_form.h"
#include "app/base/views/selectable_menu_chip.h"
#include "app/base/views/theme_icons.h"
#include "app/routing/rules/routing_display_names.h"
#include "app/routing/views/conditions/condition_chips.h"
#include "app/routing/views/sets/chip_flow_view.h"
#include "app/routing/views/sets/set_forms.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kaliro::routing {
namespace {

// For display only: selection, built-in checks and deletes keep using the stored name. Without
// current localizations the language of a default AppLocalizations decides.
QString shownName(const QString& name) { return builtInSetDisplayName(name, currentLocalizations().value_or(AppLocalizations{}).language); }

QString shownNames(const google::protobuf::RepeatedPtrField<std::string>& names)
{
    QStringList shown;
    for (const std::string& name : names)
        shown << shownName(QString::fromStdString(name));
    return shown.join(QStringLiteral(", "));
}

QString largeSetHelp()
{
    return tr2(
        QStringLiteral("A large set is composed of small sets or other large sets. When telling whether a domain/IP is in the "
                       "set, the exluded sets will be considered first, if the domain is in any of the excluded set, then the "
                       "domain is not in the set. \nA set can have a mutually exclusive set. If a domain/IP is in set A, then "
                       "the domain/IP is not in it's mutually exclusive set."),
        QStringLiteral("大集合由小集合或大集合组成。当判断一个域名/IP是否在集合中时，首先会考虑排除集合，如果域名在排除的集合中，"
                       "则域名不在集合中。\n一个集合可以有一个互斥集合。如果一个域名/IP在集合A内，则该域名/IP不在集合A的互斥集合内。"));
}

// A tile of a large set: title, its included and excluded sets, a delete button.
class LargeSetTile : public QFrame {
public:
    // A built-in set drops `open` here, so m_open stays empty and the tile ignores clicks; its
    // delete button is made but disabled.
    LargeSetTile(const QString& title, const QString& included, const QString& excluded, bool builtIn, std::function<void()> open,
                 std::function<void()> remove, QWidget* parent)
        : QFrame(parent), m_open(builtIn ? std::function<void()>() : std::move(open))
    {
        setObjectName(QStringLiteral("largeSetTile"));
        setFrameShape(QFrame::StyledPanel);
        setCursor(builtIn ? Qt::ArrowCursor : Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        auto* text = new QVBoxLayout();
        text->setSpacing(2);
        for (const auto& [line, style] :
             {std::pair{title, "subtitle"},
              std::pair{tr2(QStringLiteral("Include"), QStringLiteral("包含")) + QStringLiteral("：") + included, "body"},
              std::pair{tr2(QStringLiteral("Exclude"), QStringLiteral("排除")) + QStringLiteral("：") + excluded, "body"}}) {
            auto* label = new QLabel(line, this);
            // Set names are typed by users, so a name like "<b>a</b>" has to appear as written and
            // not as rich text.
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setProperty("textStyle", QString::fromLatin1(style));
            text->addWidget(label);
        }
        row->addLayout(text, 1);
        auto* del = new QToolButton(this);
        del->setObjectName(QStringLiteral("deleteSet"));
        del->setIcon(themedIcon(QStringLiteral("close"), palette().color(QPalette::ButtonText)));
        del->setToolTip(tr2(QStringLiteral("Delete"), QStringLiteral("删除")));
        del->setEnabled(!builtIn);
        QObject::connect(del, &QToolButton::clicked, this, std::move(remove));
        row->addWidget(del, 0, Qt::AlignTop);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QFrame::mouseReleaseEvent(event);
        // The release must fall inside the tile: pressing on it, dragging off and letting go opens
        // nothing.
        if (event->button() == Qt::LeftButton && m_open && rect().contains(event->position().toPoint()))
            m_open();
    }

private:
    // Empty for a built-in set, which is what mouseReleaseEvent tests before calling it.
    std::function<void()> m_open;
};

// The row comes back without a parent and is taken over by the caller's addLayout(). Its label and
// button belong to `parent`, so with m_content as parent they go at the next startContent().
QHBoxLayout* headingRow(const QString& text, const QString& tooltip, std::function<void()> add, QWidget* parent)
{
    auto* row = new QHBoxLayout();
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setToolTip(tooltip);
    row->addWidget(label);
    QToolButton* button = addButton(parent);
    button->setObjectName(QStringLiteral("addSet"));
    // `parent` is also the context of the connection, which therefore ends when that widget is
    // deleted.
    QObject::connect(button, &QToolButton::clicked, parent, std::move(add));
    row->addWidget(button);
    row->addStretch(1);
    return row;
}

}  // namespace

// Compares with the stored names, exactly: a translated name from shownName() would not match, and
// its set would be treated as the user's own. The lists differ per family and size; "GFW" is built
// in as a small set but not as a large one.
bool isBuiltInLargeDomainSet(const QString& name)
{
    return QStringList{"黑名单代理", "白名单直连", "全局直连", "GFW(排除自定义直连)"}.contains(name);
}
bool isBuiltInSmallDomainSet(const QString& name)
{
    return QStringList{"自定义直连", "自定义代理", "GFW", "CN", "CN游戏", "私有"}.contains(name);
}
bool isBuiltInLargeIpSet(const QString& name) { return QStringList{"黑名单代理", "白名单直连", "全局直连"}.contains(name); }
bool isBuiltInSmallIpSet(const QString& name) { return QStringList{"自定义直连", "自定义代理", "GFW", "CN", "私有"}.contains(name); }
bool isBuiltInAppSet(const QString& name) { return QStringList{"代理", "直连"}.contains(name); }

SetFamilyView::SetFamilyView(SetsPageServices services, QWidget* parent) : QWidget(parent), m_services(std::move(services))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
}

// Must be called from the constructor of the concrete view, once its model exists. rebuild() is
// pure virtual here, so the constructor of SetFamilyView could not call it. The first rebuild()
// shows the model as it is before load().
void SetFamilyView::follow(SetFamilyModel& model)
{
    connect(&model, &SetFamilyModel::changed, this, [this] { rebuild(); });
    rebuild();
}

// Only a failure is reported; a success passes silently.
void SetFamilyView::reportFailure(QFuture<void> operation)
{
    whenFinished(operation, this, [](Outcome<void> outcome) {
        if (!outcome.ok())
            showSnackbar(errorText(outcome.error));
    });
}

// `form` and `result` are the same object seen through its two bases: the dialog shows the widget,
// the save reads the value. The request gets a form made without a parent. With `canSave` false no
// Save is offered, so the editor only shows the set.
template <typename T>
void SetFamilyView::openEditor(QWidget* form, ResultForm<T>& result, const QString& title, bool canSave, ResultWrite<T> write)
{
    FormDialogRequest request;
    request.form = form;
    request.title = title;
    request.offerSave = canSave;
    // The view can go (a family switch) while its editor is open: the save then writes nothing.
    request.save = resultFormSave<T>(result, [self = QPointer<SetFamilyView>(this), write = std::move(write)](const T& value) {
        // The write functions passed in capture a plain `this`, so they must not run without this
        // test. The ready future stands for a write that has already finished.
        return self ? write(value) : QtFuture::makeReadyFuture();
    });
    (void)showFormDialog(m_services.host, std::move(request));
}

// Every rebuild() starts here and must stop when it gets null, because the error label has then
// taken the place of the content.
QVBoxLayout* SetFamilyView::startContent(const SetFamilyModel& model)
{
    // Only taken out of the layout, not deleted: showEntries() reuses the list and puts it back
    // below the new content.
    if (m_entries)
        m_column->removeWidget(m_entries);
    // Takes all headings, tiles and chips with it, as they are its children. On the first run the
    // pointer is null and nothing happens.
    delete m_content;
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    // Index 0 keeps the content above whatever else the column holds.
    m_column->insertWidget(0, m_content);
    if (!model.loadError())
        return column;
    auto* error = new QLabel(tr2(QStringLiteral("Failed to load the sets: %1"), QStringLiteral("加载集合失败：%1")).arg(*model.loadError()),
                             m_content);
    error->setObjectName(QStringLiteral("loadError"));
    error->setTextFormat(Qt::PlainText);
    error->setWordWrap(true);
    column->addWidget(error);
    return nullptr;
}

// An empty function means that the chip lacks that action. With `editBuiltIn` true, the built-in
// domain set "CN" gets no onRemove but an onEdit with builtIn = true, which the domain view turns
// into canSave = false. With it false, the built-in app set "代理" gets neither.
template <typename Row>
QWidget* SetFamilyView::setChips(SetFamilyModel& model, const QList<Row>& sets, const std::function<bool(const QString&)>& isBuiltIn,
                                 const std::function<void(const Row&, bool builtIn)>& edit, const std::function<void(const Row&)>& remove,
                                 bool editBuiltIn)
{
    auto* chips = new QWidget(m_content);
    auto* flow = new FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    // The closures copy the row and the `edit` and `remove` functions, since both the list and the
    // callers' temporaries can be gone by the time a chip is used.
    for (const Row& set : sets) {
        const bool builtIn = isBuiltIn(set.name);
        std::function<void()> onRemove;
        std::function<void()> onEdit;
        if (!builtIn)
            onRemove = [remove, set] { remove(set); };
        if (!builtIn || editBuiltIn)
            onEdit = [edit, set, builtIn] { edit(set, builtIn); };
        chips->layout()->addWidget(new SelectableMenuChip(
            shownName(set.name), model.selected() == set.name, [&model, name = set.name] { model.select(name); }, onRemove, onEdit, chips));
    }
    return chips;
}

// `make` runs only when there is no list yet; after that the same widget is given the new name. A
// positive `height` fixes the height of the list, while 0 lets it grow to fit its entries.
void SetFamilyView::showEntries(const std::function<CustomEntryList*(const QString& name)>& make, const std::optional<QString>& selected,
                                int height)
{
    if (!selected) {
        // entryList() hands this pointer out, so it has to be null again once the list is deleted;
        // the next selection then makes a new one.
        delete m_entries;
        m_entries = nullptr;
        return;
    }
    if (!m_entries) {
        m_entries = make(*selected);
        if (height > 0)
            m_entries->setFixedHeight(height);
        else
            m_entries->view().setFitsContent(true);
    } else {
        m_entries->setSetName(*selected);
    }
    // Needed for a reused list as well, because startContent() took it out of the column.
    m_column->addWidget(m_entries);
}

// The model is built from m_services and not from `services`, which the base constructor has
// already been given by move.
DomainSetsView::DomainSetsView(SetsPageServices services, QWidget* parent)
    : SetFamilyView(std::move(services), parent),
      m_model(new DomainSetsModel(m_services.lists.managers, m_services.makeGeoDataAvailable, this))
{
    setObjectName(QStringLiteral("domainSetsView"));
    // Following comes before loading, so that a change signalled during load() already reaches
    // rebuild().
    follow(*m_model);
    m_model->load();
}

void DomainSetsView::rebuild()
{
    QVBoxLayout* column = startContent(*m_model);
    if (!column)
        return;
    // The add button opens the editor with no set, which means a new one.
    column->addLayout(headingRow(
        tr2(QStringLiteral("Large Domain Set"), QStringLiteral("域名大集合")), largeSetHelp(), [this] { editGreatDomainSet(std::nullopt); },
        m_content));
    for (const store::GreatDomainSet& set : m_model->lists().large) {
        // A set "A" whose opposite is "B" is titled "A ↔ B"; without an opposite the title is just
        // "A".
        QString title = shownName(set.name);
        if (!set.set.oppositename().empty())
            title += QStringLiteral(" ↔ ") + shownName(QString::fromStdString(set.set.oppositename()));
        column->addWidget(new LargeSetTile(
            title, shownNames(set.set.innames()), shownNames(set.set.exnames()), isBuiltInLargeDomainSet(set.name),
            [this, set] { editGreatDomainSet(set); }, [this, set] { deleteGreatDomainSet(set); }, m_content));
    }
    column->addLayout(headingRow(
        tr2(QStringLiteral("Small Domain Set"), QStringLiteral("域名小集合")), QString(),
        [this] { editAtomicDomainSet(std::nullopt, true); }, m_content));
    // `!builtIn` becomes canSave: the editor of a built-in small set can be opened to look at, but
    // not saved.
    column->addWidget(setChips<store::AtomicDomainSet>(
        *m_model, m_model->lists().small, isBuiltInSmallDomainSet,
        [this](const auto& set, bool builtIn) { editAtomicDomainSet(set, !builtIn); },
        [this](const auto& set) { deleteAtomicDomainSet(set); }, true));
    // The list is a child of the view and not of m_content; otherwise startContent() would delete
    // it at each rebuild.
    showEntries([this](const QString& name) { return new CustomDomainList(m_services.lists, name, true, true, this); }, m_model->selected(),
                400);
}

// The closure keeps a copy of the original set, so saveAtomic() receives it next to the edited
// result; it is nullopt for a new set.
void DomainSetsView::editAtomicDomainSet(const std::optional<store::AtomicDomainSet>& set, bool canSave)
{
    auto* form = new AtomicDomainSetForm(set, m_services.lists.managers);
    const QString title = set ? tr2(QStringLiteral("Edit Small Domain Set"), QStringLiteral("编辑域名小集合"))
                              : tr2(QStringLiteral("Create Small Domain Set"), QStringLiteral("创建域名小集合"));
    openEditor<store::AtomicDomainSet>(form, *form, title, canSave,
                                       [this, set](const auto& result) { return m_model->saveAtomic(set, result); });
}

// Saving is offered without a check, because the tile of a built-in set never opens this editor.
// The form gets only the inner config, while the closure keeps the whole row for saveGreat().
void DomainSetsView::editGreatDomainSet(const std::optional<store::GreatDomainSet>& set)
{
    auto* form = new GreatDomainSetForm(set ? std::optional(set->set) : std::nullopt, m_services.lists.managers);
    const QString title = set ? tr2(QStringLiteral("Edit Great Domain Set"), QStringLiteral("编辑域名大集合"))
                              : tr2(QStringLiteral("Create Great Domain Set"), QStringLiteral("创建域名大集合"));
    openEditor<store::GreatDomainSetConfig>(form, *form, title, true,
                                            [this, set](const auto& result) { return m_model->saveGreat(set, result); });
}

// Nothing is asked before the delete, and the set is identified by its stored name.
void DomainSetsView::deleteAtomicDomainSet(const store::AtomicDomainSet& set) { reportFailure(m_model->deleteAtomic(set.name)); }
void DomainSetsView::deleteGreatDomainSet(const store::GreatDomainSet& set) { reportFailure(m_model->deleteGreat(set.name)); }

IpSetsView::IpSetsView(SetsPageServices services, QWidget* parent)
    : SetFamilyView(std::move(services), parent), m_model(new IpSetsModel(m_services.lists.managers, m_services.makeGeoDataAvailable, this))
{
    setObjectName(QStringLiteral("ipSetsView"));
    follow(*m_model);
    m_model->load();
}

// Built like the domain view, except that the tile title is the name alone, as no opposite set is
// shown for IP sets.
void IpSetsView::rebuild()
{
    QVBoxLayout* column = startContent(*m_model);
    if (!column)
        return;
    column->addLayout(headingRow(
        tr2(QStringLiteral("Large IP Set"), QStringLiteral("IP大集合")), largeSetHelp(), [this] { editGreatIpSet(std::nullopt); },
        m_content));
    for (const store::GreatIpSet& set : m_model->lists().large)
        column->addWidget(new LargeSetTile(
            shownName(set.name), shownNames(set.greatIpSetConfig.innames()), shownNames(set.greatIpSetConfig.exnames()),
            isBuiltInLargeIpSet(set.name), [this, set] { editGreatIpSet(set); }, [this, set] { deleteGreatIpSet(set); }, m_content));
    column->addLayout(headingRow(
        tr2(QStringLiteral("Small IP Set"), QStringLiteral("IP小集合")), QString(), [this] { editAtomicIpSet(std::nullopt, true); },
        m_content));
    column->addWidget(setChips<store::AtomicIpSet>(
        *m_model, m_model->lists().small, isBuiltInSmallIpSet, [this](const auto& set, bool builtIn) { editAtomicIpSet(set, !builtIn); },
        [this](const auto& set) { deleteAtomicIpSet(set); }, true));
    // Height 0 makes the CIDR list as tall as its entries, unlike the domain and app lists with
    // their fixed 400.
    showEntries([this](const QString& name) { return new CustomCidrList(m_services.lists, name, true, true, this); }, m_model->selected(),
                0);
}

void IpSetsView::editAtomicIpSet(const std::optional<store::AtomicIpSet>& set, bool canSave)
{
    auto* form = new AtomicIpSetForm(set, m_services.lists.managers);
    const QString title = set ? tr2(QStringLiteral("Edit IP Small Set"), QStringLiteral("编辑IP小集合"))
                              : tr2(QStringLiteral("Create IP Small Set"), QStringLiteral("创建IP小集合"));
    openEditor<store::AtomicIpSet>(form, *form, title, canSave,
                                   [this, set](const auto& result) { return m_model->saveAtomic(set, result); });
}

// Always savable, for the same reason as the large domain sets: built-in tiles do not open it.
void IpSetsView::editGreatIpSet(const std::optional<store::GreatIpSet>& set)
{
    auto* form = new GreatIpSetForm(set ? std::optional(set->greatIpSetConfig) : std::nullopt, m_services.lists.managers);
    const QString title = set ? tr2(QStringLiteral("Edit Great IP Set"), QStringLiteral("编辑IP大集合"))
                              : tr2(QStringLiteral("Create Great IP Set"), QStringLiteral("创建IP大集合"));
    openEditor<store::GreatIpSetConfig>(form, *form, title, true,
                                        [this, set](const auto& result) { return m_model->saveGreat(set, result); });
}

void IpSetsView::deleteAtomicIpSet(const store::AtomicIpSet& set) { reportFailure(m_model->deleteAtomic(set.name)); }
void IpSetsView::deleteGreatIpSet(const store::GreatIpSet& set) { reportFailure(m_model->deleteGreat(set.name)); }

AppSetsView::AppSetsView(SetsPageServices services, QWidget* parent)
    : SetFamilyView(std::move(services), parent),
      m_model(new AppSetsModel(m_services.lists.managers, m_services.makeGeoDataAvailable, this))
{
    setObjectName(QStringLiteral("appSetsView"));
    follow(*m_model);
    m_model->load();
}

// There is a single kind of app set, so no heading is needed; the add button follows the last chip
// in the same flow.
void AppSetsView::rebuild()
{
    QVBoxLayout* column = startContent(*m_model);
    if (!column)
        return;
    // With editBuiltIn false only the user's own sets reach `edit`, which is why its flag is
    // ignored.
    QWidget* chips = setChips<store::AppSet>(
        *m_model, m_model->sets(), isBuiltInAppSet, [this](const auto& set, bool) { editAppSet(set); },
        [this](const auto& set) { deleteAppSet(set); }, false);
    auto* add = new QPushButton(tr2(QStringLiteral("Add App Set"), QStringLiteral("添加应用集合")), chips);
    add->setObjectName(QStringLiteral("addSet"));
    add->setProperty("variant", QStringLiteral("tonal"));
    connect(add, &QPushButton::clicked, this, [this] { editAppSet(std::nullopt); });
    chips->layout()->addWidget(add);
    column->addWidget(chips);
    showEntries([this](const QString& name) { return new CustomAppList(m_services.lists, name, true, true, this); }, m_model->selected(),
                400);
}

void AppSetsView::editAppSet(const std::optional<store::AppSet>& set)
{
    const QString title = set ? tr2(QStringLiteral("Edit App Set"), QStringLiteral("编辑应用集合"))
                              : tr2(QStringLiteral("Add App Set"), QStringLiteral("添加应用集合"));
    // The dialog's parent is the window, so it can outlive this view after a switch of family. A
    // confirm then writes nothing and gets a finished future.
    QPointer<AppSetsView> self(this);
    auto* dialog = new SetNameDialog(
        set, title,
        [self, set](const store::AppSet& result) { return self ? self->m_model->save(set, result) : QtFuture::makeReadyFuture(); },
        window());
    // The view keeps no pointer to the dialog, so it has to delete itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (m_services.showDialog)
        m_services.showDialog(dialog);
    else
        dialog->open();
}

void AppSetsView::deleteAppSet(const store::AppSet& set) { reportFailure(m_model->remove(set.name)); }

// showCategory() uses both m_chips and m_body, so it can only be called once they exist.
SetsPage::SetsPage(SetsPageServices services, QWidget* parent) : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("setsSection"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_chips = new CategoryChips([this](RouteCategory category) { showCategory(category); }, this);
    outer->addWidget(m_chips);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    // The stretch takes up the space left over, which keeps a short view at the top;
    // showCategory() inserts the view before it.
    m_body->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    showCategory(RouteCategory::domain);
}

// Makes the view anew even when `category` is already the current one, so the selection and the
// entry list of the old view are lost.
void SetsPage::showCategory(RouteCategory category)
{
    m_category = category;
    m_chips->setCurrent(category);
    // The view shown before goes; the new one loads its lists again.
    delete m_view;
    QWidget* parent = m_body->parentWidget();
    // m_view still points to the deleted view at this point. A further category needs its own
    // case, or insertWidget() below would be given that old pointer.
    switch (category) {
    case RouteCategory::domain: m_view = new DomainSetsView(m_services, parent); break;
    case RouteCategory::app: m_view = new AppSetsView(m_services, parent); break;
    case RouteCategory::ip: m_view = new IpSetsView(m_services, parent); break;
    }
    m_body->insertWidget(0, m_view);
}

}  // namespace kaliro::routing
