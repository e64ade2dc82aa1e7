/*
 * Supplies the root's tests with services over a real database and preferences file, next to
 * doubles for the core and the subscription updater. The database and the default preferences are
 * created when services() first needs them and kept for the test, so states made from repeated
 * calls share one database.
 */
#pragma once

#include "app/base/app_directories.h"
#include "app/base/futures.h"
#include "app/base/preference_store.h"
#include "app/core_control/api_client/core_client.h"
#include "app/frame/root/app_root_state.h"
#include "app/nodes/node_list/testing/idle_doubles.h"
#include "app/store/migrations/default_data.h"
#include "app/store/tests/store_fixture.h"

#include "zuel/clientgrpc.pb.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kaliro::frame::testing {

// The core controller as the node list sees it: remembers which list it serves.
class AttachingCore : public nodes::testing::IdleNodeListCore {
public:
    const ReplayStream<zuel::clientgrpc::HandlerBeingUsed>& handlerInUseStream() const override
    {
        // Counted in a const override, hence the mutable field; a rise tells a test that the
        // stream was asked for.
        ++inUseAsked;
        return inUse;
    }
    void attachNodeList(core_control::NodeReloadTarget* list) override { attached = list; }
    void detachNodeList(core_control::NodeReloadTarget* list) override
    {
        // Only the list now attached is let go, so a late detach from an earlier list does not
        // drop its successor.
        if (attached == list)
            attached = nullptr;
    }

    core_control::NodeReloadTarget* attached = nullptr;
    mutable int inUseAsked = 0;
};

// A real store file with the default rows and a real preferences file, in a temporary
// directory, and the root's services over them.
class RootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        setAppSupportDirectory(m_dir.path());
    }

    AppRootServices services()
    {
        if (!m_prefs) {
            auto file = std::make_shared<PreferencesFile>(m_dir.filePath(QStringLiteral("preferences.json")), QJsonObject());
            m_prefs = std::make_unique<PreferenceStore>(file);
        }
        return services(*m_prefs);
    }
    AppRootServices services(PreferenceStore& prefs)
    {
        if (!m_db) {
            store::OpenHooks h = store::testing::testOpenHooks(m_dir.filePath(QStringLiteral("zuel_database.sqlite")));
            h.insertDefaultData = [](sqlite3* handle) { store::insertDefaultData(handle); };
            m_db = std::make_unique<store::AppDatabase>(h);
        }
        return AppRootServices{prefs, *m_db, store::OutboundHandlerDao(*m_db), core, client, updater,
            [this]() -> core_control::ProxyStateController& {
                // Counted before the throw, so a test can tell a failed lookup from one never
                // made.
                ++proxyStateLookups;
                throw std::logic_error("no proxy state in these tests");
            }};
    }

    AttachingCore core;
    core_control::CoreClient client;
    nodes::testing::IdleSubscriptionUpdater updater;
    int proxyStateLookups = 0;

private:
    // Declared before the database and preferences so that it is destroyed after them: they are
    // gone before the directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<store::AppDatabase> m_db;
    std::unique_ptr<PreferenceStore> m_prefs;
};

}  // namespace kaliro::frame::testing
