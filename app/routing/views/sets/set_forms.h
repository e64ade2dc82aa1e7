#pragma once

#include "app/base/views/result_form.h"
#include "app/store/dao/database_managers.h"

#include <QDialog>
#include <QWidget>

#include <memory>

class QFormLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace kaliro::routing {

class DomainSetChooser;

// The name field of every set editor: "Name", the help line that names must differ,
// and "Name cannot be empty" under it after a Save with an empty text.
class SetNameField : public QWidget {
    Q_OBJECT
public:
    SetNameField(const QString& label, const QString& text, QWidget* parent);
    QString text() const;
    QLineEdit* edit() const { return m_edit; }
    // Shows the empty-name message; true when the text is not empty.
    bool validate();

private:
    QLineEdit* m_edit;
    QLabel* m_error;
};

// The Clash rule URLs of the editor it sits in: one row per URL with a delete button,
// a field and an add button (an empty, listed or invalid URL is not added).
class ClashRuleUrlsEditor : public QWidget {
    Q_OBJECT
public:
    ClashRuleUrlsEditor(std::shared_ptr<QStringList> urls, QWidget* parent);
    QLineEdit* field() const { return m_field; }
    void addTyped();
    // The form's validation: a valid URL still in the field joins the list (never an error).
    void takePending();

private:
    void rebuild();
    std::shared_ptr<QStringList> m_urls;
    QVBoxLayout* m_rows;
    QLineEdit* m_field;
};

// The editor of a small domain set: name, geosite codes and attributes, Clash rule
// URLs, its domains shown by type (read only).
class AtomicDomainSetForm : public QWidget, public ResultForm<store::AtomicDomainSet> {
    Q_OBJECT
public:
    AtomicDomainSetForm(const std::optional<store::AtomicDomainSet>& set, store::DatabaseManagers managers, QWidget* parent = nullptr);
    std::optional<store::AtomicDomainSet> buildResult() override;
    SetNameField& name() const { return *m_name; }
    QLineEdit* codeField() const { return m_codeField; }
    ClashRuleUrlsEditor& urls() const { return *m_urlEditor; }

private:
    void rebuildChips();
    SetNameField* m_name;
    QString m_filePath;
    QStringList m_codes;
    QStringList m_attributes;
    std::shared_ptr<QStringList> m_urls = std::make_shared<QStringList>();
    QWidget* m_codeChips;
    QWidget* m_attributeChips;
    QLineEdit* m_codeField;
    QLineEdit* m_attributeField;
    ClashRuleUrlsEditor* m_urlEditor;
    QWidget* m_domains;
};

class AtomicIpSetForm : public QWidget, public ResultForm<store::AtomicIpSet> {
    Q_OBJECT
public:
    AtomicIpSetForm(const std::optional<store::AtomicIpSet>& set, store::DatabaseManagers managers, QWidget* parent = nullptr);
    std::optional<store::AtomicIpSet> buildResult() override;
    SetNameField& name() const { return *m_name; }
    QLineEdit* codeField() const { return m_codeField; }

private:
    void rebuildChips();
    SetNameField* m_name;
    QString m_filePath;
    bool m_inverse = false;
    QStringList m_codes;
    std::shared_ptr<QStringList> m_urls = std::make_shared<QStringList>();
    QWidget* m_codeChips;
    QLineEdit* m_codeField;
    ClashRuleUrlsEditor* m_urlEditor;
    QWidget* m_cidrs;
};

// The included and excluded sets of a large set's editor, two rows of chips: one per
// name (its delete takes that occurrence out), then the row's add control. A name
// chosen for one list loses one occurrence in the other.
class LargeSetMembers {
public:
    using Names = google::protobuf::RepeatedPtrField<std::string>;
    // The add control of row `list` (0 included, 1 excluded), made at each rebuild;
    // `choose` puts a name in that row's list.
    using AddControl =
        std::function<QWidget*(QWidget* row, int list, const Names& listed, const std::function<void(const QString&)>& choose)>;
    // The rows follow each other in `column`; the lists belong to the form's message.
    LargeSetMembers(QWidget* form, QVBoxLayout* column, Names* in, Names* ex, AddControl addControl);
    void choose(int list, const QString& name);
    void rebuild();

private:
    void rebuildLater();
    QWidget* m_form;
    Names* m_names[2];
    QWidget* m_rows[2];
    AddControl m_addControl;
};

// The editor of a large domain set: name, mutually exclusive name, included and
// excluded sets.
class GreatDomainSetForm : public QWidget, public ResultForm<store::GreatDomainSetConfig> {
    Q_OBJECT
public:
    GreatDomainSetForm(const std::optional<store::GreatDomainSetConfig>& config, store::DatabaseManagers managers,
                       QWidget* parent = nullptr);
    ~GreatDomainSetForm() override;
    std::optional<store::GreatDomainSetConfig> buildResult() override;
    SetNameField& name() const { return *m_name; }
    void include(const QString& name);
    void exclude(const QString& name);
    const store::GreatDomainSetConfig& working() const { return m_config; }

private:
    store::GreatDomainSetConfig m_config;
    SetNameField* m_name;
    QLineEdit* m_opposite;
    store::DatabaseManagers m_managers;
    std::unique_ptr<DomainSetChooser> m_choosers[2];  // Include's and Exclude's, remade with their rows
    std::unique_ptr<LargeSetMembers> m_members;
};

class GreatIpSetForm : public QWidget, public ResultForm<store::GreatIpSetConfig> {
    Q_OBJECT
public:
    GreatIpSetForm(const std::optional<store::GreatIpSetConfig>& config, store::DatabaseManagers managers, QWidget* parent = nullptr);
    ~GreatIpSetForm() override;
    std::optional<store::GreatIpSetConfig> buildResult() override;
    SetNameField& name() const { return *m_name; }
    void include(const QString& name);
    void exclude(const QString& name);

private:
    store::GreatIpSetConfig m_config;
    QStringList m_smallSets;
    SetNameField* m_name;
    std::unique_ptr<LargeSetMembers> m_members;
};

// The editor of an app set: its name and Clash rule URLs. Confirm (nothing while the
// name is empty) runs the write and closes only once it succeeded; a refusal or a
// failed write stays open with the input and shows the error.
class SetNameDialog : public QDialog {
    Q_OBJECT
public:
    using Write = std::function<QFuture<void>(const store::AppSet&)>;
    SetNameDialog(const std::optional<store::AppSet>& set, const QString& title, Write write, QWidget* parent = nullptr);
    SetNameField& name() const { return *m_name; }
    ClashRuleUrlsEditor& urls() const { return *m_urlEditor; }
    QString errorText() const;
    void confirm();

private:
    Write m_write;
    SetNameField* m_name;
    std::shared_ptr<QStringList> m_urls = std::make_shared<QStringList>();
    ClashRuleUrlsEditor* m_urlEditor;
    QLabel* m_error;
    bool m_writing = false;
};

}  // namespace kaliro::routing
