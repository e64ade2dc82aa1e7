/*
 * Checks that a page wrapped by rebuiltOnAppearanceChange is made again when the language or the
 * theme changes, while the shell keeps the wrapper itself. The fixture runs the real root with
 * placeholder views, except for a real Nodes page over streams the test owns. For the language,
 * the texts of the rebuilt page are compared with those of a page made directly in the new
 * language, so no list of expected words is needed here.
 */
#include "app/frame/root/tests/root_fixture.h"

#include "app/base/views/theme.h"
#include "app/frame/router/app_router.h"
#include "app/frame/router/route_config.h"
#include "app/frame/views/app_root.h"
#include "app/frame/views/app_shell.h"
#include "app/frame/views/page_table.h"
#include "app/frame/views/rebuilt_view.h"
#include "app/frame/views/router_outlet.h"
#include "app/nodes/views/nodes_page.h"
#include "app/nodes/views/tests/node_views_fixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

namespace kaliro::frame::testing {
namespace {

// Every text a user can see below `view`: labels, buttons, placeholders and the cells
// and headers of item views.
std::set<QString> visibleTexts(const QWidget& view)
{
    // A set keeps neither order nor repeats, so comparisons ask which texts occur, not where or
    // how often. It is also sorted, as std::set_difference needs.
    std::set<QString> texts;
    const auto add = [&texts](const QString& text) {
        if (!text.trimmed().isEmpty())
            texts.insert(text);
    };
    for (const QWidget* widget : view.findChildren<QWidget*>()) {
        // Asks whether the widget would show once its window does, so a child hidden by itself or
        // through a parent is left out.
        if (!widget->isVisibleTo(view.window()))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            add(label->text());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            add(button->text());
        else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            add(edit->placeholderText());
        // Cells are not widgets, so their texts come from the model. This takes in rows scrolled
        // out of sight, but only top-level ones.
        if (const auto* items = qobject_cast<const QAbstractItemView*>(widget); items && items->model()) {
            const QAbstractItemModel& model = *items->model();
            for (int column = 0; column < model.columnCount(); ++column) {
                add(model.headerData(column, Qt::Horizontal).toString());
                for (int row = 0; row < model.rowCount(); ++row)
                    add(model.index(row, column).data().toString());
            }
        }
    }
    return texts;
}

// The real root with the Nodes page as the program serves it (made again on a change
// of language or theme), over streams the test publishes.
class AppearanceRebuildTest : public RootTest {
protected:
    void SetUp() override
    {
        RootTest::SetUp();
        setCurrentLocalizations(AppLocalizations{Language::english});
        // Published before any page exists. The first page, the rebuilt one and the reference page
        // all read this same stream, so differences between them cannot come from the data.
        nodeList.publish(nodes::NodeListState{.nodes = {nodes::testing::nodeRow(1, "Tokyo 1", "JP", 1, 80),
                                                        nodes::testing::nodeRow(2, "Osaka 2", "JP", -1, 0),
                                                        nodes::testing::nodeRow(3, "Seoul 3", "KR")}});
        ShellViewFactories factories = placeholderViewFactories();
        PageTable pages;
        // The wrapper calls this factory again for each rebuild, and each call makes a fresh page.
        // It captures the fixture, so the root must be gone before the fixture is.
        addPages(pages, {{PageId::nodesPage, rebuiltOnAppearanceChange([this](const Page&, bool, QWidget* parent) {
                              return nodesPage(parent);
                          })}});
        factories.page = pageFactoryOf(std::move(pages));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        root = new AppRoot(&window, std::make_unique<AppRootState>(services()), factories, routes, router);
        layout->addWidget(root);
        window.resize(1280, 720);
        window.show();
        testenv::drainEvents();
    }
    void TearDown() override
    {
        // Pages refer to the streams and the layout model, which are destroyed before the window
        // because they are declared after it. Leaving the root to the window would keep pages
        // alive past what they use.
        delete root;
        setCurrentLocalizations(std::nullopt);
        RootTest::TearDown();
    }

    QWidget* nodesPage(QWidget* parent)
    {
        // Makes both the page under test and the reference page, so the two get the same inputs.
        return new nodes::NodesPage(recorder.actions(), nodeList, proxy, layoutModel,
            [](bool, QWidget* buttonParent) { return new QPushButton(QStringLiteral("+"), buttonParent); },
            [](QWidget*, const QString&) { return std::optional<QString>(); }, parent);
    }
    // Null when the current page is not a rebuilding wrapper, which the tests assert against
    // first.
    RebuiltView* shownPage() { return qobject_cast<RebuiltView*>(root->routerOutlet().shell()->currentPage()); }

    QWidget window;
    RouteConfig routes;
    AppRouter router{routes};
    AppRoot* root = nullptr;
    nodes::testing::RecordingActions recorder;
    ReplayStream<nodes::NodeListState> nodeList;
    ReplayStream<core_control::ProxyState> proxy{core_control::ProxyState{}};
    // Separate from the root's own layout model, and given the same width as the window in SetUp.
    LayoutModel layoutModel{1280};
};

TEST_F(AppearanceRebuildTest, ALanguageSwitchLeavesNoTextOfTheOldLanguageOnTheNodesPage)
{
    RebuiltView* page = shownPage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(qobject_cast<nodes::NodesPage*>(page->content()), nullptr);
    const std::set<QString> english = visibleTexts(*page);

    root->state().setLocale(Language::chinese);
    testenv::drainEvents();
    const std::set<QString> shown = visibleTexts(*page);

    // What a Nodes page made in Chinese shows, at the same width over the same state.
    QWidget reference;
    reference.resize(page->size());
    auto* layout = new QVBoxLayout(&reference);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(nodesPage(&reference));
    reference.show();
    testenv::drainEvents();
    const std::set<QString> chinese = visibleTexts(reference);

    // Guards against an empty success: if the switch changed nothing anywhere, the rebuilt page
    // and the reference would still agree with each other.
    EXPECT_NE(shown, english);
    std::vector<QString> stale;
    // Collects what is shown but missing from the reference. If a label still read "Node" where
    // the reference has "节点", "Node" would land here and be named in the failure message. The
    // equality check after it also catches texts that are missing.
    std::set_difference(shown.begin(), shown.end(), chinese.begin(), chinese.end(), std::back_inserter(stale));
    EXPECT_TRUE(stale.empty()) << QStringList(stale.begin(), stale.end()).join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(shown, chinese);
    // The shell keeps its page; only what it holds is new.
    EXPECT_EQ(shownPage(), page);
}

TEST_F(AppearanceRebuildTest, AThemeSwitchMakesThePageAgain)
{
    RebuiltView* page = shownPage();
    ASSERT_NE(page, nullptr);
    // Turns null when the widget is destroyed, which shows that the old content is really gone and
    // not just hidden. A plain pointer could not tell, since a new page may get the same address.
    const QPointer<QWidget> before = page->content();
    root->state().setThemeMode(ThemeMode::dark);
    testenv::drainEvents();
    EXPECT_TRUE(paletteIsDark(QApplication::palette()));
    EXPECT_TRUE(before.isNull());
    EXPECT_NE(qobject_cast<nodes::NodesPage*>(page->content()), nullptr);
    // The palette belongs to the whole process, so it is put back to light.
    root->state().setThemeMode(ThemeMode::light);
    testenv::drainEvents();
}

}  // namespace
}  // namespace kaliro::frame::testing
