#pragma once

#include "app/base/listener_list.h"

#include <QObject>
#include <QString>


namespace kaliro {
class PreferenceStore;
}
namespace kaliro::core_control {
class FileDownloader;
}

namespace kaliro::frame {

// The program's self-update: a daily check of the release feed, the installer of a
// newer release downloaded into the cache directory, and the listeners (the root
// view's install prompt, the settings tile) told when one is ready. One instance for
// the process (the global autoUpdateService). UI thread.
//
// Not built yet: start/stop and the daily timer, the release feed, the download, the
// pending installer and its installation; so construction starts no check.
class AutoUpdateService : public QObject {
    Q_OBJECT
public:
    AutoUpdateService(QString currentVersion, core_control::FileDownloader& fileDownloader, PreferenceStore& prefs,
                      QObject* parent = nullptr);

    const QString& currentVersion() const { return m_currentVersion; }

    // Listeners run in the order they were added; one that throws is reported.
    [[nodiscard]] StreamSubscription addListener(ListenerList::Listener listener) { return m_listeners.add(std::move(listener)); }
    void notifyListeners() { m_listeners.notify(); }

private:
    QString m_currentVersion;
    core_control::FileDownloader& m_fileDownloader;
    PreferenceStore& m_prefs;
    ListenerList m_listeners{QStringLiteral("auto-update listener")};
};

}  // namespace kaliro::frame
