/*
 * Feeds connection statuses to the button through a stream and checks what it shows and which
 * events its clicks send. The fixture holds both ends: `statuses` is what the buttons follow,
 * `events` collects what they send. Tests go through publish, which waits until the button has
 * taken the new status, because a status may reach it later through the event loop.
 */
#include "app/base/localization.h"
#include "app/frame/home/views/connection_button.h"
#include "tests/support/test_wait.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kaliro;
using namespace kaliro::frame;
using core_control::ZuelStatus;

namespace {

class ConnectionButtonTest : public ::testing::Test {
protected:
    // Restores the global localization that the tests change.
    ~ConnectionButtonTest() override { setCurrentLocalizations(std::nullopt); }

    // The button keeps a callback into this fixture, so it must be destroyed first; the tests hold
    // it in a local variable, which sees to that.
    std::unique_ptr<ConnectionButton> makeButton(Size size)
    {
        auto button = std::make_unique<ConnectionButton>(size, false, statuses,
                                                         [this](const core_control::ProxyStateEvent& e) { events.push_back(e); });
        button->show();
        return button;
    }
    // Returns void because ASSERT_TRUE needs that. A failed wait ends this helper but not the
    // calling test, which then goes on to its own checks.
    void publish(ZuelStatus status, ConnectionButton& button)
    {
        statuses.publish(status);
        ASSERT_TRUE(testenv::waitUntil([&] { return button.status() == status; }));
    }

    // The stream starts with `unknown`, so there is a status before a test publishes one.
    ReplayStream<ZuelStatus> statuses{ZuelStatus::unknown};
    std::vector<core_control::ProxyStateEvent> events;
};

// Every status in both languages: the label, what is drawn and whether it can be pressed.
TEST_F(ConnectionButtonTest, ShowsEachStatus)
{
    using C = ConnectionContent;
    struct Case {
        ZuelStatus status;
        const char* english;
        const char* chinese;
        C content;
        bool activePair;
        bool pressable;
    };
    // Pressable are the two statuses at rest, disconnected and connected. `activePair` is set for
    // connected and disconnecting, so the active look lasts until the connection is really gone.
    // Disconnected stands before connected, which fixes the order of the events checked below.
    const Case cases[] = {
        {ZuelStatus::disconnected, "Start", "启动", C::idleIcon, false, true},
        {ZuelStatus::connecting, "Connecting", "连接中", C::progressRing, false, false},
        {ZuelStatus::connected, "Disconnect", "断开", C::connectedIcon, true, true},
        {ZuelStatus::disconnecting, "Disconnecting", "正在断开连接", C::progressRing, true, false},
        {ZuelStatus::reconnecting, "Reconnecting", "重连中", C::progressRing, false, false},
        {ZuelStatus::unknown, "Unknown", "未知", C::unknownIcon, false, false},
        {ZuelStatus::preparing, "Preparing", "准备中", C::progressRing, false, false},
    };
    for (const Language language : {Language::english, Language::chinese}) {
        setCurrentLocalizations(AppLocalizations{language});
        // Made after the language is set, so that its texts are in that language from the start.
        auto button = makeButton(Size::large);
        for (const Case& c : cases) {
            SCOPED_TRACE(core_control::zuelStatusText(c.status).toStdString() + (language == Language::chinese ? " zh" : " en"));
            // From a status other than this one, so the button has something to change.
            publish(c.status == ZuelStatus::unknown ? ZuelStatus::connecting : ZuelStatus::unknown, *button);
            publish(c.status, *button);
            EXPECT_EQ(button->look().label, QString::fromUtf8(language == Language::chinese ? c.chinese : c.english));
            EXPECT_EQ(button->look().content, c.content);
            EXPECT_EQ(button->look().activePair, c.activePair);
            EXPECT_EQ(button->isEnabled(), c.pressable);
            // The click is made in all seven statuses. A disabled button ignores the mouse, so
            // five of these clicks must leave no event.
            QTest::mouseClick(button.get(), Qt::LeftButton);
        }
        // Only the two settled statuses sent anything: a start, then a stop.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_TRUE(std::holds_alternative<core_control::ConnectEvent>(events[0]));
        EXPECT_TRUE(std::holds_alternative<core_control::DisconnectEvent>(events[1]));
        // The second language must again count from zero.
        events.clear();
    }
}

// Small and middle show the icon alone (the label is the tooltip); large is extended
// and grows with its label.
TEST_F(ConnectionButtonTest, SizesDifferInShapeOnly)
{
    setCurrentLocalizations(AppLocalizations{Language::english});
    auto small = makeButton(Size::small);
    auto middle = makeButton(Size::middle);
    auto large = makeButton(Size::large);
    publish(ZuelStatus::disconnected, *large);
    // publish has waited for `large` alone. The other two follow the same stream on their own, so
    // they are given time to hold a status before their hints and tool tip are read.
    ASSERT_TRUE(testenv::waitUntil([&] { return small->status() && middle->status(); }));
    EXPECT_EQ(small->sizeHint(), QSize(40, 40));
    EXPECT_EQ(middle->sizeHint(), QSize(56, 56));
    EXPECT_EQ(small->toolTip(), QStringLiteral("Start"));
    EXPECT_TRUE(large->toolTip().isEmpty());
    // The width for "Start" is kept to compare with the longer "Disconnecting". The comparison is
    // relative because the width depends on the font, while the height must stay at 56.
    const int startWidth = large->sizeHint().width();
    publish(ZuelStatus::disconnecting, *large);
    EXPECT_GT(large->sizeHint().width(), startWidth);
    EXPECT_EQ(large->sizeHint().height(), 56);
}

}  // namespace
