/*
 * Checks the message bars of long tasks against a recording notifier, without a real download. The
 * first test runs a table of purposes and endings with fresh objects for each row, and a Completer
 * decides when and how the work ends. The second sets the language to Chinese and announces a task
 * that has already failed.
 */
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/recording_notifier.h"
#include "app/frame/tasks/long_task_messages.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

using namespace kaliro;
using namespace kaliro::frame;

namespace {

enum class End { succeeds, fails, cancelled };

struct Case {
    const char* name;
    LongTaskPurpose purpose;
    End end;
    std::chrono::milliseconds shownFor;
    // The texts of the bars shown by the end, in order, hidden ones included.
    QStringList texts;
};

}  // namespace

TEST(LongTaskMessages, EachPurposeShowsItsMessageWhileTheTaskRuns)
{
    const QString downloading = QStringLiteral("Downloading needed geo files...");
    const Case cases[] = {
        {"lookup succeeds", LongTaskPurpose::geoFilesForLookup, End::succeeds, std::chrono::seconds(60), {downloading}},
        {"lookup fails", LongTaskPurpose::geoFilesForLookup, End::fails, std::chrono::seconds(60),
         {downloading, QStringLiteral("Failed to download GeoData: mirror unreachable")}},
        {"lookup cancelled", LongTaskPurpose::geoFilesForLookup, End::cancelled, std::chrono::seconds(60), {downloading}},
        {"configuration fails", LongTaskPurpose::geoFilesForConfiguration, End::fails, std::chrono::seconds(100),
         {downloading}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the messages object, so it is in place for the first bar and is
        // destroyed after its user.
        RecordingNotifier notifier;
        LongTasks tasks;
        LongTaskMessages messages(tasks);
        QObject owner;
        Completer<void> work;
        Task<void> task(&owner, [&](const TaskControl&) { return work.future(); });
        task.start();
        tasks.announce({c.purpose, task.handle()});

        // The work is still pending here, so the running message must be the only bar.
        ASSERT_EQ(notifier.bars().size(), 1u) << "shown as the task is announced";
        EXPECT_EQ(notifier.bars()[0].duration, c.shownFor);
        EXPECT_FALSE(notifier.bars()[0].hidden);
        if (c.end == End::succeeds)
            work.succeed();
        else if (c.end == End::fails)
            work.fail(QStringLiteral("mirror unreachable"));
        else
            task.cancel();
        ASSERT_TRUE(testenv::waitUntil([&] { return notifier.bars()[0].hidden; })) << "taken down when the task ends";
        // One more pass of the event loop gives an unwanted second message the chance to appear
        // before the texts are compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(notifier.barTexts(), c.texts);
    }
}

TEST(LongTaskMessages, TextsFollowTheLanguage)
{
    setCurrentLocalizations(lookupAppLocalizations(QStringLiteral("zh")));
    RecordingNotifier notifier;
    LongTasks tasks;
    LongTaskMessages messages(tasks);
    Task<void> task = Task<void>::failed(&messages, QStringLiteral("无法连接"));
    tasks.announce({LongTaskPurpose::geoFilesForLookup, task.handle()});
    // Even a task that failed before it was announced gets two bars: the running message, then the
    // prefix with the error's text.
    EXPECT_TRUE(testenv::waitUntil([&] { return notifier.bars().size() == 2u; }));
    EXPECT_EQ(notifier.barTexts(), (QStringList{QStringLiteral("正在Geo文件..."), QStringLiteral("下载GeoData失败: 无法连接")}));
    // The language outlives the test, so it is cleared for those that follow.
    setCurrentLocalizations(std::nullopt);
}
