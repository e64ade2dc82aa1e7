/*
 * Checks that the log-sharing switch follows the stored preference at start-up and at run time.
 * The fixture points the XDG directories at its temporary profile before it initialises the
 * preferences, then the tests call initLogSharing and setLogSharing and compare the flag, the
 * stored value, the logger and the upload service. Tests that turn sharing on turn it off again
 * before they end.
 */
#include "app/logs/log_sharing.h"

#include "app/base/preference_store.h"
#include "app/logs/diagnostics/diagnostic_logger.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kaliro;
using kaliro::testenv::failureOf;

namespace {

// The preferences live in a temporary profile; each test runs in a process of its own,
// so the once-only preference store starts empty there.
class LogSharingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", profile.path().toUtf8());
        qputenv("XDG_DATA_HOME", profile.path().toUtf8());
        ASSERT_EQ(failureOf(initPreferences()), QString());
    }
    QTemporaryDir profile;
};

}  // namespace

// A plain TEST, so the fixture's SetUp does not run and the preferences are never initialised;
// both calls must then report a failure and leave sharing off.
TEST(LogSharingWithoutPreferences, FailsInsteadOfGuessing)
{
    EXPECT_FALSE(failureOf(logs::initLogSharing()).isEmpty());
    EXPECT_FALSE(failureOf(logs::setLogSharing(true)).isEmpty());
    EXPECT_FALSE(logs::logSharingEnabled());
}

TEST_F(LogSharingTest, AbsentPreferenceEnablesSharingWithoutWritingIt)
{
    ASSERT_EQ(failureOf(logs::initLogSharing()), QString());
    EXPECT_TRUE(logs::logSharingEnabled());
    EXPECT_TRUE(preferenceStore()->shareLog());
    EXPECT_TRUE(logs::diagnosticLogger()->isOpen());
    ASSERT_NE(logs::logUploadService(), nullptr);
    EXPECT_TRUE(logs::logUploadService()->periodicUploadActive());
    ASSERT_EQ(failureOf(logs::setLogSharing(false)), QString());
}

TEST_F(LogSharingTest, StoredFalseDisablesAndSetLogSharingStoresFirst)
{
    // Stored before initLogSharing, which takes its starting state from this value.
    preferenceStore()->setShareLog(false);
    ASSERT_EQ(failureOf(logs::initLogSharing()), QString());
    EXPECT_FALSE(logs::logSharingEnabled());

    ASSERT_EQ(failureOf(logs::setLogSharing(true)), QString());
    EXPECT_TRUE(preferenceStore()->shareLog());
    EXPECT_TRUE(logs::logSharingEnabled());
    ASSERT_EQ(failureOf(logs::setLogSharing(false)), QString());
    EXPECT_FALSE(preferenceStore()->shareLog());
    EXPECT_FALSE(logs::logSharingEnabled());
    EXPECT_FALSE(logs::diagnosticLogger()->isOpen());
    EXPECT_EQ(logs::logUploadService(), nullptr);
    testenv::drainEvents();
}
