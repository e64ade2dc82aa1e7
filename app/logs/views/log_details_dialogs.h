#pragma once

#include "app/logs/log_entry.h"

#include <QDialog>

namespace kaliro::logs {

class LogRuleStore;
class LogSource;

// The details of one routed connection, with buttons that add its address, domains
// or program to the sets of the other route (none when the core refused QUIC for
// XTLS: adding would change nothing). Every text from the core is plain and
// selectable. Closed by a click outside.
class ConnectionDetailsDialog : public QDialog {
    Q_OBJECT
public:
    ConnectionDetailsDialog(std::shared_ptr<const ConnectionLogEntry> entry, LogSource& names, LogRuleStore& rules, bool narrow,
                            QWidget* parent = nullptr);
};

// The details of one rejected connection; no add buttons.
class RejectDetailsDialog : public QDialog {
    Q_OBJECT
public:
    RejectDetailsDialog(const RejectLogEntry& entry, QWidget* parent = nullptr);
};

}  // namespace kaliro::logs
