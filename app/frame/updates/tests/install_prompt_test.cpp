/*
 * Checks how the application root turns the service's notice of a downloaded installer into a
 * prompt, and what each answer leads to. The fixture puts an installer in the cache, records its
 * path in the preferences, and builds the service and then the root state over them. Calling
 * publishNotice() starts the path; the prompt reaches a recording host through the event loop, and
 * the test plays the user by calling the stored answer.
 */
#include "app/frame/root/tests/root_fixture.h"
#include "app/frame/updates/tests/update_fixture.h"

#include "app/base/localization.h"
#include "app/base/recording_notifier.h"

namespace kaliro::frame::testing {
namespace {

// Keeps each prompt and its answer.
class RecordingPromptHost : public InstallPromptHost {
public:
    void askToInstall(const InstallUpdatePromptTexts& texts, std::function<void(InstallChoice)> answered) override
    {
        asked.push_back(texts);
        // Holds the callback of the latest prompt only; the texts of earlier prompts stay in the
        // list above.
        answer = std::move(answered);
    }
    std::vector<InstallUpdatePromptTexts> asked;
    std::function<void(InstallChoice)> answer;
};

// The root's prompt over a service with an installer of 1.5.0 waiting in the cache.
class InstallPromptTest : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        root.SetUp();
        prefs().setAutoUpdate(false);
        // The file and the preference naming it are both in place before the service is made, so
        // it starts with a waiting installer.
        writeFile(installer, "MZ");
        prefs().setDownloadedInstallerPath(installer);
        service = makeService(QStringLiteral("1.4.2"));
        AppRootServices services = root.services(prefs());
        // The root state gets a plain pointer, while the fixture keeps ownership of the service.
        // The service therefore has to outlive the state.
        services.autoUpdateService = service.get();
        state = std::make_unique<AppRootState>(std::move(services));
    }
    void TearDown() override
    {
        // The state goes first, while the service and the host it points to still exist. Left to
        // member destruction, the host would go before the state, as it is declared after it.
        state.reset();
        setCurrentLocalizations(std::nullopt);
        UpdateTest::TearDown();
    }

    // RootTest's store and doubles, without its test body.
    struct Root : RootTest {
        // A gtest fixture has no test body of its own and is abstract without one. The empty body
        // lets this one be created as a plain member, and the using lines make what the outer
        // fixture calls public.
        void TestBody() override {}
        using RootTest::services;
        using RootTest::SetUp;
    } root;
    const QString installer = inCache(QStringLiteral("KaliroInstaller_1.5.0.exe"));
    std::unique_ptr<AutoUpdateService> service;
    std::unique_ptr<AppRootState> state;
    RecordingPromptHost host;
};

TEST_F(InstallPromptTest, AsksOnceInTheCurrentLanguageAndOnlyWithSomewhereToAsk)
{
    service->publishNotice();  // no window yet: nothing to show it on
    testenv::drainEvents();
    state->setInstallPromptHost(&host);
    const struct {
        Language language;
        QString message, skip, install;
    } cases[] = {
        {Language::english, QStringLiteral("New version 1.5.0 downloaded, install it?"), QStringLiteral("Skip this version"),
         QStringLiteral("Install")},
        {Language::chinese, QStringLiteral("新版本1.5.0已下载，是否安装？"), QStringLiteral("跳过此版本"), QStringLiteral("安装")},
    };
    for (const auto& c : cases) {
        // Cleared for each language, so the size of 1 below counts this round's prompts.
        host.asked.clear();
        setCurrentLocalizations(AppLocalizations{c.language});
        service->publishNotice();
        service->publishNotice();  // the service gives notice often: still one prompt
        ASSERT_TRUE(testenv::waitUntil([&] { return !host.asked.empty(); }));
        // The wait ends at the first prompt. Draining the loop afterwards gives a second one the
        // chance to appear before the count is checked.
        testenv::drainEvents();
        ASSERT_EQ(host.asked.size(), 1u);
        EXPECT_EQ(host.asked[0].message, c.message);
        EXPECT_EQ(host.asked[0].skip, c.skip);
        EXPECT_EQ(host.asked[0].install, c.install);
        // Dismissing closes this prompt but keeps the installer and does not skip the version, so
        // the next language can be asked about the same file.
        host.answer(InstallChoice::dismissed);
        EXPECT_TRUE(QFile::exists(installer));
    }
}

TEST_F(InstallPromptTest, SkipRemembersTheVersionAndDeletesTheInstaller)
{
    state->setInstallPromptHost(&host);
    service->publishNotice();
    ASSERT_TRUE(testenv::waitUntil([&] { return host.asked.size() == 1u; }));
    host.answer(InstallChoice::skip);
    EXPECT_EQ(prefs().skipVersion(), QStringLiteral("1.5.0"));
    EXPECT_FALSE(QFile::exists(installer));
    EXPECT_EQ(prefs().downloadedInstallerPath(), std::nullopt);
    // Another notice after the skip must bring no new prompt: the count stays at 1 from the first
    // one.
    service->publishNotice();
    testenv::drainEvents();
    EXPECT_EQ(host.asked.size(), 1u);
    EXPECT_TRUE(launcher->started.isEmpty());
}

TEST_F(InstallPromptTest, InstallStartsTheInstallerOrTellsWhyNot)
{
    state->setInstallPromptHost(&host);
    RecordingNotifier notifier;
    const struct {
        Language language;
        std::string refusal;
        QString bar;
    } cases[] = {
        {Language::english, "cannot start PowerShell (error 2)", QStringLiteral("Failed to install update, reason: cannot start PowerShell (error 2)")},
        {Language::chinese, "cannot start PowerShell (error 2)", QStringLiteral("安装失败: cannot start PowerShell (error 2)")},
        {Language::english, {}, {}},
    };
    for (const auto& c : cases) {
        setCurrentLocalizations(AppLocalizations{c.language});
        launcher->refusal = c.refusal;
        const auto bars = notifier.barTexts().size();
        service->publishNotice();
        ASSERT_TRUE(testenv::waitUntil([&] { return static_cast<bool>(host.answer); }));
        // Empties host.answer before calling the old callback. The next round's wait then ends on
        // a new prompt instead of on the answer left from this one.
        std::exchange(host.answer, nullptr)(InstallChoice::install);
        if (!c.bar.isEmpty()) {
            // The bar appears later through the event loop, so the test waits for the count to
            // pass the one taken before the notice, then reads the newest text.
            ASSERT_TRUE(testenv::waitUntil([&] { return notifier.barTexts().size() > bars; }));
            EXPECT_EQ(notifier.barTexts().back(), c.bar);
            EXPECT_EQ(exits, 0);
        } else {
            ASSERT_TRUE(testenv::waitUntil([&] { return exits == 1; }));
            EXPECT_EQ(launcher->started, QStringList{QDir::toNativeSeparators(installer)});
        }
    }
}

}  // namespace
}  // namespace kaliro::frame::testing
