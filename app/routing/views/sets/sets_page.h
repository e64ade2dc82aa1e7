#pragma once

#include "app/base/views/form_dialog.h"
#include "app/base/views/result_form.h"
#include "app/routing/control/set_operations.h"
#include "app/routing/views/sets/custom_entry_lists.h"
#include "app/routing/views/sets/simple_route_lists_view.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace kaliro::routing {

// What the set pages work with.
struct SetsPageServices {
    SetListServices lists;
    MakeGeoDataAvailable makeGeoDataAvailable;
    FormDialogHost host;
    // How the app set dialog is shown (taken over; deletes itself). Default: open().
    std::function<void(QDialog* dialog)> showDialog;
};

// Shared by the three family views: the state line (loading, a failed load) and
// the rebuild on every change of the family's model.
class SetFamilyView : public QWidget {
    Q_OBJECT
public:
    // The selected set's entries; none while no set is selected.
    CustomEntryList* entryList() const { return m_entries; }

protected:
    SetFamilyView(SetsPageServices services, QWidget* parent);
    void follow(SetFamilyModel& model);
    virtual void rebuild() = 0;
    // Shows a failed delete (the list is as stored).
    void reportFailure(QFuture<void> operation);
    // The view's content made anew: its column, or none when the load failed (its
    // text is shown instead).
    QVBoxLayout* startContent(const SetFamilyModel& model);
    // A chip per small set or app set, the selected one marked; built-in ones offer
    // no Delete, and no Edit unless `editBuiltIn` (then read only).
    template <typename Row>
    QWidget* setChips(SetFamilyModel& model, const QList<Row>& sets, const std::function<bool(const QString&)>& isBuiltIn,
                      const std::function<void(const Row&, bool builtIn)>& edit, const std::function<void(const Row&)>& remove,
                      bool editBuiltIn);
    // The entry list of the selected set, made once and given each new name.
    void showEntries(const std::function<CustomEntryList*(const QString& name)>& make, const std::optional<QString>& selected, int height);
    // Opens `form` in the form dialog; Save builds the result and closes once `write` stored it.
    template <typename T>
    void openEditor(QWidget* form, ResultForm<T>& result, const QString& title, bool canSave, ResultWrite<T> write);

    SetsPageServices m_services;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    CustomEntryList* m_entries = nullptr;
};

class DomainSetsView : public SetFamilyView {
    Q_OBJECT
public:
    explicit DomainSetsView(SetsPageServices services, QWidget* parent = nullptr);
    DomainSetsModel& model() const { return *m_model; }

    void editAtomicDomainSet(const std::optional<store::AtomicDomainSet>& set, bool canSave);
    void editGreatDomainSet(const std::optional<store::GreatDomainSet>& set);
    void deleteAtomicDomainSet(const store::AtomicDomainSet& set);
    void deleteGreatDomainSet(const store::GreatDomainSet& set);

protected:
    void rebuild() override;

private:
    DomainSetsModel* m_model;
};

class IpSetsView : public SetFamilyView {
    Q_OBJECT
public:
    explicit IpSetsView(SetsPageServices services, QWidget* parent = nullptr);
    IpSetsModel& model() const { return *m_model; }

    void editAtomicIpSet(const std::optional<store::AtomicIpSet>& set, bool canSave);
    void editGreatIpSet(const std::optional<store::GreatIpSet>& set);
    void deleteAtomicIpSet(const store::AtomicIpSet& set);
    void deleteGreatIpSet(const store::GreatIpSet& set);

protected:
    void rebuild() override;

private:
    IpSetsModel* m_model;
};

class AppSetsView : public SetFamilyView {
    Q_OBJECT
public:
    explicit AppSetsView(SetsPageServices services, QWidget* parent = nullptr);
    AppSetsModel& model() const { return *m_model; }

    void editAppSet(const std::optional<store::AppSet>& set);
    void deleteAppSet(const store::AppSet& set);

protected:
    void rebuild() override;

private:
    AppSetsModel* m_model;
};

// The Set section: chips "Domain", "App", "IP" over the family's view, made anew (and
// so loaded again) on every switch.
class SetsPage : public QWidget {
    Q_OBJECT
public:
    explicit SetsPage(SetsPageServices services, QWidget* parent = nullptr);
    RouteCategory category() const { return m_category; }
    void showCategory(RouteCategory category);
    QWidget* familyView() const { return m_view; }

private:
    SetsPageServices m_services;
    RouteCategory m_category = RouteCategory::domain;
    CategoryChips* m_chips;
    QVBoxLayout* m_body;
    QWidget* m_view = nullptr;
};

// The built-in sets of each list; their tiles or chips withhold editing and deleting.
bool isBuiltInLargeDomainSet(const QString& name);
bool isBuiltInSmallDomainSet(const QString& name);
bool isBuiltInLargeIpSet(const QString& name);
bool isBuiltInSmallIpSet(const QString& name);
bool isBuiltInAppSet(const QString& name);

}  // namespace kaliro::routing
