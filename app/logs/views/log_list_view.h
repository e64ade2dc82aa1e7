#pragma once

#include "app/logs/log_entry.h"

#include <QListView>
#include <QPropertyAnimation>

namespace kaliro::logs {

class LogEntryModel;
class LogRowDelegate;

// The log's rows: a QListView of uniform 36-pixel rows painted by one delegate. At the
// end it follows the newest row; scrolled up, the rows in view stay still while the
// oldest fall out of a full buffer (the position drops 36 pixels per evicted row in
// the same update). A click on a connection or reject row reports its entry.
class LogListView : public QListView {
    Q_OBJECT
public:
    LogListView(LogEntryModel& model, QWidget* parent = nullptr);

    bool atBottom() const { return m_atBottom; }
    LogRowDelegate& rowDelegate() const { return *m_delegate; }
    // Animates to the end over 300 ms (ease in and out).
    void scrollToEnd();

signals:
    void entryActivated(const LogEntryRef& entry);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void followSync(int evicted, int appended, bool reset);

    LogEntryModel& m_model;
    LogRowDelegate* m_delegate;
    QPropertyAnimation m_scroll;
    bool m_atBottom = true;
};

}  // namespace kaliro::logs
