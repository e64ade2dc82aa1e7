#include "app/base/localization.h"
#include "app/base/preference_store.h"
#include "app/base/preferences_file.h"
#include "app/base/recording_notifier.h"
#include "app/logs/tests/log_upload_fixture.h"
#include "app/logs/views/debug_log_page.h"

#include <QPushButton>
#include <QTest>

namespace kaliro::logs {
namespace {

// The page's save and upload over a debug-log directory, a temporary Downloads folder
// and an upload service that sends through the development core to the fake back-end.
class DebugLogActionsTest : public testing::LogUploadTest {
protected:
    void SetUp() override
    {
        LogUploadTest::SetUp();
        prefs = std::make_unique<PreferenceStore>(
            std::make_shared<PreferencesFile>(m_dir.filePath(QStringLiteral("preferences.json")), QJsonObject()));
        debugLogs = m_dir.filePath(QStringLiteral("debug_logs"));
        downloads = m_dir.filePath(QStringLiteral("Downloads"));
        ASSERT_TRUE(QDir().mkpath(debugLogs) && QDir().mkpath(downloads));
        uploads = service();
    }
    void TearDown() override
    {
        setCurrentLocalizations(std::nullopt);
        LogUploadTest::TearDown();
    }
    std::unique_ptr<DebugLogPage> page()
    {
        DebugLogActions actions;
        actions.downloadsDirectory = [this] { return downloads; };
        actions.askDescription = [this](QWidget*, const QString& title) {
            titles << title;
            return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        };
        actions.uploadService = [this]() -> LogUploadService& { return *uploads; };
        auto made = std::make_unique<DebugLogPage>(*prefs, DebugLogCore{[] { return doneFuture(); }, [this] { return debugLogs; }},
                                                   std::move(actions), nullptr);
        made->show();
        return made;
    }
    void waitForUploads(DebugLogPage& page)
    {
        ASSERT_TRUE(testenv::waitUntil([&] { return !page.uploading(); }));
        testenv::drainEvents();
    }
    QString uploadedReason(size_t index) const
    {
        const auto sent = backend.uploadedLogs();
        if (index >= sent.size())
            return QStringLiteral("<not sent>");
        return QJsonDocument::fromJson(sent[index].body.toUtf8()).object().value(QStringLiteral("reason")).toString();
    }

    // The message bars shown since the last mark.
    void mark() { m_mark = notifier.barTexts().size(); }
    QStringList bars() const { return notifier.barTexts().mid(m_mark); }

    std::unique_ptr<PreferenceStore> prefs;
    QString debugLogs;
    QString downloads;
    std::unique_ptr<LogUploadService> uploads;
    QList<std::optional<QString>> answers;
    QStringList titles;
    RecordingNotifier notifier;

private:
    QTemporaryDir m_dir;
    qsizetype m_mark = 0;
};

TEST_F(DebugLogActionsTest, SaveCopiesAllButDotFilesThroughTemporaryNamesThenDeletes)
{
    write(debugLogs + QStringLiteral("/core.log"), "ERR one");
    write(debugLogs + QStringLiteral("/.lock"), "x");
    QDir().mkpath(downloads + QStringLiteral("/kaliro_debug_logs"));
    write(downloads + QStringLiteral("/kaliro_debug_logs/core.log"), "older");
    auto shown = page();
    QTest::mouseClick(shown->saveButton(), Qt::LeftButton);

    const QString target = downloads + QStringLiteral("/kaliro_debug_logs");
    EXPECT_EQ(files(target), QStringList{QStringLiteral("core.log")});
    QFile copied(target + QStringLiteral("/core.log"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "ERR one");
    EXPECT_FALSE(QDir(debugLogs).exists());
    ASSERT_EQ(notifier.bars().size(), 1u);
    EXPECT_EQ(notifier.bars()[0].text, QStringLiteral("开发者日志已保存至: ") + target);
    EXPECT_EQ(notifier.bars()[0].duration, std::chrono::seconds(10));
}

TEST_F(DebugLogActionsTest, ASaveThatCannotFinishSaysWhyAndDeletesNothing)
{
    struct Case {
        const char* name;
        std::function<void(const QString& downloads)> arrange;
        QString english;
    };
    const Case cases[] = {
        {"no Downloads folder", [](const QString& downloads) { QDir(downloads).removeRecursively(); },
         QStringLiteral("Could not save the debug logs: the Downloads folder does not exist")},
        {"a folder where a copy must go",
         [](const QString& downloads) { QDir().mkpath(downloads + QStringLiteral("/kaliro_debug_logs/core.log")); },
         QStringLiteral("Could not save the debug logs: ")},
    };
    for (const Case& c : cases) {
        write(debugLogs + QStringLiteral("/core.log"), "ERR one");
        c.arrange(downloads);
        mark();
        auto shown = page();
        QTest::mouseClick(shown->saveButton(), Qt::LeftButton);
        EXPECT_EQ(files(debugLogs), QStringList{QStringLiteral("core.log")}) << c.name;
        ASSERT_EQ(bars().size(), 1) << c.name;
        EXPECT_TRUE(bars()[0].startsWith(c.english)) << c.name << ": " << bars()[0].toStdString();
        QDir(downloads).removeRecursively();
        QDir().mkpath(downloads);
    }
    setCurrentLocalizations(lookupAppLocalizations(QStringLiteral("zh")));
    QDir(downloads).removeRecursively();
    mark();
    auto shown = page();
    QTest::mouseClick(shown->saveButton(), Qt::LeftButton);
    EXPECT_EQ(bars(), QStringList{QStringLiteral("无法保存开发者日志：the Downloads folder does not exist")});
}

TEST_F(DebugLogActionsTest, UploadCancelledOrDescribedSendsTheLogsWithTheReason)
{
    auto shown = page();
    write(debugLogs + QStringLiteral("/core.log"), "no error mark, sent all the same");
    answers = {std::nullopt};
    QTest::mouseClick(shown->uploadButton(), Qt::LeftButton);
    EXPECT_TRUE(shown->uploading());
    EXPECT_TRUE(shown->uploadButton()->isHidden()) << "the progress circle takes its place";
    waitForUploads(*shown);
    EXPECT_FALSE(shown->uploadButton()->isHidden());
    EXPECT_EQ(uploadedReason(0), QStringLiteral("no reason provided"));
    EXPECT_EQ(titles, QStringList{QStringLiteral("请描述您遇到的问题，如果您已于客服沟通，可以不填")});
    EXPECT_TRUE(files(debugLogs).isEmpty());

    const QString longText = QString(300, QLatin1Char('w')) + QStringLiteral("\n第二行 😀");
    write(debugLogs + QStringLiteral("/core.log"), "ERR again");
    answers = {longText};
    QTest::mouseClick(shown->uploadButton(), Qt::LeftButton);
    waitForUploads(*shown);
    EXPECT_EQ(uploadedReason(1), longText);
    EXPECT_EQ(notifier.barTexts(),
              (QStringList{QStringLiteral("日志上传成功。谢谢您的反馈！"), QStringLiteral("日志上传成功。谢谢您的反馈！")}));
}

TEST_F(DebugLogActionsTest, NothingToSendFailuresAndASecondPress)
{
    auto shown = page();
    // Empty: nothing goes to the core, in either language.
    write(debugLogs + QStringLiteral("/empty.log"), "");
    QTest::mouseClick(shown->uploadButton(), Qt::LeftButton);
    waitForUploads(*shown);
    setCurrentLocalizations(lookupAppLocalizations(QStringLiteral("zh")));
    QTest::mouseClick(shown->uploadButton(), Qt::LeftButton);
    waitForUploads(*shown);
    EXPECT_EQ(notifier.barTexts(), (QStringList{QStringLiteral("No debug logs to upload"), QStringLiteral("没有可上传的开发者日志")}));
    EXPECT_EQ(core.callCount("Api.UploadLog"), 0);

    // A failed upload keeps the files.
    mark();
    write(debugLogs + QStringLiteral("/core.log"), "ERR one");
    backend.fail(frame::FakeBackend::Endpoint::uploadLogs, 503, QStringLiteral("busy"));
    QTest::mouseClick(shown->uploadButton(), Qt::LeftButton);
    waitForUploads(*shown);
    EXPECT_EQ(bars(), QStringList{QStringLiteral("无法上传日志：log upload failed: the endpoint answered 503")});
    EXPECT_TRUE(files(debugLogs).contains(QStringLiteral("core.log")));

    // Pressed twice: each press asks, the second waits, so the files go once.
    backend.clearFailures();
    mark();
    titles.clear();
    core.hold("Api.UploadLog");
    QTest::mouseClick(shown->uploadButton(), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return core.heldCalls("Api.UploadLog") == 1; }));
    shown->uploadLogs();  // the button is hidden behind the circle, but a press still counts
    core.release("Api.UploadLog");
    waitForUploads(*shown);
    EXPECT_EQ(titles.size(), 2);
    EXPECT_EQ(backend.uploadedLogs().size(), 1u);
    EXPECT_EQ(bars(), (QStringList{QStringLiteral("日志上传成功。谢谢您的反馈！"), QStringLiteral("没有可上传的开发者日志")}));
}

}  // namespace
}  // namespace kaliro::logs
