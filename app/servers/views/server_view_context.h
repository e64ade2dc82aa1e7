#pragma once

#include "app/base/views/form_dialog.h"
#include "app/store/dao/database_managers.h"
#include "app/store/rows.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kaliro::servers {

class DeploymentTracker;
class ServerCalls;
class ServerStorage;

// The platform's file picker, behind an interface so that tests choose the file.
class KeyFilePicker {
public:
    virtual ~KeyFilePicker() = default;
    // The chosen file's path; none when the user cancelled.
    virtual std::optional<QString> pickFile(QWidget* parent) = 0;
};

// The file dialog.
class DialogKeyFilePicker final : public KeyFilePicker {
public:
    std::optional<QString> pickFile(QWidget* parent) override;
};

// What the server views reach: the store, the server calls and storage steps, the
// app-wide deployment tracker, where forms and pages open, and the node list. None
// of the pointers is owned; all outlive the views.
struct ServerViewContext {
    store::DatabaseManagers managers;
    ServerCalls* calls = nullptr;
    ServerStorage* storage = nullptr;
    DeploymentTracker* tracker = nullptr;
    FormDialogHost host = {};
    KeyFilePicker* filePicker = nullptr;
    // Adds the nodes of a finished deployment to the node list's group.
    std::function<void(const QList<store::OutboundHandler>& nodes, const QString& groupName)> addNodes = {};
};

// The file's text as a key field takes it: none when the user cancelled or the file is
// not valid UTF-8; a file over 1 MiB is refused with a message bar.
std::optional<QString> pickKeyText(KeyFilePicker* picker, QWidget* parent);

}  // namespace kaliro::servers
