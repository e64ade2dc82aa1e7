#pragma once

#include "app/routing/control/rule_file_import.h"

#include "zuel/api.pb.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <variant>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace kaliro::routing {

// The file picker of the add dialogs: a path, or none when the user cancelled.
using PickRuleFile = std::function<std::optional<QString>(QWidget* parent)>;
// The platform's picker for one file of any type.
PickRuleFile systemRuleFilePicker();

// What the add dialogs need besides their parent.
struct AddEntriesServices {
    ParseRuleFile parse;
    PickRuleFile pick = systemRuleFilePicker();
};

// The shared half of the two add dialogs: "Select From File" (the file read off the
// UI thread, then parsed by the core, the reply checked), the busy state while that
// runs, and the result. A result arriving after the dialog closed is dropped.
class RuleFileDialog : public QDialog {
    Q_OBJECT
public:
    bool isBusy() const { return m_busy; }
    // The picker, then the read and the parse; errors show as a message bar and keep
    // the dialog open.
    void selectFromFile();
    // Add: the typed entry, or nothing when the input is empty or invalid.
    virtual void add() = 0;

protected:
    RuleFileDialog(AddEntriesServices services, QWidget* parent);
    // The dialog's content above the file button, the busy indicator in its place.
    void setForm(QWidget* form);
    virtual void takeParsed(const zuel::api::ParseClashRuleFileResponse& response) = 0;
    void done(int result) override;

private:
    void setBusy(bool busy);

    AddEntriesServices m_services;
    QStackedWidget* m_stack;
    bool m_busy = false;
    bool m_closed = false;
};

// One domain with its match type (domain mode) or networks one per line (IP mode).
class AddEntriesDialog : public RuleFileDialog {
    Q_OBJECT
public:
    using Result = std::variant<zuel::common::geo::Domain, QList<zuel::common::geo::Domain>, QList<zuel::common::geo::CIDR>>;

    AddEntriesDialog(bool isDomainMode, AddEntriesServices services, QWidget* parent = nullptr);

    bool isDomainMode() const { return m_domainMode; }
    const std::optional<Result>& result() const { return m_result; }
    void add() override;
    void setText(const QString& text);
    void chooseType(zuel::common::geo::DomainType type);
    QString fieldError() const;

protected:
    void takeParsed(const zuel::api::ParseClashRuleFileResponse& response) override;

private:
    bool m_domainMode;
    QLineEdit* m_domain = nullptr;
    QComboBox* m_type = nullptr;
    QPlainTextEdit* m_lines = nullptr;
    QLabel* m_error = nullptr;
    std::optional<Result> m_result;
};

// One application matcher with its type.
class AddAppDialog : public RuleFileDialog {
    Q_OBJECT
public:
    using Result = std::variant<zuel::AppId, QList<zuel::AppId>>;

    explicit AddAppDialog(AddEntriesServices services, QWidget* parent = nullptr);

    const std::optional<Result>& result() const { return m_result; }
    void add() override;
    void setText(const QString& text);
    void chooseType(zuel::AppIdType type);
    QString hint() const;

protected:
    void takeParsed(const zuel::api::ParseClashRuleFileResponse& response) override;

private:
    QPlainTextEdit* m_value;
    QComboBox* m_type;
    std::optional<Result> m_result;
};

}  // namespace kaliro::routing
