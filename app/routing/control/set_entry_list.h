#pragma once

#include "app/base/replay_stream.h"
#include "app/store/dao/database_managers.h"

#include "zuel/api.pb.h"

#include <QAbstractListModel>
#include <QFuture>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace kaliro::core_control {
class CoreController;
}

namespace kaliro::routing {

// What the entry lists tell a running core: a typed domain at once, a deleted one
// once its row is gone (the core controller acts only while connected).
struct SetEntryCore {
    std::function<QFuture<void>(const QString& setName, const zuel::common::geo::Domain& domain)> addGeoDomain;
    std::function<QFuture<void>(const QString& setName, const zuel::common::geo::Domain& domain)> removeGeoDomain;
};
SetEntryCore coreSetEntries(core_control::CoreController& controller);

enum class SetEntryFamily { domain, app, ip };

// One painted item of an entry list: a group's label chip, an entry (a stored row),
// an entry whose stored value cannot be shown (marked, still deletable) or the add
// chip that ends a compact list.
enum class EntryItemKind { label, entry, marked, add };
struct EntryItem {
    EntryItemKind kind = EntryItemKind::entry;
    int group = -1;  // the colour: 0 Keyword, 1 Root Domain / Prefix, 2 Exact, 3 Regular Expression; -1 none
    qint64 id = 0;  // the row's id (entries)
    QString text;
    QString subtitle;  // the match type of an app
    int width = 0;  // the chip's width on screen, set by the view's measure; 0 not measured
    bool operator==(const EntryItem&) const = default;
};

// Sets the width of each item that has none for the view that shows them; called with
// the items where they are made (a pool thread), so a view lays 100,000 chips out
// without measuring a text. An entry list's items keep the widths of the items it
// showed before, unless the measure changed.
using MeasureEntryItems = std::function<void(QList<EntryItem>& items)>;

// The items of an entry list, for a painted view (no widget per entry). A new list of
// items is applied as a diff: the common start and end stay, only the rows between
// them are removed and inserted, so a delivery after one add or delete moves nothing
// else. Lists it lets go of are freed on a pool thread.
class EntryItemModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { kindRole = Qt::UserRole + 1, groupRole, idRole, subtitleRole };
    using QAbstractListModel::QAbstractListModel;
    ~EntryItemModel() override;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    const QList<EntryItem>& items() const { return m_items; }
    void setItems(QList<EntryItem> items);

private:
    QList<EntryItem> m_items;
};

// The translated texts of the items, taken on the UI thread (in the UI's language)
// once per build; the items themselves can then be made on any thread.
struct EntryLabels {
    QString domainGroups[4];  // in the order the groups are shown
    QString appGroups[3];
    QString unknownApp;  // the subtitle of an app of a type this version does not know
    QString unreadableNetwork;  // %1: the stored length in bytes
};
EntryLabels entryLabels();

// The items of each family: domains in four groups (Keyword, Root Domain, Exact,
// Regular Expression, each label shown also when empty), apps in three (Keyword,
// Prefix, Exact) or one item per app with its type as subtitle, networks in watch order.
QList<EntryItem> domainEntryItems(const QList<store::GeoDomain>& rows, const EntryLabels& labels = entryLabels());
QList<EntryItem> appEntryItems(const QList<store::App>& rows, bool grouped, const EntryLabels& labels = entryLabels());
QList<EntryItem> cidrEntryItems(const QList<store::Cidr>& rows, const EntryLabels& labels = entryLabels());

// The entries of one set: a watch of its rows (replaced when the set name changes)
// feeding the model, and the writes of the list. Writes fail with the text to show.
// A typed add (one row) and a delete show as soon as their write succeeded, without
// waiting for the watch to read the set again.
// The items of a delivery are made on a pool thread; the model only takes their diff,
// and a build overtaken by a newer delivery (or another set) is dropped.
class SetEntryList : public QObject {
    Q_OBJECT
public:
    SetEntryList(SetEntryFamily family, store::DatabaseManagers managers, SetEntryCore core, QString setName, QObject* parent = nullptr);
    ~SetEntryList() override;

    SetEntryFamily family() const { return m_family; }
    const QString& setName() const { return m_setName; }
    // Ends the old watch and starts one for `name`; the model is emptied until it delivers.
    void setSetName(const QString& name);
    // Apps as one item per row (a narrow list) instead of groups.
    void setAppsGrouped(bool grouped);
    bool appsGrouped() const { return m_appsGrouped; }
    void setTrailingAdd(bool add);
    // The view's measure of the items (again when its font changed); the items are made anew.
    void setMeasure(MeasureEntryItems measure);

    EntryItemModel& model() const { return *m_model; }
    // The text of the last failed delivery; none while the rows are readable.
    const std::optional<QString>& loadError() const { return m_loadError; }
    // Whether the model shows the set's rows (the items of a delivery made).
    bool delivered() const { return m_delivered; }

    // A typed domain: insert or ignore, then the core is told (also for a duplicate).
    QFuture<void> addDomain(const zuel::common::geo::Domain& domain);
    // A typed app: insert or ignore.
    QFuture<void> addApp(const zuel::AppId& app);
    // Typed or imported networks: one transaction, duplicates skipped.
    QFuture<void> addCidrs(const QList<zuel::common::geo::CIDR>& cidrs);
    // A file's domains or apps: all or nothing; a clash with the set or within the
    // file stores none and fails saying so.
    QFuture<void> importDomains(const QList<zuel::common::geo::Domain>& domains);
    QFuture<void> importApps(const QList<zuel::AppId>& apps);
    // Deletes the entry's row; a domain then leaves the running core.
    QFuture<void> removeEntry(qint64 id);

signals:
    void changed();

private:
    void subscribe();
    template <typename Row>
    void follow(store::Watch<Row> watch, QList<Row>& rows);
    void rebuild();
    void apply(QList<EntryItem> items, bool delivered);
    // The list's own writes, shown from their results until the next delivery (which
    // reads the whole set again) holds them.
    template <typename Row>
    void showAdded(QList<Row>& added, const Row& row, const QString& set);
    void showRemoved(qint64 id, const QString& set);
    void clearWrites();

    SetEntryFamily m_family;
    store::DatabaseManagers m_managers;
    SetEntryCore m_core;
    QString m_setName;
    bool m_appsGrouped = true;
    bool m_trailingAdd = false;
    MeasureEntryItems m_measure;
    bool m_measureChanged = false;  // the model's widths are of another measure
    bool m_read = false;  // the watch has delivered rows
    bool m_delivered = false;
    quint64 m_builds = 0;  // the latest build of the items; an older one is dropped
    std::optional<QString> m_loadError;
    QList<store::GeoDomain> m_domains;
    QList<store::App> m_apps;
    QList<store::Cidr> m_cidrs;
    QList<store::GeoDomain> m_addedDomains;
    QList<store::App> m_addedApps;
    QList<store::Cidr> m_addedCidrs;
    QSet<qint64> m_removedIds;
    EntryItemModel* m_model;
    std::shared_ptr<void> m_watch;  // the watch of the set's rows
    StreamSubscription m_subscription;
};

// "Nothing was imported: ...": the text of a failed all-or-nothing import.
QString importClashText();

}  // namespace kaliro::routing
