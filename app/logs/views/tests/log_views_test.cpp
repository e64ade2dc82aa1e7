/*
 * Tests the connection log from its list model up to the page and the details dialogs, on the core
 * controller's fixture. The model and list tests build a buffer by hand, put it into a copy of the
 * controller's state and pass that to the model, then compare signals, rows or scroll position.
 * The page test instead sends events to the controller and watches which widgets show. The dialog
 * test builds entries directly and reads the dialogs' labels and buttons by object name, once per
 * language. Calling setState again after each change to a buffer matters, because the model learns
 * of the change only there.
 */
#include "app/core_control/controller/tests/controller_fixture.h"
#include "app/base/localization.h"
#include "app/logs/log_controller.h"
#include "app/logs/testing/prepared_log.h"
#include "app/logs/views/log_details_dialogs.h"
#include "app/logs/views/log_entry_model.h"
#include "app/logs/views/log_list_view.h"
#include "app/logs/views/log_page.h"
#include "app/logs/views/log_row_delegate.h"
#include "app/store/tests/held_worker.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

namespace kaliro::logs {
namespace {

using core_control::testing::CoreControllerTest;

std::shared_ptr<const ConnectionLogEntry> line(const QString& destination, const QString& tag = QStringLiteral("direct"))
{
    auto entry = std::make_shared<ConnectionLogEntry>();
    entry->destination = destination;
    entry->outboundTag = tag;
    entry->selectorTag = QStringLiteral("代理");
    return entry;
}

class LogViewsTest : public CoreControllerTest {
protected:
    LogViewsTest()
    {
        // Comes first because the LogController built next is handed *controller.
        makeController();
        log = std::make_unique<LogController>(prefs, *runner, *controller, store::OutboundHandlerDao(*database));
    }
    ~LogViewsTest() override
    {
        // The dialog test changes the current language, which outlives the test; resetting it here
        // keeps later tests from running in Chinese.
        setCurrentLocalizations(std::nullopt);
        log->close();
    }
    // Works on a copy of the controller's state, so the controller's own buffer stays as it was.
    LogState stateOf(std::shared_ptr<LogBuffer> buffer)
    {
        LogState state = log->state();
        state.buffer = std::move(buffer);
        return state;
    }
    // Together with the overload below this compares which entries are present and in what order.
    // It says nothing of their content, so a replaced entry is checked through dataChanged
    // instead.
    static QList<quint64> numbers(const LogEntryModel& model)
    {
        QList<quint64> out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.entryAt(row).number();
        return out;
    }
    static QList<quint64> numbers(const LogBuffer& buffer)
    {
        QList<quint64> out;
        for (const LogEntryRef& entry : buffer)
            out << entry.number();
        return out;
    }

    std::unique_ptr<LogController> log;
    testing::IdleRuleStore rules;
};

// Each step changes the buffer the model shows; the model must end equal to it with
// the least change: evictions and appends as rows, a replaced entry as dataChanged, a
// new buffer of other entries as a reset.
TEST_F(LogViewsTest, ModelFollowsBufferTransitions)
{
    LogEntryModel model(*log);
    // Checks the model's signals and indexes at every change and aborts on a breach, so a wrong
    // row range fails where it happens and not in the comparison afterwards.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy synced(&model, &LogEntryModel::synced);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    auto buffer = std::make_shared<LogBuffer>();
    // Null until the filter step; from then on it is the buffer the model is shown and compared
    // with, and the one the last step clears.
    std::shared_ptr<LogBuffer> filtered;

    struct Step {
        const char* name;
        std::function<void()> change;
        // These two and reset are compared with the three arguments of the synced signal;
        // dataChanged below is the number of such signals, not of rows.
        int evicted, appended;
        bool reset;
        int dataChanged;
    };
    const std::vector<Step> steps{
        {"first lines",
         [&] {
             for (int i = 0; i < 3; ++i)
                 buffer->add(line(QStringLiteral("a%1.example").arg(i)));
         },
         0, 3, false, 0},
        {"fill to the brim",
         [&] {
             // Adds 997 lines to the 3 already there, which makes exactly 1,000, the most the
             // buffer holds. Nothing is evicted yet, but each of the next five lines pushes out
             // the oldest one.
             for (int i = 3; i < 1000; ++i)
                 buffer->add(line(QStringLiteral("a%1.example").arg(i)));
         },
         0, 997, false, 0},
        {"wrap by five",
         [&] {
             for (int i = 0; i < 5; ++i)
                 buffer->add(line(QStringLiteral("b%1.example").arg(i)));
         },
         5, 5, false, 0},
        {"replace one",
         [&] {
             // Entries are shared as const, so a change is made on a copy that then takes the old
             // entry's place in the buffer.
             auto copy = std::make_shared<ConnectionLogEntry>(*buffer->at(10)->connection());
             copy->error = QStringLiteral("reset by peer");
             buffer->set(10, std::shared_ptr<const ConnectionLogEntry>(copy));
         },
         0, 0, false, 1},
        {"rebuild under a filter",
         [&] {
             QList<LogEntryRef> some;
             // Takes rows 0, 7, 14 and so on up to 994, which is 143 entries; the clear step
             // therefore expects 143 evictions.
             for (int i = 0; i < 1000; i += 7)
                 some << *buffer->at(i);
             filtered = std::make_shared<LogBuffer>(LogBuffer::fromItems(some));
         },
         0, 0, true, 0},
        {"clear", [&] { filtered->clear(); }, 143, 0, false, 0},
    };
    for (const Step& step : steps) {
        synced.clear();
        changed.clear();
        step.change();
        // Most steps change the same buffer object in place, so the pointer is no sign of a change
        // and the model has to find the difference from what it showed last.
        model.setState(stateOf(filtered ? filtered : buffer), true);
        // An assertion, since the lines below read the first signal and would index an empty list
        // without it.
        ASSERT_EQ(synced.size(), 1) << step.name;
        EXPECT_EQ(synced[0][0].toInt(), step.evicted) << step.name;
        EXPECT_EQ(synced[0][1].toInt(), step.appended) << step.name;
        EXPECT_EQ(synced[0][2].toBool(), step.reset) << step.name;
        EXPECT_EQ(changed.size(), step.dataChanged) << step.name;
        EXPECT_EQ(numbers(model), numbers(filtered ? *filtered : *buffer)) << step.name;
    }
}

// A row waiting for its handler name shows the tag, then the name once the model has it.
TEST_F(LogViewsTest, ModelBringsHandlerNamesToRows)
{
    store::OutboundHandler node;
    zuel::HandlerConfig config;
    config.mutable_outbound()->set_tag("Osaka");
    config.mutable_outbound()->set_address("127.0.0.1");
    config.mutable_outbound()->set_port(9);
    node.config = config;
    auto inserted = store::OutboundHandlerDao(*database).insertNode(node);
    ASSERT_TRUE(testenv::waitFor(inserted));
    // A stored node is referred to by its database id written as text, so the tag is known only
    // after the insert has finished.
    const QString tag = QString::number(inserted.result().id);

    LogEntryModel model(*log);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    auto buffer = std::make_shared<LogBuffer>();
    buffer->add(line(QStringLiteral("a.example"), tag));
    buffer->add(line(QStringLiteral("b.example"), QStringLiteral("4242")));
    LogState state = stateOf(buffer);
    state.showHandler = true;
    {
        // The store's worker is held, so the lookup cannot have answered when the row
        // is first read (on a slow machine it could, and the tag would be gone).
        const store::testing::HeldWorker held(*database);
        model.setState(state, true);
        EXPECT_EQ(model.index(0).data(LogEntryModel::HandlerNameRole).toString(), tag);
    }
    // The worker was released at the end of the block above, so the lookup can answer now; the
    // wait lets its result reach the model.
    ASSERT_TRUE(testenv::waitUntil([&] { return model.index(0).data(LogEntryModel::HandlerNameRole).toString() == "Osaka"; }));
    // Without this signal a view would go on painting the tag, although the model already had the
    // name.
    EXPECT_GE(changed.size(), 1);
    EXPECT_EQ(model.index(1).data(LogEntryModel::HandlerNameRole).toString(), "4242");  // no node: the tag
}

// Scrolled up in a full buffer, new lines leave the rows in view where they are; at
// the end the list stays at the end.
TEST_F(LogViewsTest, ListHoldsStillWhileScrolledUp)
{
    LogEntryModel model(*log);
    LogListView list(model);
    list.resize(500, 360);
    list.show();
    auto buffer = std::make_shared<LogBuffer>();
    for (int i = 0; i < 1000; ++i)
        buffer->add(line(QStringLiteral("a%1.example").arg(i)));
    model.setState(stateOf(buffer), true);
    QScrollBar* bar = list.verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(list.atBottom());

    for (int i = 0; i < 3; ++i)
        buffer->add(line(QStringLiteral("b%1.example").arg(i)));
    model.setState(stateOf(buffer), true);
    EXPECT_EQ(bar->value(), bar->maximum()) << "at the end it follows";

    // Puts row 100 at the top edge, well away from the end, so the list must no longer follow new
    // lines.
    bar->setValue(100 * LogRowDelegate::kRowHeight);
    EXPECT_FALSE(list.atBottom());
    // Five pixels into the viewport lies within the topmost visible row; its number identifies the
    // entry whatever row it moves to.
    const quint64 topBefore = model.entryAt(list.indexAt(QPoint(5, 5)).row()).number();
    for (int i = 0; i < 10; ++i)
        buffer->add(line(QStringLiteral("c%1.example").arg(i)));
    model.setState(stateOf(buffer), true);
    // The buffer was full, so ten new lines evict ten from the front and the entry at row 100 is
    // now at row 90. The scroll value has to drop by ten row heights for the same entry to stay in
    // view.
    EXPECT_EQ(bar->value(), 90 * LogRowDelegate::kRowHeight);
    EXPECT_EQ(model.entryAt(list.indexAt(QPoint(5, 5)).row()).number(), topBefore);
}

// The header is one row from a 600-pixel window; with the log off only the title shows.
TEST_F(LogViewsTest, PageHeaderFollowsTheWidth)
{
    // The log is turned on before the page exists, because the search field and the list are
    // looked at first and show only with the log on.
    log->add(LogEnableChangedEvent{true});
    // In a window of its own, as in the shell: a top-level page would keep its minimum width.
    QWidget window;
    auto* shown = new LogPage(*log, rules, &window);
    LogPage& page = *shown;
    window.show();
    auto sized = [&](int width) {
        window.resize(width, 500);
        // The page is not in a layout, so resizing the window alone would not change its size.
        page.setGeometry(0, 0, width, 500);
        QCoreApplication::processEvents();
    };
    // The widths go up and down across the limit, so the header must also go back to two rows:
    // from one row at 600 to two at 399.
    for (const auto& [width, oneRow] : std::vector<std::pair<int, bool>>{{599, false}, {600, true}, {399, false}, {900, true}}) {
        sized(width);
        EXPECT_EQ(page.headerInOneRow(), oneRow) << width;
    }
    // The list is the area less its margins: narrow below 400 pixels.
    sized(431);
    // The margins take 32 pixels: a window of 431 leaves the list 399, just narrow, and one of 432
    // leaves it exactly 400.
    EXPECT_TRUE(page.list().rowDelegate().narrow()) << page.list().width();
    sized(432);
    EXPECT_FALSE(page.list().rowDelegate().narrow()) << page.list().width();

    EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("logSearch"))->isVisible());
    log->add(LogEnableChangedEvent{false});
    QCoreApplication::processEvents();
    // The result is not used here; if the field is still visible after two seconds, the
    // expectation below reports it.
    testenv::waitUntil([&] { return !page.findChild<QWidget*>(QStringLiteral("logSearch"))->isVisible(); }, std::chrono::seconds(2));
    EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("logSearch"))->isVisible());
    // The switch has to remain, or the log could not be turned on again from this page.
    EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("logSwitch"))->isVisible());
}

QStringList titles(const QWidget& dialog)
{
    QStringList out;
    for (const QLabel* label : dialog.findChildren<QLabel*>(QStringLiteral("detailTitle")))
        out << label->text();
    return out;
}

int addButtons(const QWidget& dialog)
{
    return static_cast<int>(dialog.findChildren<QToolButton*>(QStringLiteral("addRuleButton")).size());
}

// Gives an empty string both when there is no title label and when the label has no text, so the
// check on the refused connection accepts either.
QString dialogTitle(const QWidget& dialog)
{
    const auto* title = dialog.findChild<QLabel*>(QStringLiteral("dialogTitle"));
    return title ? title->text() : QString();
}

TEST_F(LogViewsTest, DetailsDialogsInBothLanguages)
{
    auto full = std::make_shared<ConnectionLogEntry>();
    full->outboundTag = QStringLiteral("12");
    full->selectorTag = QStringLiteral("代理");
    full->destination = QStringLiteral("1.2.3.4:443");
    full->sniffDomain = QStringLiteral("video.example");
    full->ipToDomain = QStringLiteral("cdn.example");
    full->appId = QStringLiteral("C:\\Apps\\player.exe");
    full->matchedRule = QStringLiteral("rule 1");
    full->up = 10;
    full->down = 20;
    full->source = QStringLiteral("127.0.0.1:5000");
    // Differs from the full entry in its error alone, so the missing title and buttons can only
    // come from that error.
    auto quic = std::make_shared<ConnectionLogEntry>(*full);
    quic->error = QStringLiteral("XTLS rejected QUIC traffic");
    // Has no domains and no app, so the address is the one value that could bring a button; a
    // count of zero then shows that it was turned down.
    auto oddAddress = std::make_shared<ConnectionLogEntry>();
    oddAddress->outboundTag = QStringLiteral("direct");
    oddAddress->destination = QStringLiteral("not a host");
    RejectLogEntry reject(QDateTime::currentDateTime());
    reject.destination = QStringLiteral("9.9.9.9");
    reject.domain = QStringLiteral("ads.example");
    reject.reason = QStringLiteral("blocked by rule");

    struct Language {
        // Qualified because the struct around it has the same name and hides the enum.
        kaliro::Language language;
        QString title;
        QStringList rows;
        QString rejectTitle;
        QStringList rejectRows;
    };
    const std::vector<Language> languages{
        {kaliro::Language::english,
         "Add to Direct?",
         {"Traffic Stats", "Node", "Selector", "Address", "Sniff Domain", "IP -> Domain", "App", "App Keyword", "Rule Name", "Source"},
         "Reject",
         {"Address", "IP -> 域名"}},
        {kaliro::Language::chinese,
         "添加到直连?",
         {"流量统计", "节点", "选择器", "地址", "嗅探域名", "IP -> 域名", "应用", "应用关键字", "规则名称", "来源"},
         "拒绝",
         {"地址", "IP -> 域名"}},
    };
    for (const Language& l : languages) {
        // Set before the dialogs are built, since their texts are read straight after construction
        // with no events processed in between.
        setCurrentLocalizations(AppLocalizations{l.language});
        ConnectionDetailsDialog details(full, *log, rules, false);
        EXPECT_EQ(dialogTitle(details), l.title);
        EXPECT_EQ(titles(details), l.rows);
        EXPECT_EQ(addButtons(details), 5);  // address, both domains, app, keyword
        EXPECT_EQ(details.findChild<QLabel*>(QStringLiteral("abnormalIcon")), nullptr);

        ConnectionDetailsDialog refused(quic, *log, rules, false);
        EXPECT_EQ(dialogTitle(refused), "");
        EXPECT_EQ(addButtons(refused), 0);
        EXPECT_NE(refused.findChild<QLabel*>(QStringLiteral("abnormalIcon")), nullptr);

        ConnectionDetailsDialog odd(oddAddress, *log, rules, false);
        EXPECT_EQ(addButtons(odd), 0) << "no button for an address that is neither a domain nor an IP";

        RejectDetailsDialog rejected(reject);
        EXPECT_EQ(dialogTitle(rejected), l.rejectTitle);
        EXPECT_EQ(titles(rejected), l.rejectRows);
        EXPECT_EQ(addButtons(rejected), 0);
    }
}

}  // namespace
}  // namespace kaliro::logs
