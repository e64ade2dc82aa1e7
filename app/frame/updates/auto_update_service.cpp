#include "app/frame/updates/auto_update_service.h"

namespace kaliro::frame {

AutoUpdateService::AutoUpdateService(QString currentVersion, core_control::FileDownloader& fileDownloader, PreferenceStore& prefs,
                                     QObject* parent)
    : QObject(parent), m_currentVersion(std::move(currentVersion)), m_fileDownloader(fileDownloader), m_prefs(prefs)
{
}

}  // namespace kaliro::frame
