#pragma once

#include "app/base/replay_stream.h"
#include "app/logs/log_state.h"

#include <QWidget>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace kaliro {
class ChoiceChip;
class ToggleSwitch;
}  // namespace kaliro

namespace kaliro::logs {

class LogSource;
class LogEntryModel;
class LogListView;
class LogRuleStore;

// The "/log" page: the title with the log switch, and while the log is on the header
// (search, the Direct, Proxy and Reject chips, the abnormal toggle, the menu, the
// scroll-to-end button) over the list. The header is one row from 600 pixels of
// width, two rows below. Rebuilt views follow the controller's states only.
class LogPage : public QWidget {
    Q_OBJECT
public:
    LogPage(LogSource& controller, LogRuleStore& rules, QWidget* parent = nullptr);
    ~LogPage() override;

    LogListView& list() const { return *m_list; }
    LogEntryModel& model() const { return *m_model; }
    // Whether the header is the one-row form (tests).
    bool headerInOneRow() const { return m_oneRow; }

    // The details dialog of a row's entry (also what a click opens).
    QDialog* openDetails(const LogEntryRef& entry);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyState(const LogState& state);
    void layoutHeader(bool oneRow);

    LogSource& m_controller;
    LogRuleStore& m_rules;
    LogEntryModel* m_model;
    ToggleSwitch* m_switch;
    QWidget* m_body;
    QLineEdit* m_search;
    ChoiceChip* m_direct;
    ChoiceChip* m_proxy;
    ChoiceChip* m_reject;
    QToolButton* m_abnormal;
    QToolButton* m_menuButton;
    QMenu* m_menu;
    QToolButton* m_toEnd;
    QWidget* m_chips;
    QBoxLayout* m_outer;
    QBoxLayout* m_header;
    QBoxLayout* m_firstRow;
    LogListView* m_list;
    bool m_oneRow = false;
    StreamSubscription m_states;
};

}  // namespace kaliro::logs
