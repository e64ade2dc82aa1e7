/*
 * Wires temporary files, an in-memory store reader, preferences and a fake driver into one
 * CoreConfigBuilder. A test changes the preferences, the reader's rows or the environment, then
 * builds through buildMessage for the message or buildError for the failure text. The builder
 * works on these same objects, so each build sees what the earlier steps left behind.
 */
#pragma once

#include "app/core_control/config/tests/config_test_doubles.h"
#include "app/base/recording_notifier.h"
#include "app/frame/tasks/long_task_messages.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

namespace kaliro::core_control::testing {

// A fresh installation: default preferences, the default data, no files.
class ConfigBuilderFixture : public ::testing::Test {
protected:
    ConfigBuilderFixture()
        : environment(m_dir.filePath("support")),
          reader(std::make_shared<InMemoryStoreReader>(environment.simplifiedGeositeFilePath(),
                                                       environment.simplifiedGeoipFilePath())),
          prefsFile(std::make_shared<PreferencesFile>(m_dir.filePath("preferences.json"), QJsonObject{})),
          prefs(prefsFile),
          builder(reader, prefs, environment, wintun)
    {
        QDir().mkpath(environment.supportDirectory());
        environment.writeStaticGeo();
        // The write during setup must not count: tests expect 0 when the files are in place and 1
        // after they were removed.
        environment.staticGeoWrites = 0;
    }

    zuel::ElvoConfig buildMessage(const std::optional<RunningCorePorts>& running = std::nullopt)
    {
        return testenv::get(builder.buildConfigMessage(QByteArray("cert"), running));
    }

    // The text of the ConfigException the build fails with, or "" when it succeeds
    // or fails otherwise.
    QString buildError()
    {
        auto future = builder.buildConfigMessage(std::nullopt);
        EXPECT_TRUE(testenv::waitFor(future));
        try {
            future.waitForFinished();
        } catch (const ConfigException& e) {
            return e.text();
        } catch (const std::exception& e) {
            // The prefix keeps other exceptions apart from a ConfigException, whose text is
            // returned bare.
            return QStringLiteral("other error: ") + e.what();
        }
        return {};
    }

    void useCustomMode(const QString& name, const std::string& routerConfig, const std::string& dnsRules = "")
    {
        reader->customModes[name] = CustomRouteModeRow{name, parse<zuel::RouterConfig>(routerConfig),
                                                       parse<zuel::DnsRules>(dnsRules)};
        // Selecting by name makes the row above the active mode; a second call with that name
        // replaces the row.
        prefs.setRoutingMode(name);
    }

    // Declared first because the members below take their paths from it while they are
    // constructed.
    QTemporaryDir m_dir;
    TestEnvironment environment;
    std::shared_ptr<InMemoryStoreReader> reader;
    std::shared_ptr<PreferencesFile> prefsFile;
    PreferenceStore prefs;
    FakeWintun wintun;
    RecordingNotifier notifier;
    frame::LongTaskMessages taskMessages{longTasks()};
    CoreConfigBuilder builder;
};

}  // namespace kaliro::core_control::testing
