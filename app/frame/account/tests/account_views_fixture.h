/*
 * Gives the account view tests an in-memory back-end under a real repository and controller, with
 * recorders in place of navigation, links and messages. A test puts sessions, holds or failures
 * into the back-end, builds a view from context(), acts through click() and reads the recorders.
 * Pending events are drained after each click, while widgets given up with deleteLater need
 * deleteLaterWidgets() as well.
 */
#pragma once

#include "app/base/layout_model.h"
#include "app/base/recording_notifier.h"
#include "app/base/views/form_dialog.h"
#include "app/base/views/theme.h"
#include "app/frame/account/auth_controller.h"
#include "app/frame/account/auth_repository.h"
#include "app/frame/account/testing/fake_auth_backend.h"
#include "app/frame/account/views/account_view_context.h"
#include "app/frame/router/app_router.h"
#include "app/frame/router/app_routes.h"
#include "app/frame/router/route_config.h"
#include "app/frame/settings/tests/settings_fixture.h"

#include "tests/support/recording_navigator.h"
#include "tests/support/test_wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace kaliro::frame::testing {

using testenv::RecordingNavigator;

// The account views over the back-end in memory, recorded links, pages and messages,
// and a router of their own.
class AccountViewsTest : public ::testing::Test {
protected:
    // The program's style sheet: it sets sizes of its own that the views must hold against.
    AccountViewsTest()
    {
        applyTheme(buildLightTheme(std::nullopt));
        routes.set(wideRoutes());
    }

    // The navigator is passed as a function that captures this, so views built from the context
    // must not use it after the fixture is gone.
    AccountViewContext context(bool runningAsAdmin = false)
    {
        return AccountViewContext{repository, controller, layout, [this]() -> PageNavigator* { return &navigator; }, router, links,
            runningAsAdmin};
    }
    // A failed ASSERT leaves only this helper: the button is not pressed, but the calling test
    // runs on.
    void click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        testenv::drainEvents();
    }
    // Lets the widgets given up with deleteLater go.
    static void deleteLaterWidgets()
    {
        // Handling pending events can itself call deleteLater, so they go first; the null receiver
        // then covers the deferred deletes of all objects.
        testenv::drainEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <typename Dialog = QDialog>
    static Dialog* openDialog(const QString& objectName)
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible() && dialog->objectName() == objectName)
                return dialog;
        return nullptr;
    }
    void TearDown() override
    {
        // Top-level widgets belong to the whole process, so a dialog left open here could be found
        // by the next test's openDialog().
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(widget))
                delete widget;
    }

    // Members are built in this order and destroyed in reverse: the repository needs the back-end
    // and the controller needs the repository.
    FakeAuthBackend backend;
    AuthRepository repository{backend};
    AuthController controller{repository};
    LayoutModel layout;
    RecordingNavigator navigator;
    RouteConfig routes;
    AppRouter router{routes, QStringLiteral("/node")};
    RecordingUrlLauncher links;
    RecordingNotifier notifier;
};

}  // namespace kaliro::frame::testing
