/*
 * Gives the settings tests a working settings environment in which opened links, autostart changes
 * and messages are recorded instead of carried out. A test either takes settingsServices() and
 * builds a page by hand, or calls openRoot() and drives the whole root through the router.
 * openPreferences(), run by SetUp(), must come before either, since both pass on the store it
 * makes. go(), resize() and click() drain the events before they return, so that queued updates
 * have run when a test looks.
 */
#pragma once

#include "app/base/futures.h"
#include "app/base/preferences_file.h"
#include "app/base/recording_notifier.h"
#include "app/frame/platform/start_on_boot.h"
#include "app/frame/root/tests/root_fixture.h"
#include "app/frame/router/app_router.h"
#include "app/frame/router/route_config.h"
#include "app/frame/settings/url_launcher.h"
#include "app/frame/settings/views/settings_pages.h"
#include "app/frame/settings/views/settings_services.h"
#include "app/frame/views/app_root.h"
#include "app/frame/views/app_shell.h"
#include "app/frame/views/page_stack.h"
#include "app/frame/views/placeholder_page.h"
#include "app/frame/views/router_outlet.h"

#include "tests/support/test_wait.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace kaliro::frame::testing {

class RecordingUrlLauncher final : public UrlLauncher {
public:
    void openUrl(const QUrl& url) override { opened.push_back(url); }
    std::vector<QUrl> opened;
};

// Remembers what it is asked to register; fails every change while `failing` is set.
class RecordingStartOnBoot final : public StartOnBoot {
public:
    void setUp(const StartOnBootApp&) override {}
    bool isEnabled() override { return enabled; }
    void enable() override
    {
        if (failing)
            throw std::runtime_error("no autostart here");
        enabled = true;
    }
    void disable() override
    {
        if (failing)
            throw std::runtime_error("no autostart here");
        enabled = false;
    }
    bool enabled = false;
    bool failing = false;
};

// The real root with the settings pages in a window of its own, over its own router, a
// preferences file in a temporary directory, recorded links and messages.
class SettingsTest : public RootTest {
protected:
    void SetUp() override
    {
        RootTest::SetUp();
        ASSERT_TRUE(m_prefsDir.isValid());
        openPreferences();
    }
    void TearDown() override
    {
        // The layout made the root a child of window, and members are destroyed in reverse order,
        // router before window. Deleting the root here keeps it from outliving the router it was
        // given. Without openRoot() the pointer is null and nothing happens.
        delete root;
        root = nullptr;
        RootTest::TearDown();
    }

    // The preferences as a fresh start of the program reads them from the file.
    void openPreferences()
    {
        const QString path = m_prefsDir.filePath(QStringLiteral("preferences.json"));
        // Changes still held by the old file object must reach the disk before the file is read
        // again. The first call has no such object.
        if (m_file)
            m_file->flush();
        m_file = std::make_shared<PreferencesFile>(path, PreferencesFile::readValues(path));
        // This destroys the previous store, so services that are to work on the new one have to be
        // made after this call.
        prefs = std::make_unique<PreferenceStore>(m_file);
    }

    SettingsServices settingsServices()
    {
        // The navigator is looked up when it is asked for and is null until openRoot() has made
        // the root, so the services can be built first.
        return SettingsServices{*prefs, router, [this]() -> PageNavigator* { return root ? &root->routerOutlet() : nullptr; },
            urls, startOnBoot, [this](bool enable) { return setLogSharing(enable); },
            [] { return QtFuture::makeReadyFuture(PackageInfo{QStringLiteral("Kaliro"), QStringLiteral("kaliro"),
                     QStringLiteral("1.2.3"), QStringLiteral("45")}); }};
    }

    // Opens the root at `width` with the settings pages at `location`.
    void openRoot(int width, const QString& location = QStringLiteral("/setting"))
    {
        services = std::make_unique<SettingsServices>(settingsServices());
        ShellViewFactories factories = placeholderViewFactories();
        factories.page = [this](const Page& page, bool standalone, QWidget* parent) {
            return makeSettingsRoutePage(*services, page, standalone, parent);
        };
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // RootTest:: is needed because the member named services hides the base class's name.
        root = new AppRoot(&window, std::make_unique<AppRootState>(RootTest::services(*prefs)), factories, routes, router);
        // The root follows what the settings store, as in the program.
        services->appearanceChanged = [this] {
            if (root)
                root->state().followStoredAppearance();
        };
        // The model belongs to the root's state, so it can be filled in only once the root exists;
        // the move to the requested location comes after it.
        services->layoutModel = &root->state().layoutModel();
        layout->addWidget(root);
        resize(width);
        window.show();
        go(location);
    }
    void resize(int width)
    {
        window.resize(width, 720);
        testenv::drainEvents();
    }
    void go(const QString& location)
    {
        router.go(location);
        testenv::drainEvents();
    }
    void click(QAbstractButton* button)
    {
        // An assertion in a helper ends the helper alone: the test is marked as failed but carries
        // on after the call.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        testenv::drainEvents();
    }

    // What the window shows on top: a root page, a page pushed above everything, or the
    // settings branch's page.
    QWidget* shown() const
    {
        QWidget* current = root->routerOutlet().currentWidget();
        // The root pages and the shell are containers, so the page is one level further down; any
        // other widget is the page itself.
        if (current == root->routerOutlet().rootPages())
            return root->routerOutlet().rootPages()->top();
        if (current != root->routerOutlet().shell())
            return current;
        return root->routerOutlet().shell()->currentPage();
    }
    template <typename Page>
    Page* shownAs() const
    {
        return qobject_cast<Page*>(shown());
    }
    static QString appBarTitle(QWidget* page)
    {
        auto* title = page ? page->findChild<QLabel*>(QStringLiteral("appBarTitle")) : nullptr;
        return title ? title->text() : QString();
    }
    static QAbstractButton* backButton(QWidget* page)
    {
        // Null also when the page has no such button, which is how the tests recognise an embedded
        // page.
        return page ? page->findChild<QAbstractButton*>(QStringLiteral("backButton")) : nullptr;
    }

    QFuture<void> setLogSharing(bool enable)
    {
        sharingRequests.push_back(enable);
        // Stored before the outcome is known: after a failed call the new value is still in the
        // preferences, and putting the old one back is left to the caller.
        prefs->setShareLog(enable);
        if (sharingFails)
            return failedFuture(Error(QStringLiteral("the upload service did not start")));
        return doneFuture();
    }

    std::unique_ptr<PreferenceStore> prefs;
    RecordingUrlLauncher urls;
    RecordingStartOnBoot startOnBoot;
    RecordingNotifier notifier;
    std::vector<bool> sharingRequests;
    bool sharingFails = false;
    std::unique_ptr<SettingsServices> services;
    QWidget window;
    RouteConfig routes;
    AppRouter router{routes};
    AppRoot* root = nullptr;

private:
    QTemporaryDir m_prefsDir;
    std::shared_ptr<PreferencesFile> m_file;
};

}  // namespace kaliro::frame::testing
