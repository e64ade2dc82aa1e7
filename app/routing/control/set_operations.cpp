/*
 * Keeps the lists of domain, IP and app sets in memory in step with their database tables,
 * together with one selected name. A load replaces the lists from the tables and selects the first
 * small set, or the first app set. A save first checks names against the loaded lists, then
 * writes, and the lists change only once the write has succeeded. Saves and deletes all pass
 * through one runner, which logs failures, signals the change and completes the caller's future.
 * Because the checks read the lists and not the tables, a load has to finish before a save can
 * notice a clash with a stored name.
 */
#include "app/routing/control/set_operations.h"

#include "app/base/app_logger.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/routing/control/condition_lists.h"

#include <QSet>

#include <stdexcept>

namespace kaliro::routing {
namespace {

// Gives back a future that has already failed, so a caller handles a refused name the same way as
// a failed write. Nothing is written, logged or signalled on this path.
QFuture<void> refused(const QString& text)
{
    return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error(text.toStdString())));
}

// Reads the name from the stored config message, not from the row's own oppositeName column.
QString oppositeOf(const store::GreatDomainSet& set) { return QString::fromStdString(set.set.oppositename()); }

template <typename Row>
QStringList namesOf(const QList<Row>& rows)
{
    QStringList names;
    for (const Row& row : rows)
        names << row.name;
    return names;
}

// An empty list gives no name, which clears the selection when the last set is gone.
template <typename Row>
std::optional<QString> firstName(const QList<Row>& rows)
{
    return rows.isEmpty() ? std::nullopt : std::optional<QString>(rows.front().name);
}

// Puts a saved row into its list: appended when new, else in place of the old name,
// where a selection of the old name follows it.
template <typename Row>
void putSaved(QList<Row>& rows, std::optional<QString>& selected, const std::optional<QString>& oldName, const Row& row)
{
    // The early return also protects the selection: two empty optionals compare equal, so without
    // it a new set would become selected whenever nothing was.
    if (!oldName) {
        rows << row;
        return;
    }
    for (Row& existing : rows)
        if (existing.name == *oldName) {
            existing = row;
            break;
        }
    if (selected == oldName)
        selected = row.name;
}

}  // namespace

// Without an old name the row is inserted, otherwise the row of that name is updated. The list is
// captured by reference and changed when the write ends, so it must live as long as the model, as
// a member does; oldName and row are copied because the caller's may be gone by then. The tag is
// kept as a bare pointer, so pass a string literal.
template <typename Row, typename Table, typename Companion>
QFuture<void> SetFamilyModel::saveSet(QList<Row>& rows, const Table& table, const std::optional<QString>& oldName, const Companion& values,
                                      const Row& row, const char* tag, bool geoData)
{
    QFuture<void> write;
    if (!oldName)
        write = QFuture<void>(table.insert(values));
    else
        // In place, so the rows naming the set (an app set's apps) follow a new name through the cascade.
        write = QFuture<void>(table.where([n = *oldName](const auto& f) { return f.name == n; }).update(values));
    return run(
        write, [this, &rows, oldName, row] { putSaved(rows, m_selected, oldName, row); }, tag, geoData);
}

template <typename Row, typename Table>
QFuture<void> SetFamilyModel::deleteSet(QList<Row>& rows, const Table& table, const QString& name, const char* tag)
{
    return run(
        QFuture<void>(table.where([name](const auto& f) { return f.name == name; }).remove()),
        [this, &rows, name] {
            rows.removeIf([&](const Row& row) { return row.name == name; });
            // Deleting the selected set moves the selection to the first one left: with A, B, C
            // and B selected, A is selected next. Deleting another set leaves the selection alone.
            if (m_selected == name)
                m_selected = firstName(rows);
        },
        tag, false);
}

// Fills both lists but signals once, from loadDone or loadFailed. If reading the large sets fails,
// the small ones and the selection are already the new ones while the large list keeps its earlier
// rows.
template <typename Lists, typename SmallTable, typename LargeTable>
void SetFamilyModel::loadBoth(Lists& lists, const SmallTable& smallTable, const LargeTable& largeTable)
{
    // Requested before the small sets are waited for, so the second read does not have to start
    // after the first has ended.
    auto large = largeTable.getAll();
    whenFinished(smallTable.getAll(), this, [this, &lists, large](Outcome<decltype(lists.small)> outcome) {
        if (!outcome.ok())
            return loadFailed(errorText(outcome.error));
        lists.small = *outcome.value;
        m_selected = firstName(lists.small);
        whenFinished(large, this, [this, &lists](Outcome<decltype(lists.large)> greats) {
            if (!greats.ok())
                return loadFailed(errorText(greats.error));
            lists.large = *greats.value;
            loadDone();
        });
    });
}

QString duplicateSetNameText() { return tr2(QStringLiteral("Set name cannot be duplicated"), QStringLiteral("集合的名称不能重复")); }

// Small sets, large sets and the opposite names of large sets share one namespace. The set called
// `except` is the one being edited, so neither its own name nor its opposite name counts against
// it; with no `except`, every set counts.
bool domainSetNameTaken(const DomainSetLists& lists, const QString& name, const std::optional<QString>& except)
{
    for (const store::AtomicDomainSet& set : lists.small)
        if (set.name == name && set.name != except)
            return true;
    for (const store::GreatDomainSet& set : lists.large) {
        if (set.name == except)
            continue;
        if (set.name == name || oppositeOf(set) == name)
            return true;
    }
    return false;
}

// Returns the text to show when the config must not be saved, or nothing when it may. Names are
// checked first, then whether the set would reach itself through its members.
std::optional<QString> greatDomainSetRefusal(const DomainSetLists& lists, const store::GreatDomainSetConfig& config,
                                             const std::optional<QString>& oldName)
{
    const QString name = QString::fromStdString(config.name());
    const QString opposite = QString::fromStdString(config.oppositename());
    if (name != oldName && domainSetNameTaken(lists, name, oldName))
        return duplicateSetNameText();
    // Checked even when unchanged, which is fine because the edited set's row is skipped through
    // oldName. An empty opposite name means there is none, so many sets can lack one.
    if (!opposite.isEmpty() && (opposite == name || domainSetNameTaken(lists, opposite, oldName)))
        return duplicateSetNameText();
    // The members of each large set (the saved one as it would be), reached also
    // through its mutually exclusive name.
    QHash<QString, QStringList> members;
    // Excluded names count as members just like included ones, so a loop through an exclusion is
    // found too. Both names of a set lead to the same members.
    const auto addMembers = [&](const store::GreatDomainSetConfig& set) {
        const QStringList names = texts(set.innames()) + texts(set.exnames());
        members[QString::fromStdString(set.name())] = names;
        if (!set.oppositename().empty())
            members[QString::fromStdString(set.oppositename())] = names;
    };
    // The stored version of the edited set is left out under its old and new name, so the walk
    // follows the members it is about to have and not those it had.
    for (const store::GreatDomainSet& set : lists.large)
        if (set.name != oldName && set.name != name)
            addMembers(set.set);
    addMembers(config);
    const QSet<QString> self{name, opposite.isEmpty() ? name : opposite};
    QSet<QString> seen;
    // Walks the members with a list of pending names instead of recursion. Saving A (opposite
    // notA) with member B, where B holds C and C holds notA: B is taken and adds C, C adds notA,
    // and notA is in `self`, so the save is refused with notA in the text.
    QStringList pending = members.value(name);
    while (!pending.isEmpty()) {
        const QString member = pending.takeLast();
        if (self.contains(member))
            return tr2(QStringLiteral("A large set cannot contain itself (through \"%1\")"),
                       QStringLiteral("大集合不能包含自身（经由“%1”）"))
                .arg(member);
        // Expanding each name once keeps the walk finite even if other stored sets already form a
        // loop, and avoids repeating members shared by several sets.
        if (seen.contains(member))
            continue;
        seen.insert(member);
        // A name that is no large set, such as a small set, has no entry here and yields an empty
        // list, which ends that branch.
        pending += members.value(member);
    }
    return std::nullopt;
}

SetFamilyModel::SetFamilyModel(store::DatabaseManagers managers, MakeGeoDataAvailable makeGeoDataAvailable, QObject* parent)
    : QObject(parent), m_managers(managers), m_makeGeoDataAvailable(std::move(makeGeoDataAvailable))
{}

// The name is taken as given, without looking it up in the lists.
void SetFamilyModel::select(const QString& name)
{
    m_selected = name;
    emit changed();
}

// A failed load also counts as loaded: the load is over, and m_loadError tells the two endings
// apart. The next successful load clears the error.
void SetFamilyModel::loadFailed(const QString& error)
{
    appLogger().error(QStringLiteral("loadSets error"), error);
    m_loadError = error;
    m_loaded = true;
    emit changed();
}

void SetFamilyModel::loadDone()
{
    m_loaded = true;
    m_loadError.reset();
    emit changed();
}

// Runs apart from the save that started it: a failure here is only logged, and the save's future
// still succeeds.
void SetFamilyModel::startGeoData() const
{
    // The callback is optional, and calling an empty std::function would throw.
    if (!m_makeGeoDataAvailable)
        return;
    whenFinished(m_makeGeoDataAvailable(), const_cast<SetFamilyModel*>(this), [](Outcome<void> outcome) {
        if (!outcome.ok())
            appLogger().error(QStringLiteral("makeGeoDataAvailable error"), errorText(outcome.error));
    });
}

// Carries out what follows a write. On success the order matters: the list is changed, then the
// signal is sent, and the future is completed last, so code waiting on it finds the model up to
// date. On failure `apply` is not called, so lists and selection stay as they were.
QFuture<void> SetFamilyModel::run(QFuture<void> write, std::function<void()> apply, const char* tag, bool geoData)
{
    Completer<void> done;
    whenFinished(write, this, [this, done, apply = std::move(apply), tag, geoData](Outcome<void> outcome) {
        if (!outcome.ok()) {
            const QString text = errorText(outcome.error);
            appLogger().error(QString::fromLatin1(tag), text);
            // The caller gets a runtime_error holding the text to show, whatever type the original
            // error had.
            done.fail(std::make_exception_ptr(std::runtime_error(text.toStdString())));
            return;
        }
        apply();
        emit changed();
        if (geoData)
            startGeoData();
        done.succeed();
    });
    return done.future();
}

DomainSetsModel::DomainSetsModel(store::DatabaseManagers managers, MakeGeoDataAvailable makeGeoDataAvailable, QObject* parent)
    : SetFamilyModel(managers, std::move(makeGeoDataAvailable), parent)
{}

void DomainSetsModel::load() { loadBoth(m_lists, m_managers.atomicDomainSets(), m_managers.greatDomainSets()); }

// An empty `old` means a new set. The values go to the table and `row` to the list, so a field set
// in one has to be set the same way in the other.
QFuture<void> DomainSetsModel::saveAtomic(const std::optional<store::AtomicDomainSet>& old, const store::AtomicDomainSet& result)
{
    const std::optional<QString> oldName = old ? std::optional<QString>(old->name) : std::nullopt;
    // A small set named like a mutually exclusive name would shadow it in every rule.
    if (result.name != oldName && domainSetNameTaken(m_lists, result.name, oldName))
        return refused(duplicateSetNameText());
    store::AtomicDomainSetsCompanion values;
    values.name = result.name;
    values.geositeConfig = result.geositeConfig;
    values.clashRuleUrls = result.clashRuleUrls.value_or(QStringList());
    // Always switched on, here and in the row below, whatever `result` holds.
    values.useBloomFilter = true;
    store::AtomicDomainSet row = result;
    row.useBloomFilter = true;
    row.clashRuleUrls = result.clashRuleUrls.value_or(QStringList());
    return saveSet(m_lists.small, m_managers.atomicDomainSets(), oldName, values, row, "editAtomicDomainSet error", true);
}

QFuture<void> DomainSetsModel::saveGreat(const std::optional<store::GreatDomainSet>& old, const store::GreatDomainSetConfig& config)
{
    const std::optional<QString> oldName = old ? std::optional<QString>(old->name) : std::nullopt;
    if (std::optional<QString> refusal = greatDomainSetRefusal(m_lists, config, oldName))
        return refused(*refusal);
    store::GreatDomainSetsCompanion values;
    values.name = QString::fromStdString(config.name());
    // Passed as a present value even when empty, so clearing the opposite name in an edit also
    // overwrites the stored one.
    values.oppositeName = std::optional<QString>(QString::fromStdString(config.oppositename()));
    values.set = config;
    store::GreatDomainSet row;
    row.name = QString::fromStdString(config.name());
    row.oppositeName = QString::fromStdString(config.oppositename());
    row.set = config;
    return saveSet(m_lists.large, m_managers.greatDomainSets(), oldName, values, row, "editGreatDomainSet error", false);
}

QFuture<void> DomainSetsModel::deleteAtomic(const QString& name)
{
    return deleteSet(m_lists.small, m_managers.atomicDomainSets(), name, "deleteAtomicDomainSet error");
}

QFuture<void> DomainSetsModel::deleteGreat(const QString& name)
{
    return deleteSet(m_lists.large, m_managers.greatDomainSets(), name, "deleteGreatDomainSet error");
}

IpSetsModel::IpSetsModel(store::DatabaseManagers managers, MakeGeoDataAvailable makeGeoDataAvailable, QObject* parent)
    : SetFamilyModel(managers, std::move(makeGeoDataAvailable), parent)
{}

void IpSetsModel::load() { loadBoth(m_lists, m_managers.atomicIpSets(), m_managers.greatIpSets()); }

// Takes no exception for the set being edited, so callers first compare with the old name;
// otherwise saving under an unchanged name would be refused.
bool IpSetsModel::nameTaken(const QString& name) const
{
    return namesOf(m_lists.small).contains(name) || namesOf(m_lists.large).contains(name);
}

QFuture<void> IpSetsModel::saveAtomic(const std::optional<store::AtomicIpSet>& old, const store::AtomicIpSet& result)
{
    const std::optional<QString> oldName = old ? std::optional<QString>(old->name) : std::nullopt;
    if (result.name != oldName && nameTaken(result.name))
        return refused(duplicateSetNameText());
    store::AtomicIpSetsCompanion values;
    values.name = result.name;
    values.geoIpConfig = result.geoIpConfig;
    values.clashRuleUrls = result.clashRuleUrls.value_or(QStringList());
    store::AtomicIpSet row = result;
    // An edited set keeps the flag of its old row, whatever `result` carries, because the values
    // above leave that column out; a new set shows false.
    row.inverse = old ? old->inverse : false;  // never written here
    row.clashRuleUrls = result.clashRuleUrls.value_or(QStringList());
    return saveSet(m_lists.small, m_managers.atomicIpSets(), oldName, values, row, "editAtomicIpSet error", true);
}

QFuture<void> IpSetsModel::saveGreat(const std::optional<store::GreatIpSet>& old, const store::GreatIpSetConfig& config)
{
    const std::optional<QString> oldName = old ? std::optional<QString>(old->name) : std::nullopt;
    const QString name = QString::fromStdString(config.name());
    if (name != oldName && nameTaken(name))
        return refused(duplicateSetNameText());
    store::GreatIpSetsCompanion values;
    values.name = name;
    values.greatIpSetConfig = config;
    store::GreatIpSet row;
    row.name = name;
    row.greatIpSetConfig = config;
    return saveSet(m_lists.large, m_managers.greatIpSets(), oldName, values, row, "editGreatIpSet error", false);
}

QFuture<void> IpSetsModel::deleteAtomic(const QString& name)
{
    return deleteSet(m_lists.small, m_managers.atomicIpSets(), name, "deleteAtomicIpSet error");
}

QFuture<void> IpSetsModel::deleteGreat(const QString& name)
{
    return deleteSet(m_lists.large, m_managers.greatIpSets(), name, "deleteGreatIpSet error");
}

AppSetsModel::AppSetsModel(store::DatabaseManagers managers, MakeGeoDataAvailable makeGeoDataAvailable, QObject* parent)
    : SetFamilyModel(managers, std::move(makeGeoDataAvailable), parent)
{}

// App sets have a single list, so one read is enough and the first app set becomes the selection.
void AppSetsModel::load()
{
    whenFinished(m_managers.appSets().getAll(), this, [this](Outcome<QList<store::AppSet>> outcome) {
        if (!outcome.ok())
            return loadFailed(errorText(outcome.error));
        m_sets = *outcome.value;
        m_selected = firstName(m_sets);
        loadDone();
    });
}

QFuture<void> AppSetsModel::save(const std::optional<store::AppSet>& old, const store::AppSet& result)
{
    const std::optional<QString> oldName = old ? std::optional<QString>(old->name) : std::nullopt;
    if (result.name != oldName && namesOf(m_sets).contains(result.name))
        return refused(duplicateSetNameText());
    store::AppSetsCompanion values;
    values.name = result.name;
    values.clashRuleUrls = result.clashRuleUrls.value_or(QStringList());
    store::AppSet row = result;
    row.clashRuleUrls = result.clashRuleUrls.value_or(QStringList());
    // The tag only changes the log entry of a failure; whether a row is inserted or updated
    // depends on oldName.
    return saveSet(m_sets, m_managers.appSets(), oldName, values, row, old ? "editAppSet error" : "addAppSet error", true);
}

QFuture<void> AppSetsModel::remove(const QString& name) { return deleteSet(m_sets, m_managers.appSets(), name, "deleteAppSet error"); }

}  // namespace kaliro::routing
