#pragma once

#include "app/routing/control/set_entry_list.h"
#include "app/routing/views/sets/add_entries_dialog.h"

#include <QWidget>

class QLabel;
class QStackedWidget;

namespace kaliro::routing {

class ChipFlowView;

// What the entry lists work with.
struct SetListServices {
    store::DatabaseManagers managers;
    SetEntryCore core;
    AddEntriesServices dialogs;
    // Shows an add dialog (taken over; it deletes itself when closed). Default: open().
    std::function<void(RuleFileDialog* dialog)> showDialog;
};

// The entries of one set as painted chips over the store's watch: the header row (the
// title when `showTitle`, an add button) unless `compact`, where a small add chip ends
// the flow instead. Deletes by double click or the entry's menu, at once. A failed
// load shows its text in place of the list; a failed write is logged and shown.
class CustomEntryList : public QWidget {
    Q_OBJECT
public:
    SetEntryList& entries() const { return *m_entries; }
    ChipFlowView& view() const { return *m_view; }
    // The list of another set (a set page switching sets): the old watch ends.
    void setSetName(const QString& name) { m_entries->setSetName(name); }
    // Opens the add dialog of the list.
    virtual void addEntries() = 0;
    QString loadErrorText() const;

protected:
    CustomEntryList(SetEntryFamily family, const QString& title, SetListServices services, QString setName, bool showTitle, bool compact,
                    QWidget* parent);
    void showDialog(RuleFileDialog* dialog);
    // Logs and shows a failed write.
    void report(QFuture<void> write, const char* tag);
    const SetListServices& services() const { return m_services; }

private:
    void follow();

    SetListServices m_services;
    SetEntryList* m_entries;
    QStackedWidget* m_stack;
    ChipFlowView* m_view;
    QLabel* m_error;
};

class CustomDomainList : public CustomEntryList {
    Q_OBJECT
public:
    CustomDomainList(SetListServices services, QString setName, bool showTitle, bool compact, QWidget* parent = nullptr);
    void addEntries() override;
};

class CustomAppList : public CustomEntryList {
    Q_OBJECT
public:
    CustomAppList(SetListServices services, QString setName, bool showTitle, bool compact, QWidget* parent = nullptr);
    void addEntries() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_compact;
};

class CustomCidrList : public CustomEntryList {
    Q_OBJECT
public:
    CustomCidrList(SetListServices services, QString setName, bool showTitle, bool compact, QWidget* parent = nullptr);
    void addEntries() override;
};

}  // namespace kaliro::routing
