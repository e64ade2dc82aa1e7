/*
 * Starts an engine on a small application library, with a plain widget as its view, and checks
 * when the root view appears, that teardown takes it away, and how a failed load is reported. The
 * root view and the channel reply both arrive after the call that asks for them, so the tests turn
 * the event loop with waitUntil() before they look.
 */
#include "platform/embedding/engine.h"

#include "platform/embedding/channel_names.h"
#include "platform/embedding/standard_message_codec.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>

using namespace kaliro::embedding;
using kaliro::testenv::waitUntil;

namespace {

EngineProject fixtureProject()
{
    EngineProject project;
    project.dataDirectory = QStringLiteral(FIXTURE_APP_DIR);
    project.applicationLibrary = QStringLiteral(FIXTURE_APP_FILE);
    // The second argument is the three-byte UTF-8 form of U+4E2D, so the round trip also shows
    // that non-ASCII bytes pass through unchanged.
    project.entryArguments = {"kaliro://add?x=1", "\xe4\xb8\xad"};
    return project;
}

}  // namespace

TEST(Engine, RunsTheEntryFromTheEventLoopInsideTheView)
{
    QWidget view;
    Engine engine(fixtureProject(), &view);
    QSignalSpy rootViewSet(&engine, &Engine::rootViewSet);

    QString error;
    ASSERT_TRUE(engine.start(&error)) << error.toStdString();
    EXPECT_EQ(rootViewSet.count(), 0) << "the entry waits for the event loop";

    ASSERT_TRUE(waitUntil([&] { return rootViewSet.count() == 1; }));
    auto* root = qobject_cast<QLabel*>(engine.rootView());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parentWidget(), &view);
    EXPECT_EQ(root->text(), QStringLiteral("fixture root"));

    // Null marks "no reply yet"; the wait ends on the first non-null answer.
    ChannelValue answer;
    engine.messenger().send(channelName("test.Fixture.arguments"), {}, [&](ChannelMessage reply) {
        answer = StandardMessageCodec().decodeMessage(reply);
    });
    ASSERT_TRUE(waitUntil([&] { return !answer.isNull(); }));
    // The leading true is the library's report that it was given a parent widget.
    EXPECT_EQ(answer, ChannelValue(ChannelList{true, ChannelList{"kaliro://add?x=1", "\xe4\xb8\xad"}}));
}

TEST(Engine, ShutdownRemovesTheRootViewAndTheHandlers)
{
    QWidget view;
    auto engine = std::make_unique<Engine>(fixtureProject(), &view);
    QSignalSpy rootViewSet(engine.get(), &Engine::rootViewSet);
    ASSERT_TRUE(engine->start(nullptr));
    ASSERT_TRUE(waitUntil([&] { return rootViewSet.count() == 1; }));
    EXPECT_NE(view.findChild<QLabel*>(QStringLiteral("fixtureRoot")), nullptr);

    // The view outlives the engine here, so the label can only have gone through the engine's own
    // teardown.
    engine.reset();
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("fixtureRoot")), nullptr);
}

TEST(Engine, ReportsALibraryThatCannotBeLoaded)
{
    QWidget view;
    EngineProject project = fixtureProject();
    project.applicationLibrary = QStringLiteral("missing_app.so");
    Engine engine(project, &view);
    QString error;
    EXPECT_FALSE(engine.start(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing_app.so"))) << error.toStdString();
}
