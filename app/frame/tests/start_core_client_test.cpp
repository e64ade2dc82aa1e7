/*
 * Checks that a failed start of the core client gives the same error text from startCoreClient and
 * from the client's ready(), and shows it as a bar text only while localizations are set. The
 * fixture resets the dev core and points the app support directory at a temporary one before a
 * test, then undoes both and clears the localizations afterwards, because these settings are made
 * through global calls.
 */
#include "app/frame/startup/start_core_client.h"

#include "app/base/app_directories.h"
#include "app/base/localization.h"
#include "app/base/recording_notifier.h"
#include "app/core_control/api_client/core_client.h"
#include "platform/core_library/testing/dev_core_handle.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace kaliro;
using kaliro::devcore::testing::DevCoreHandle;
using kaliro::testenv::failureOf;

namespace {

class StartCoreClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core.reset();
        setAppSupportDirectory(support.path());
    }
    void TearDown() override
    {
        setCurrentLocalizations(std::nullopt);
        setAppSupportDirectory(QString());
        core.reset();
    }

    DevCoreHandle core;
    QTemporaryDir support;
    RecordingNotifier notifier;
};

}  // namespace

// A failed start is shown in the language of the interface, and not at all before it has one.
TEST_F(StartCoreClientTest, AFailedStartIsShownInTheCurrentLanguage)
{
    const QString expected = QStringLiteral("zuelapi client start failed, no available port found in 5 attempts");
    const struct {
        std::optional<Language> language;
        QStringList bars;
    } cases[] = {
        {Language::english, {QStringLiteral("Failed to init grpc client: ") + expected}},
        {Language::chinese, {QStringLiteral("无法初始化grpc客户端: ") + expected}},
        {std::nullopt, {}},
    };
    core.fail("StartApiServer", "address already in use");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bars.join(u'|').toStdString());
        // The notifier keeps its texts across the cases, so a case compares only what was added
        // after this mark. The third case expects nothing after the two bars of the first two.
        const qsizetype shownBefore = notifier.barTexts().size();
        setCurrentLocalizations(c.language ? std::optional(AppLocalizations{*c.language}) : std::nullopt);
        core_control::CoreClient client;
        EXPECT_EQ(failureOf(frame::startCoreClient(client)), expected);
        EXPECT_EQ(failureOf(client.ready()), expected);
        EXPECT_EQ(notifier.barTexts().mid(shownBefore), c.bars);
    }
}
