// Draws the connection log offscreen, in English and Chinese, light and dark, at 399,
// 599, 600 and 1000 wide: the log off, on and empty, a full buffer with long names and
// app names, a filter that hides everything, abnormal entries only, and the details
// dialogs of a connection (with add buttons, and refused QUIC without them) and of a
// rejected connection; writes PNGs.
// Usage: log_page_screens <output directory>
#include "app/base/futures.h"
#include "app/base/views/screenshot_tool.h"
#include "app/logs/log_rule_actions.h"
#include "app/logs/testing/prepared_log.h"
#include "app/logs/views/log_details_dialogs.h"
#include "app/logs/views/log_page.h"

#include <QDialog>
#include <QVBoxLayout>
#include <QWidget>

namespace kaliro::logs {
namespace {

using testing::PreparedLog;

// The index alone decides what an entry looks like, so pictures repeat from run to run and a
// caller can pick a variant. For example, 22 is not a multiple of 3, 5, 7 or 4, which gives tag
// 12, the short selector and a long domain; being even it gets curl, and as a multiple of 11 it
// gets the error.
std::shared_ptr<ConnectionLogEntry> connection(int i)
{
    // A fixed start plus i seconds keeps the entries in time order and independent of the clock.
    auto entry = std::make_shared<ConnectionLogEntry>(QDateTime(QDate(2026, 12, 17), QTime(9, 30, 0)).addSecs(i));
    const bool direct = i % 3 == 0;
    // The test for 3 comes before the one for 5, so 15 is direct while 10 gets 3-7. The handler
    // name below uses the same order, which keeps tag and name in step.
    entry->outboundTag = direct ? QStringLiteral("direct") : (i % 5 == 0 ? QStringLiteral("3-7") : QStringLiteral("12"));
    entry->selectorTag = i % 7 == 0 ? QStringLiteral("Streaming selector with a long name") : QStringLiteral("代理");
    entry->handlerName = direct       ? QStringLiteral("direct")
                         : i % 5 == 0 ? QStringLiteral("\U0001F6ECOsaka landing node with a very long name")
                                      : QStringLiteral("Tokyo 01 · VLESS Reality");
    // The remainder keeps the last part of the address between 0 and 249 for the indexes above
    // 250.
    entry->destination = i % 4 == 0 ? QStringLiteral("203.0.113.%1:443").arg(i % 250)
                                    : QStringLiteral("very-long-subdomain-%1.content-delivery.example.com:443").arg(i);
    entry->sniffDomain = QStringLiteral("video%1.example.org").arg(i);
    entry->appId = i % 2 ? QStringLiteral("C:\\Program Files\\Media Player Deluxe\\mediaplayer.exe") : QStringLiteral("/usr/bin/curl");
    entry->sessionId = static_cast<quint32>(i);
    // The error is tested first, so an even multiple of 11 such as 22 counts 120 up and 0 down.
    // Odd indexes without an error keep the entry's initial traffic values.
    if (i % 11 == 0) {
        entry->error = QStringLiteral("connection reset by peer");
        entry->up = 120;
        entry->down = 0;
    } else if (i % 2 == 0) {
        entry->up = 512 + i;
        entry->down = 40960 + i;
    }
    return entry;
}

// Makes the pointer one to const explicitly, so that the return needs just one more conversion to
// reach LogEntryRef.
LogEntryRef ref(std::shared_ptr<ConnectionLogEntry> entry) { return std::shared_ptr<const ConnectionLogEntry>(std::move(entry)); }

std::shared_ptr<const RejectLogEntry> rejected(int i)
{
    auto entry = std::make_shared<RejectLogEntry>(QDateTime(QDate(2026, 12, 17), QTime(9, 30, 0)).addSecs(i));
    entry->destination = QStringLiteral("198.51.100.%1:443").arg(i % 250);
    entry->domain = QStringLiteral("ads.tracker-network.example");
    entry->appId = QStringLiteral("C:\\Windows\\System32\\svchost.exe");
    entry->reason = QStringLiteral("blocked by the rule 广告屏蔽");
    return entry;
}

// Makes a new buffer on each call, so one scene can replace or filter its own without touching
// another's.
LogState fullLog()
{
    LogState state;
    state.enableLog = true;
    state.showApp = true;
    state.showHandler = true;
    state.buffer = std::make_shared<LogBuffer>();
    state.buffer->add(
        std::make_shared<const StatusLogEntry>(QDateTime(QDate(2026, 12, 17), QTime(9, 29, 58)), core_control::ZuelStatus::connected));
    for (int i = 0; i < 1100; ++i) {
        if (i % 13 == 0)
            state.buffer->add(rejected(i));
        else
            state.buffer->add(ref(connection(i)));
    }
    return state;
}

}  // namespace
}  // namespace kaliro::logs

int main(int argc, char** argv)
{
    using namespace kaliro;
    using namespace kaliro::logs;
    return runScreenshotTool(argc, argv, "log_page_screens", [](const QString& outDir) {
        bool ok = true;
        PreparedLog log;
        logs::testing::IdleRuleStore rules;
        // A picture that cannot be saved clears ok but does not stop the run; the remaining ones
        // are still drawn and the tool then returns 1.
        auto save = [&](QWidget& widget, const QString& stem, const ScreenLook& look) {
            settleBeforeGrab();
            // All three arguments go in with one call, so a percent sign in the output path is not
            // taken for a placeholder.
            ok &= savePicture(widget.grab(), QStringLiteral("%1/%2-%3.png").arg(outDir, stem, look.name()));
        };
        // The widths lie at the page's limits: 599 and 600 on either side of the one-row header,
        // 399 just inside the narrow form. Each look gives five pictures of the page and four of
        // dialogs.
        forEachLook({ThemeMode::light, ThemeMode::dark}, {399, 599, 600, 1000}, [&](const ScreenLook& look) {
            struct Scene {
                const char* stem;
                LogState state;
            };
            LogState off;
            off.buffer = std::make_shared<LogBuffer>();
            LogState empty = off;
            empty.enableLog = true;
            // Still shares the empty buffer of the two states above; the filter is set on top, so
            // the page sees an active filter with no entries left.
            LogState hidden = empty;
            hidden.filter.search = QStringLiteral("nothing-matches");
            hidden.filter.showDirect = false;
            LogState abnormal = fullLog();
            abnormal.filter.onlyAbnormal = true;
            // The state goes to the page as it is, so the buffer has to be filtered here; setting
            // the filter field alone would leave all entries in it.
            abnormal.buffer = filteredBuffer(*abnormal.buffer, abnormal.filter);
            abnormal.showHandler = false;
            const std::vector<Scene> scenes{{"log-off", off},
                                            {"log-empty", empty},
                                            {"log-full", fullLog()},
                                            {"log-filtered-empty", hidden},
                                            {"log-abnormal", abnormal}};
            for (const Scene& scene : scenes) {
                // Set before the page is built, so the page starts out in the scene's state.
                // Window and page are new for each scene and carry nothing over from the last one.
                log.set(scene.state);
                QWidget window;
                window.resize(look.width, 640);
                auto* layout = new QVBoxLayout(&window);
                layout->setContentsMargins(0, 0, 0, 0);
                // The window takes the width asked for, as the shell's page area does.
                layout->setSizeConstraint(QLayout::SetNoConstraint);
                auto* page = new LogPage(log, rules, &window);
                layout->addWidget(page);
                window.show();
                // Repeated in case showing the window changed its size, so the picture has the
                // width its name gives.
                window.resize(look.width, 640);
                save(window, QString::fromLatin1(scene.stem), look);
            }
            auto full = connection(22);
            full->ipToDomain = QStringLiteral("cdn-edge-22.example.net");
            full->matchedRule = QStringLiteral("Streaming rule");
            full->inboundTag = QStringLiteral("tun-in");
            full->sniffProtocol = QStringLiteral("tls");
            full->network = QStringLiteral("tcp");
            full->source = QStringLiteral("172.19.0.1:53211");
            full->dns = QStringLiteral("198.51.100.53 (2 ms)");
            // Index 23 gives an odd entry with the Windows player as its app and no error of its
            // own; the QUIC error set next is what takes the add buttons away.
            auto refused = connection(23);
            refused->error = QStringLiteral("XTLS rejected QUIC traffic");
            refused->up = 0;
            refused->down = 0;
            auto odd = connection(24);
            odd->outboundTag = QStringLiteral("direct");
            odd->destination = QStringLiteral("unix:/run/some.sock");
            // The domain and the app would each bring add buttons of their own, so both are
            // emptied to leave only the address, which is neither a domain nor an IP.
            odd->sniffDomain.clear();
            odd->appId.clear();
            const bool narrow = look.width < 400;
            ConnectionDetailsDialog details(full, log, rules, narrow);
            ConnectionDetailsDialog noAdd(refused, log, rules, narrow);
            ConnectionDetailsDialog noAddress(odd, log, rules, narrow);
            RejectDetailsDialog reject(*rejected(5));
            for (auto [dialog, stem] : std::vector<std::pair<QDialog*, QString>>{{&details, "details-connection"},
                                                                                 {&noAdd, "details-refused-quic"},
                                                                                 {&noAddress, "details-no-address-button"},
                                                                                 {&reject, "details-reject"}}) {
                // As a popup the dialog would grab mouse and keyboard when shown. The flag is
                // changed before show(), because changing window flags hides a visible widget.
                dialog->setWindowFlag(Qt::Popup, false);
                // Leaves 32 pixels free at the sides and stops at 540: a look of 399 gives 367,
                // while 599 would give 567 and is cut to 540.
                dialog->resize(std::min(look.width - 32, 540), dialog->sizeHint().height());
                dialog->show();
                save(*dialog, stem, look);
                dialog->hide();
            }
        });
        return ok ? 0 : 1;
    });
}
