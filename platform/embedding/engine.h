#pragma once

#include "platform/embedding/app_entry.h"
#include "platform/embedding/plugin_registry.h"
#include "platform/embedding/queued_binary_messenger.h"

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace kaliro::embedding {

// Where the engine finds the application: the "data" directory beside the program,
// with the application library and the assets directory inside it.
struct EngineProject {
    QString dataDirectory;
    QString applicationLibrary = QStringLiteral("app.so");
    std::vector<std::string> entryArguments;

    QString applicationLibraryPath() const;
    QString assetsDirectory() const;
};

// Loads the application library, runs its entry inside the view widget and owns the
// messenger and the plugin registry. Shutting the engine down (destroying it) removes
// the application's root view, every channel handler and then the plugins.
class Engine final : public QObject, private AppEntryContext {
    Q_OBJECT
public:
    // `view` is the widget the application draws into; it must outlive the engine.
    Engine(EngineProject project, QWidget* view);
    ~Engine() override;

    // Loads the library and finds its entry. The entry itself runs from the event loop,
    // after the host has registered its plugins and channel handlers. On failure
    // returns false and sets `error`.
    bool start(QString* error);

    QueuedBinaryMessenger& messenger() const override { return *m_messenger; }
    PluginRegistry& pluginRegistry() { return *m_registry; }
    QWidget* view() const { return m_view; }
    QWidget* rootView() const { return m_rootView; }
    const EngineProject& project() const { return m_project; }

signals:
    // The application has set its root view.
    void rootViewSet();

private:
    QWidget* parentWidget() const override { return m_view; }
    const std::vector<std::string>& arguments() const override { return m_project.entryArguments; }
    void setRootView(QWidget* view) override;
    void runEntry();

    EngineProject m_project;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_rootView;
    // Never unloaded: the application's code runs until the process ends (its widgets,
    // globals and static destructors), and leak reports keep its symbols.
    QLibrary m_library;
    KaliroAppEntryFunction m_entry = nullptr;
    std::unique_ptr<QueuedBinaryMessenger> m_messenger;
    std::unique_ptr<PluginRegistry> m_registry;
};

}  // namespace kaliro::embedding
