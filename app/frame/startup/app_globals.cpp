/*
 * Forwards each global accessor to the AppServices instance that is current at the moment of the
 * call. Nothing is cached, so a result follows a change of the current instance, and every call
 * throws std::logic_error while no instance exists.
 */
#include "app/frame/startup/app_globals.h"

namespace kaliro::frame {

BackendClient* backendClient() { return AppServices::current().backendClient(); }
const SecureStorageOptions* secureStorageOptions() { return AppServices::current().secureStorageOptions(); }
std::optional<bool> runningAsAdmin() { return AppServices::current().runningAsAdmin(); }
routing::GeoDataManager* geoDataManager() { return AppServices::current().geoDataManager(); }
nodes::SubscriptionUpdater* subscriptionUpdater() { return AppServices::current().subscriptionUpdater(); }
AutoUpdateService* autoUpdateService() { return AppServices::current().autoUpdateService(); }
// The accessors that return references have no null to give, so a missing instance shows as an
// exception.
core_control::FileDownloader& fileDownloader() { return AppServices::current().fileDownloader(); }
core_control::CoreClient& coreClient() { return AppServices::current().coreClient(); }
store::SetDao& setDao() { return AppServices::current().setDao(); }
core_control::CoreConfigBuilder& coreConfigBuilder() { return AppServices::current().coreConfigBuilder(); }
core_control::WindowsHostApi& windowsHostApi() { return AppServices::current().windowsHostApi(); }

}  // namespace kaliro::frame
