/*
 * Runs an application from a shared library inside a host widget. Starting loads the library,
 * resolves its entry and queues the call; the entry then receives the engine as its context and
 * hands back a root widget through it. Teardown runs from the users of the messenger to the
 * messenger itself.
 */
#include "platform/embedding/engine.h"

#include <QDir>
#include <QMetaObject>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>

namespace kaliro::embedding {

QString EngineProject::applicationLibraryPath() const
{
    return QDir(dataDirectory).filePath(applicationLibrary);
}

QString EngineProject::assetsDirectory() const
{
    return QDir(dataDirectory).filePath(QStringLiteral("assets"));
}

Engine::Engine(EngineProject project, QWidget* view)
    : m_project(std::move(project)),
      m_view(view),
      m_messenger(std::make_unique<QueuedBinaryMessenger>()),
      m_registry(std::make_unique<PluginRegistry>(*m_messenger))
{
}

Engine::~Engine()
{
    // Deleted first, while the messenger and registry still exist for its destructor. The guarded
    // pointer is null if the widget is already gone, which makes this a no-op.
    delete m_rootView.data();
    m_messenger->clearHandlers();
    // The registrars hold a reference to the messenger, so the registry has to go before it.
    m_registry.reset();
    m_messenger.reset();
}

bool Engine::start(QString* error)
{
    m_library.setFileName(m_project.applicationLibraryPath());
    if (!m_library.load()) {
        if (error)
            *error = m_library.errorString();
        return false;
    }
    m_entry = reinterpret_cast<KaliroAppEntryFunction>(m_library.resolve(kKaliroAppEntrySymbol));
    if (!m_entry) {
        if (error)
            *error = QStringLiteral("%1 has no entry point %2").arg(m_library.fileName(), QString::fromLatin1(kKaliroAppEntrySymbol));
        return false;
    }
    QMetaObject::invokeMethod(this, &Engine::runEntry, Qt::QueuedConnection);
    return true;
}

void Engine::runEntry()
{
    if (!m_view)
        return;
    // Exceptions stop here, since this runs from the event loop, which must not be unwound by
    // them.
    try {
        m_entry(this);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Application entry failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Application entry failed\n");
    }
}

void Engine::setRootView(QWidget* view)
{
    if (!m_view || !view)
        return;
    auto* layout = m_view->layout();
    if (!layout) {
        layout = new QVBoxLayout(m_view);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // Deletion of the old root is deferred because its own code may be on the call stack. Setting
    // the same widget again must not delete it.
    if (m_rootView && m_rootView != view)
        m_rootView->deleteLater();
    view->setParent(m_view);
    layout->addWidget(view);
    m_rootView = view;
    emit rootViewSet();
}

}  // namespace kaliro::embedding
