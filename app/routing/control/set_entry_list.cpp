#include "app/routing/control/set_entry_list.h"

#include "app/base/localization.h"
#include "app/core_control/controller/core_controller.h"
#include "app/routing/rules/condition_labels.h"
#include "app/routing/rules/set_entry_text.h"
#include "app/store/store_error.h"

#include "app/base/flow.h"
#include "app/base/futures.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <array>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace kaliro::routing {
namespace {

using zuel::common::geo::Domain;

// The colour group of each domain type, in the order the groups are shown.
constexpr std::array<std::pair<zuel::common::geo::DomainType, int>, 4> kDomainGroups{{
    {zuel::common::geo::Plain, 0},
    {zuel::common::geo::RootDomain, 1},
    {zuel::common::geo::Full, 2},
    {zuel::common::geo::Regex, 3},
}};
constexpr std::array<std::pair<zuel::AppIdType, int>, 3> kAppGroups{{{zuel::Keyword, 0}, {zuel::Prefix, 1}, {zuel::Exact, 2}}};

EntryItem labelItem(const QString& text, int group)
{
    EntryItem item;
    item.kind = EntryItemKind::label;
    item.group = group;
    item.text = text;
    return item;
}

EntryItem entryItem(qint64 id, const QString& text, int group)
{
    EntryItem item;
    item.id = id;
    item.text = text;
    item.group = group;
    return item;
}

// Lets go of a large list on a pool thread: freeing 100,000 rows or items takes 10 ms
// and more, a stall where the UI thread does it.
template <typename T>
void releaseOffTheUiThread(QList<T> list)
{
    if (!list.isEmpty())
        (void)QtConcurrent::run([list = std::move(list)]() mutable { list = {}; });
}

// The same item but for its width.
bool sameShown(const EntryItem& a, const EntryItem& b)
{
    return a.kind == b.kind && a.id == b.id && a.group == b.group && a.text == b.text && a.subtitle == b.subtitle;
}

// Gives the items of the common start and end of `previous` and `items` (as the
// model's diff finds them) the widths measured before, so a delivery after one add
// measures one chip, not the set.
void keepWidths(const QList<EntryItem>& previous, QList<EntryItem>& items)
{
    const qsizetype common = std::min(previous.size(), items.size());
    qsizetype start = 0;
    for (; start < common && sameShown(previous[start], items[start]); ++start)
        items[start].width = previous[start].width;
    for (qsizetype tail = 1; tail <= common - start && sameShown(previous[previous.size() - tail], items[items.size() - tail]); ++tail)
        items[items.size() - tail].width = previous[previous.size() - tail].width;
}

// An import that clashed with the set or within itself.
QFuture<void> explainClash(QFuture<void> write)
{
    return withFailureReplaced<store::StoreError>(std::move(write), [](const store::StoreError& error) {
        return error.primaryCode() == SQLITE_CONSTRAINT ? std::make_exception_ptr(std::runtime_error(importClashText().toStdString()))
                                                        : std::exception_ptr();
    });
}

// One row per entry, written in one transaction. The rows are made on the store's
// worker: a file may hold a million entries, which the UI thread would otherwise copy
// into rows before the write could start.
template <typename Manager, typename Entry, typename MakeRow>
QFuture<void> insertEntries(const Manager& manager, QList<Entry> entries, store::InsertMode mode, MakeRow makeRow)
{
    return manager.database().run([manager, entries = std::move(entries), mode, makeRow](store::Connection& c) {
        QList<std::invoke_result_t<MakeRow&, const Entry&>> rows;
        rows.reserve(entries.size());
        for (const Entry& entry : entries)
            rows << makeRow(entry);
        manager.insertAll(c, rows, mode);
    });
}

// The rows of a delivery with the list's own writes since: rows deleted left out,
// rows added after the others (where the next delivery lists them too).
template <typename Row>
struct ShownRows {
    const QList<Row>& delivered;
    const QList<Row>& added;
    const QSet<qint64>& removed;

    template <typename F>
    void forEach(F&& f) const
    {
        for (const QList<Row>* rows : {&delivered, &added})
            for (const Row& row : *rows)
                if (removed.isEmpty() || !removed.contains(row.id))
                    f(row);
    }
    qsizetype size() const { return delivered.size() + added.size(); }
};

template <typename Row>
ShownRows<Row> asDelivered(const QList<Row>& rows)
{
    static const QList<Row> none;
    static const QSet<qint64> noIds;
    return {rows, none, noIds};
}

// Each group's label followed by its rows, in the groups' order; then the rows of a
// stored type this version does not know, still listed, marked, so they can go.
template <typename Rows, typename Groups, typename Labels, typename Type, typename Text, typename Known>
void appendGrouped(QList<EntryItem>& items, const Rows& rows, const Groups& groups, const Labels& labels, Type typeOf, Text textOf,
                   Known known)
{
    for (std::size_t group = 0; group < groups.size(); ++group) {
        const auto [type, colour] = groups[group];
        items << labelItem(labels[group], colour);
        rows.forEach([&, type = type, colour = colour](const auto& row) {
            if (typeOf(row) == type)
                items << entryItem(row.id, textOf(row), colour);
        });
    }
    rows.forEach([&](const auto& row) {
        if (!known(typeOf(row))) {
            EntryItem item = entryItem(row.id, textOf(row), -1);
            item.kind = EntryItemKind::marked;
            items << item;
        }
    });
}

template <typename Rows>
QList<EntryItem> makeDomainItems(const Rows& rows, const EntryLabels& labels)
{
    QList<EntryItem> items;
    items.reserve(rows.size() + 4);
    appendGrouped(
        items, rows, kDomainGroups, labels.domainGroups, [](const store::GeoDomain& row) { return row.geoDomain.type(); },
        [](const store::GeoDomain& row) { return QString::fromStdString(row.geoDomain.value()); },
        [](int type) { return zuel::common::geo::DomainType_IsValid(type); });
    return items;
}

template <typename Rows>
QList<EntryItem> makeAppItems(const Rows& rows, bool grouped, const EntryLabels& labels)
{
    QList<EntryItem> items;
    items.reserve(rows.size() + 3);
    if (!grouped) {
        rows.forEach([&](const store::App& row) {
            EntryItem item = entryItem(row.id, QString::fromStdString(row.appId.value()), -1);
            const auto group =
                std::find_if(kAppGroups.begin(), kAppGroups.end(), [&](const auto& g) { return g.first == row.appId.type(); });
            item.subtitle = group == kAppGroups.end() ? labels.unknownApp : labels.appGroups[group - kAppGroups.begin()];
            items << item;
        });
        return items;
    }
    appendGrouped(
        items, rows, kAppGroups, labels.appGroups, [](const store::App& row) { return row.appId.type(); },
        [](const store::App& row) { return QString::fromStdString(row.appId.value()); },
        [](int type) { return zuel::AppIdType_IsValid(type); });
    return items;
}

// `shown`: the items made before, in the same order. A stored network never changes,
// so the item made for its row serves again (the address text is the costly part).
template <typename Rows>
QList<EntryItem> makeCidrItems(const Rows& rows, const EntryLabels& labels, const QList<EntryItem>& shown = {})
{
    QList<EntryItem> items;
    items.reserve(rows.size());
    qsizetype next = 0;
    rows.forEach([&](const store::Cidr& row) {
        while (next < shown.size() && shown[next].id < row.id)
            ++next;
        if (next < shown.size() && shown[next].id == row.id) {
            items << shown[next++];
            return;
        }
        const std::optional<QString> text = cidrText(row.cidr);
        EntryItem item = entryItem(row.id, text.value_or(QString()), -1);
        if (!text) {
            item.kind = EntryItemKind::marked;
            item.text = labels.unreadableNetwork.arg(row.cidr.ip().size());
        }
        items << item;
    });
    return items;
}

// `then(written)` on the UI thread once the store has written; the returned future
// ends after it, or with the write's failure.
template <typename T, typename F>
QFuture<void> afterWrite(QFuture<T> write, F then)
{
    return flow(QCoreApplication::instance(), std::move(write)).then(std::move(then)).future();
}

}  // namespace

SetEntryCore coreSetEntries(core_control::CoreController& controller)
{
    // A write can finish after the controller went (the process ending): nothing is told then.
    QPointer<core_control::CoreController> guard(&controller);
    return {[guard](const QString& set, const Domain& domain) {
                return guard ? guard->addGeoDomain(set, domain) : QtFuture::makeReadyFuture();
            },
            [guard](const QString& set, const Domain& domain) {
                return guard ? guard->removeGeoDomain(set, domain) : QtFuture::makeReadyFuture();
            }};
}

QString importClashText()
{
    return tr2(QStringLiteral("Nothing was imported: an entry is already in the set or appears twice in the file"),
               QStringLiteral("未导入任何条目：有条目已在集合中或在文件中重复"));
}

QVariant EntryItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const EntryItem& item = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole: return item.text;
    case Qt::ToolTipRole: return item.kind == EntryItemKind::add ? QVariant() : QVariant(item.text);
    case kindRole: return int(item.kind);
    case groupRole: return item.group;
    case idRole: return item.id;
    case subtitleRole: return item.subtitle;
    default: return {};
    }
}

void EntryItemModel::setItems(QList<EntryItem> items)
{
    // Read through const access: the new list may share its data with the build that
    // made it, and a write access would copy every item.
    const QList<EntryItem>& next = items;
    qsizetype start = 0;
    const qsizetype common = std::min(next.size(), m_items.size());
    while (start < common && next[start] == m_items[start])
        ++start;
    qsizetype tail = 0;
    while (tail < common - start && next[next.size() - 1 - tail] == m_items[m_items.size() - 1 - tail])
        ++tail;
    const qsizetype removed = m_items.size() - start - tail;
    const qsizetype inserted = next.size() - start - tail;
    if (removed == 0 && inserted == 0)
        releaseOffTheUiThread(std::move(items));
    if (removed > 0) {
        beginRemoveRows({}, int(start), int(start + removed - 1));
        if (inserted > 0) {
            // The kept rows in a list of their own, so the old one goes whole.
            QList<EntryItem> kept;
            kept.reserve(start + tail);
            kept.append(m_items.cbegin(), m_items.cbegin() + start);
            kept.append(m_items.cend() - tail, m_items.cend());
            releaseOffTheUiThread(std::exchange(m_items, std::move(kept)));
        } else {
            releaseOffTheUiThread(std::exchange(m_items, std::move(items)));
        }
        endRemoveRows();
    }
    if (inserted > 0) {
        // Equal to the new list but for the inserted rows: it becomes the new list.
        beginInsertRows({}, int(start), int(start + inserted - 1));
        releaseOffTheUiThread(std::exchange(m_items, std::move(items)));
        endInsertRows();
    }
}

EntryItemModel::~EntryItemModel() { releaseOffTheUiThread(std::move(m_items)); }

EntryLabels entryLabels()
{
    EntryLabels labels;
    for (std::size_t group = 0; group < kDomainGroups.size(); ++group)
        labels.domainGroups[group] = domainTypeLabel(kDomainGroups[group].first);
    for (std::size_t group = 0; group < kAppGroups.size(); ++group)
        labels.appGroups[group] = appIdTypeLabel(kAppGroups[group].first);
    labels.unknownApp = appIdTypeLabel(-1);
    labels.unreadableNetwork = tr2(QStringLiteral("Unreadable network (%1 bytes)"), QStringLiteral("无法识别的网络（%1字节）"));
    return labels;
}

QList<EntryItem> domainEntryItems(const QList<store::GeoDomain>& rows, const EntryLabels& labels)
{
    return makeDomainItems(asDelivered(rows), labels);
}

QList<EntryItem> appEntryItems(const QList<store::App>& rows, bool grouped, const EntryLabels& labels)
{
    return makeAppItems(asDelivered(rows), grouped, labels);
}

QList<EntryItem> cidrEntryItems(const QList<store::Cidr>& rows, const EntryLabels& labels)
{
    return makeCidrItems(asDelivered(rows), labels);
}

SetEntryList::SetEntryList(SetEntryFamily family, store::DatabaseManagers managers, SetEntryCore core, QString setName, QObject* parent)
    : QObject(parent), m_family(family), m_managers(managers), m_core(std::move(core)), m_setName(std::move(setName)),
      m_model(new EntryItemModel(this))
{
    subscribe();
}

SetEntryList::~SetEntryList()
{
    releaseOffTheUiThread(std::move(m_domains));
    releaseOffTheUiThread(std::move(m_apps));
    releaseOffTheUiThread(std::move(m_cidrs));
}

void SetEntryList::setSetName(const QString& name)
{
    if (name == m_setName)
        return;
    m_setName = name;
    subscribe();
}

void SetEntryList::setAppsGrouped(bool grouped)
{
    if (grouped == m_appsGrouped)
        return;
    m_appsGrouped = grouped;
    rebuild();
}

void SetEntryList::setTrailingAdd(bool add)
{
    if (add == m_trailingAdd)
        return;
    m_trailingAdd = add;
    rebuild();
}

void SetEntryList::setMeasure(MeasureEntryItems measure)
{
    m_measure = std::move(measure);
    m_measureChanged = true;
    rebuild();
}

void SetEntryList::subscribe()
{
    m_subscription = StreamSubscription();
    m_watch.reset();
    releaseOffTheUiThread(std::exchange(m_domains, {}));
    releaseOffTheUiThread(std::exchange(m_apps, {}));
    releaseOffTheUiThread(std::exchange(m_cidrs, {}));
    clearWrites();
    m_read = false;
    m_delivered = false;
    m_loadError.reset();
    rebuild();
    const QString name = m_setName;
    switch (m_family) {
    case SetEntryFamily::domain:
        follow(m_managers.geoDomains().where([name](const auto& f) { return f.domainSetName == name; }).watch(), m_domains);
        break;
    case SetEntryFamily::app:
        follow(m_managers.apps().where([name](const auto& f) { return f.appSetName == name; }).watch(), m_apps);
        break;
    case SetEntryFamily::ip:
        follow(m_managers.cidrs().where([name](const auto& f) { return f.ipSetName == name; }).watch(), m_cidrs);
        break;
    }
}

template <typename Row>
void SetEntryList::follow(store::Watch<Row> watch, QList<Row>& rows)
{
    // The watch re-runs only while a copy of it exists.
    auto kept = std::make_shared<store::Watch<Row>>(std::move(watch));
    m_watch = kept;
    m_subscription = kept->subscribe(
        this,
        [this, &rows](const QList<Row>& delivered) {
            releaseOffTheUiThread(std::exchange(rows, delivered));
            // Delivered in the order the store ran it: the rows already hold every
            // write whose result came before.
            clearWrites();
            m_read = true;
            m_loadError.reset();
            rebuild();
        },
        [this](const store::StoreError& error) {
            m_loadError = error.message();
            rebuild();
        });
}

void SetEntryList::rebuild()
{
    const quint64 build = ++m_builds;
    if (!m_read || m_loadError) {
        apply({}, false);
        return;
    }
    // The rows are shared, not copied; the pool thread only reads them.
    auto make = [family = m_family, domains = m_domains, apps = m_apps, cidrs = m_cidrs, addedDomains = m_addedDomains,
                 addedApps = m_addedApps, addedCidrs = m_addedCidrs, removed = m_removedIds, grouped = m_appsGrouped,
                 trailingAdd = m_trailingAdd, measure = m_measure, labels = entryLabels(),
                 shown = m_model->items(), measureChanged = m_measureChanged] {
        QList<EntryItem> items;
        switch (family) {
        case SetEntryFamily::domain: items = makeDomainItems(ShownRows<store::GeoDomain>{domains, addedDomains, removed}, labels); break;
        case SetEntryFamily::app: items = makeAppItems(ShownRows<store::App>{apps, addedApps, removed}, grouped, labels); break;
        case SetEntryFamily::ip:
            items = makeCidrItems(ShownRows<store::Cidr>{cidrs, addedCidrs, removed}, labels, shown);
            break;
        }
        if (trailingAdd) {
            EntryItem add;
            add.kind = EntryItemKind::add;
            add.text = QStringLiteral("+");
            items << add;
        }
        if (measureChanged)
            for (EntryItem& item : items)
                item.width = 0;
        else
            keepWidths(shown, items);
        if (measure)
            measure(items);
        // Handed over in a box that the future's result keeps empty, so a list that is
        // not taken is let go of off the UI thread too.
        return std::make_shared<QList<EntryItem>>(std::move(items));
    };
    whenFinished(QtConcurrent::run(std::move(make)), this, [this, build](Outcome<std::shared_ptr<QList<EntryItem>>> outcome) {
        if (!outcome.ok())
            return;
        QList<EntryItem> items = std::move(**outcome.value);
        if (build != m_builds) {
            releaseOffTheUiThread(std::move(items));
            return;
        }
        m_measureChanged = false;
        apply(std::move(items), true);
    });
}

void SetEntryList::apply(QList<EntryItem> items, bool delivered)
{
    m_delivered = delivered;
    m_model->setItems(std::move(items));
    emit changed();
}

void SetEntryList::clearWrites()
{
    m_addedDomains.clear();
    m_addedApps.clear();
    m_addedCidrs.clear();
    m_removedIds.clear();
}

template <typename Row>
void SetEntryList::showAdded(QList<Row>& added, const Row& row, const QString& set)
{
    // Before the first delivery, or in another set's list, the next delivery tells.
    if (!m_read || set != m_setName)
        return;
    added << row;
    rebuild();
}

void SetEntryList::showRemoved(qint64 id, const QString& set)
{
    if (!m_read || set != m_setName)
        return;
    m_removedIds.insert(id);
    rebuild();
}

QFuture<void> SetEntryList::addDomain(const Domain& domain)
{
    store::GeoDomainsCompanion values;
    values.geoDomain = domain;
    values.domainSetName = m_setName;
    const QString set = m_setName;
    auto tell = m_core.addGeoDomain;
    return afterWrite(m_managers.geoDomains().insertOrIgnore(values), [tell, set, domain, list = QPointer(this)](const std::optional<store::GeoDomain>& row) {
            if (row && list)
                list->showAdded(list->m_addedDomains, *row, set);
            if (tell)
                (void)tell(set, domain);
        });
}

QFuture<void> SetEntryList::addApp(const zuel::AppId& app)
{
    store::AppsCompanion values;
    values.appSetName = m_setName;
    values.appId = app;
    const QString set = m_setName;
    return afterWrite(m_managers.apps().insertOrIgnore(values), [set, list = QPointer(this)](const std::optional<store::App>& row) {
                                                             if (row && list)
                                                                 list->showAdded(list->m_addedApps, *row, set);
                                                         });
}

QFuture<void> SetEntryList::addCidrs(const QList<zuel::common::geo::CIDR>& cidrs)
{
    const QString set = m_setName;
    const auto rowOf = [set](const zuel::common::geo::CIDR& cidr) {
        store::CidrsCompanion values;
        values.ipSetName = set;
        values.cidr = cidr;
        return values;
    };
    if (cidrs.size() != 1)
        return insertEntries(m_managers.cidrs(), cidrs, store::InsertMode::ignore, rowOf);
    // One typed network comes back as stored, so it shows at once.
    return afterWrite(m_managers.cidrs().insertOrIgnore(rowOf(cidrs[0])), [set, list = QPointer(this)](const std::optional<store::Cidr>& row) {
                                                                       if (row && list)
                                                                           list->showAdded(list->m_addedCidrs, *row, set);
                                                                   });
}

QFuture<void> SetEntryList::importDomains(const QList<Domain>& domains)
{
    return explainClash(insertEntries(m_managers.geoDomains(), domains, store::InsertMode::plain, [set = m_setName](const Domain& domain) {
        store::GeoDomainsCompanion values;
        values.geoDomain = domain;
        values.domainSetName = set;
        return values;
    }));
}

QFuture<void> SetEntryList::importApps(const QList<zuel::AppId>& apps)
{
    return explainClash(insertEntries(m_managers.apps(), apps, store::InsertMode::plain, [set = m_setName](const zuel::AppId& app) {
        store::AppsCompanion values;
        values.appSetName = set;
        values.appId = app;
        return values;
    }));
}

QFuture<void> SetEntryList::removeEntry(qint64 id)
{
    const QString set = m_setName;
    auto shown = [set, id, list = QPointer(this)](qint64 removed) {
        if (removed > 0 && list)
            list->showRemoved(id, set);
    };
    switch (m_family) {
    case SetEntryFamily::domain: {
        std::optional<Domain> domain;
        for (const store::GeoDomain& row : m_domains)
            if (row.id == id)
                domain = row.geoDomain;
        for (const store::GeoDomain& row : m_addedDomains)
            if (row.id == id)
                domain = row.geoDomain;
        auto tell = m_core.removeGeoDomain;
        return afterWrite(m_managers.geoDomains().removeById(id), [tell, set, domain, shown](qint64 removed) {
            shown(removed);
            if (removed > 0 && domain && tell)
                (void)tell(set, *domain);
        });
    }
    case SetEntryFamily::app: return afterWrite(m_managers.apps().removeById(id), shown);
    case SetEntryFamily::ip: return afterWrite(m_managers.cidrs().removeById(id), shown);
    }
    return QtFuture::makeReadyFuture();
}

}  // namespace kaliro::routing
