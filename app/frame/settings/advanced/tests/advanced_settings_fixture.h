#pragma once

// The Advanced pages over the real core controller, which runs the development core
// in this process (controller_fixture.h), with every restart and proxy-share
// application they start kept, so that a test waits for exactly those.

#include "app/core_control/controller/tests/controller_fixture.h"
#include "app/base/views/form_dialog.h"
#include "app/frame/settings/advanced/settings_core_control.h"
#include "app/frame/settings/advanced/views/advanced_settings_page.h"
#include "app/frame/settings/advanced/views/settings_text_field.h"
#include "tests/support/recording_navigator.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest/QTest>

#include <memory>
#include <vector>

namespace kaliro::frame::testing {

class RecordingSettingsControl final : public SettingsCoreControl {
public:
    explicit RecordingSettingsControl(core_control::CoreController& controller) : m_inner(controller) {}
    QFuture<void> restartIfConnected() override { return keep(restarts, m_inner.restartIfConnected()); }
    QFuture<void> applyProxyShare() override { return keep(shareApplications, m_inner.applyProxyShare()); }
    // Whether everything started so far has finished.
    bool idle() const
    {
        for (const auto* kept : {&restarts, &shareApplications})
            for (const QFuture<void>& future : *kept)
                if (!future.isFinished())
                    return false;
        return true;
    }

    std::vector<QFuture<void>> restarts;
    std::vector<QFuture<void>> shareApplications;

private:
    static QFuture<void> keep(std::vector<QFuture<void>>& kept, QFuture<void> future)
    {
        kept.push_back(future);
        return future;
    }
    CoreControllerSettingsControl m_inner;
};

using testenv::RecordingNavigator;

class AdvancedSettingsTest : public core_control::testing::LiveChangesTest {
protected:
    AdvancedSettingsTest()
    {
        // Neither a TUN device nor fixed local ports: tests run beside one another.
        prefs.setInboundMode(InboundMode::wfp);
        setCurrentLocalizations(AppLocalizations{Language::english});
    }
    ~AdvancedSettingsTest() override
    {
        page.reset();
        setCurrentLocalizations(std::nullopt);
    }

    AdvancedSettingsPage& showPage(bool standalone = false)
    {
        if (!controller)
            makeController();
        if (!control)
            control = std::make_unique<RecordingSettingsControl>(*controller);
        page.reset();
        page = std::make_unique<AdvancedSettingsPage>(AdvancedSettingsContext{prefs, *control, navigator, {}}, standalone);
        page->resize(480, 900);
        page->show();
        return *page;
    }
    // Waits for every restart and application the pages started.
    bool waitForCore() { return testenv::waitUntil([&] { return control->idle(); }); }

    template <typename Control>
    Control& find() const
    {
        auto* found = page->findChild<Control*>();
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // Chooses an entry of a drop-down menu as the user does.
    static void choose(QComboBox* menu, const QString& text)
    {
        const int index = menu->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        menu->setCurrentIndex(index);
        emit menu->activated(index);
    }
    // Puts a text into a field as one edit (a paste over the old text).
    static void paste(SettingsTextField* field, const QString& text)
    {
        QLineEdit* line = field->lineEdit();
        line->selectAll();
        if (text.isEmpty())
            QTest::keyClick(line, Qt::Key_Delete);
        else
            line->insert(text);
    }

    std::unique_ptr<RecordingSettingsControl> control;
    RecordingNavigator navigator;
    std::unique_ptr<AdvancedSettingsPage> page;
};

}  // namespace kaliro::frame::testing
