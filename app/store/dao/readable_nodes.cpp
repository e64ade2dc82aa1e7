#include "app/store/dao/readable_nodes.h"

#include "app/base/app_logger.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace kaliro::store {
namespace {

// The unreadable rows met so far, by database file and row id: a list that reloads
// after every change would otherwise repeat its message each time.
class ReportedRows {
public:
    bool firstTime(const std::string& file, qint64 rowid)
    {
        std::lock_guard lock(m_mutex);
        return m_rows.emplace(file, rowid).second;
    }

private:
    std::mutex m_mutex;
    std::set<std::pair<std::string, qint64>> m_rows;
};

ReportedRows& reportedRows()
{
    static ReportedRows rows;
    return rows;
}

// The message bar lives on the UI thread.
void tellUser(qsizetype count)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(
        application,
        [count] {
            showSnackbar(tr2(QStringLiteral("Nodes that could not be read: %1 (not shown)").arg(count),
                             QStringLiteral("无法读取的节点：%1 个（未显示）").arg(count)),
                         10s);
        },
        Qt::QueuedConnection);
}

}  // namespace

QList<OutboundHandler> readableNodes(Connection& connection, const Query<OutboundHandlersTable>& query)
{
    ReadableRows<OutboundHandler> read = connection.selectReadable(query);
    if (read.unreadable.empty())
        return std::move(read.rows);
    const char* file = sqlite3_db_filename(connection.handle(), "main");
    qsizetype unreported = 0;
    for (const StoredMessages::Unreadable& row : read.unreadable) {
        if (!reportedRows().firstTime(file ? file : "", row.site.rowid.value_or(-1)))
            continue;
        appLogger().error(QStringLiteral("Node row left out of the list"), row.error);
        ++unreported;
    }
    if (unreported > 0)
        tellUser(unreported);
    return std::move(read.rows);
}

}  // namespace kaliro::store
