#pragma once

#include "app/store/dao/database_managers.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <optional>

namespace kaliro::routing {

// Started after a small set or an app set was saved (rule files of new URLs fetched,
// files no set names removed); not awaited, a failure is logged.
using MakeGeoDataAvailable = std::function<QFuture<void>()>;

// "Set name cannot be duplicated".
QString duplicateSetNameText();

// The domain sets as a page holds them. Their names and the large sets' mutually
// exclusive names are one name space.
struct DomainSetLists {
    QList<store::AtomicDomainSet> small;
    QList<store::GreatDomainSet> large;
};
// Whether `name` is a small or large domain set's name or a large set's mutually
// exclusive name; `except` (the edited set's old name) does not count.
bool domainSetNameTaken(const DomainSetLists& lists, const QString& name, const std::optional<QString>& except = std::nullopt);
// Why Save refuses a large domain set (none when it may be written): its name or its
// mutually exclusive name taken (or equal), or a member that is itself, its own
// mutually exclusive name, or a large set (or its mutually exclusive name) through
// which it would contain itself.
std::optional<QString> greatDomainSetRefusal(const DomainSetLists& lists, const store::GreatDomainSetConfig& config,
                                             const std::optional<QString>& oldName);

// Shared by the three families: the state the page's views show.
class SetFamilyModel : public QObject {
    Q_OBJECT
public:
    bool isLoaded() const { return m_loaded; }
    const std::optional<QString>& loadError() const { return m_loadError; }
    // The small set (or app set) whose entries are shown; none when there is none.
    const std::optional<QString>& selected() const { return m_selected; }
    void select(const QString& name);

signals:
    void changed();

protected:
    SetFamilyModel(store::DatabaseManagers managers, MakeGeoDataAvailable makeGeoDataAvailable, QObject* parent);
    // A family's small and large sets, both tables read at the same time; the first
    // small set becomes the selected one.
    template <typename Lists, typename SmallTable, typename LargeTable>
    void loadBoth(Lists& lists, const SmallTable& smallTable, const LargeTable& largeTable);
    void loadFailed(const QString& error);
    void loadDone();
    void startGeoData() const;
    // Inserts the set (`oldName` none) or updates the row of `oldName`; once written,
    // `row` joins `rows` or takes the old one's place (a selection follows it).
    template <typename Row, typename Table, typename Companion>
    QFuture<void> saveSet(QList<Row>& rows, const Table& table, const std::optional<QString>& oldName, const Companion& values,
                          const Row& row, const char* tag, bool geoData);
    // Deletes the set; once deleted it leaves `rows`, and a selection of it moves to
    // the first set left (or none).
    template <typename Row, typename Table>
    QFuture<void> deleteSet(QList<Row>& rows, const Table& table, const QString& name, const char* tag);
    // Runs `write`; on success `apply` changes the lists (then `changed`). The future
    // fails with the text to show; a failure is logged with `tag`.
    QFuture<void> run(QFuture<void> write, std::function<void()> apply, const char* tag, bool geoData);

    store::DatabaseManagers m_managers;
    MakeGeoDataAvailable m_makeGeoDataAvailable;
    std::optional<QString> m_selected;
    bool m_loaded = false;
    std::optional<QString> m_loadError;
};

// Small and large domain sets: their load, the saves and deletes.
class DomainSetsModel : public SetFamilyModel {
    Q_OBJECT
public:
    DomainSetsModel(store::DatabaseManagers managers, MakeGeoDataAvailable makeGeoDataAvailable, QObject* parent = nullptr);

    const DomainSetLists& lists() const { return m_lists; }
    // Both tables at the same time; the first small set becomes the selected one.
    void load();
    // Create (`old` none) or edit. Refused with duplicateSetNameText() when the name is
    // taken (checked only for a new or changed name); the list changes after the write.
    QFuture<void> saveAtomic(const std::optional<store::AtomicDomainSet>& old, const store::AtomicDomainSet& result);
    QFuture<void> saveGreat(const std::optional<store::GreatDomainSet>& old, const store::GreatDomainSetConfig& config);
    QFuture<void> deleteAtomic(const QString& name);
    QFuture<void> deleteGreat(const QString& name);

private:
    DomainSetLists m_lists;
};

struct IpSetLists {
    QList<store::AtomicIpSet> small;
    QList<store::GreatIpSet> large;
};

class IpSetsModel : public SetFamilyModel {
    Q_OBJECT
public:
    IpSetsModel(store::DatabaseManagers managers, MakeGeoDataAvailable makeGeoDataAvailable, QObject* parent = nullptr);

    const IpSetLists& lists() const { return m_lists; }
    void load();
    QFuture<void> saveAtomic(const std::optional<store::AtomicIpSet>& old, const store::AtomicIpSet& result);
    QFuture<void> saveGreat(const std::optional<store::GreatIpSet>& old, const store::GreatIpSetConfig& config);
    QFuture<void> deleteAtomic(const QString& name);
    QFuture<void> deleteGreat(const QString& name);

private:
    bool nameTaken(const QString& name) const;
    IpSetLists m_lists;
};

class AppSetsModel : public SetFamilyModel {
    Q_OBJECT
public:
    AppSetsModel(store::DatabaseManagers managers, MakeGeoDataAvailable makeGeoDataAvailable, QObject* parent = nullptr);

    const QList<store::AppSet>& sets() const { return m_sets; }
    void load();
    // A changed name renames the row in place (its apps follow through the cascade)
    // after the same duplicate check as a new set.
    QFuture<void> save(const std::optional<store::AppSet>& old, const store::AppSet& result);
    QFuture<void> remove(const QString& name);

private:
    QList<store::AppSet> m_sets;
};

}  // namespace kaliro::routing
