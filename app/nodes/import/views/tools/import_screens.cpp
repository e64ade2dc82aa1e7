// Draws the import's dialogs and message bars offscreen, in English and Chinese, in a
// window 480 and 1280 wide, in the light theme, and writes them as PNGs: the remark
// and group questions (empty and with a long answer), the failed-nodes dialog (short
// lines, very long lines, many lines), the "Getting Nodes/Subscriptions" bar and the
// import result with its action.
// Usage: import_screens <output directory>
#include "app/base/localization.h"
#include "app/base/views/message_bar_host.h"
#include "app/base/views/screenshot_tool.h"
#include "app/nodes/import/import_result_text.h"
#include "app/nodes/import/views/failed_nodes_dialog.h"
#include "app/nodes/views/text_input_dialog.h"

#include <QCoreApplication>
#include <QPainter>

#include <functional>

namespace kaliro::nodes {
namespace {

// Lets pending layout and paint events run before a picture is taken. Handling events can post new
// ones, hence the ten rounds; a round ends early when nothing is pending and after about 20 ms
// otherwise, so the whole takes about 200 ms at most unless a single handler runs longer.
void settle()
{
    for (int round = 0; round < 10; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The window dimmed with the dialog over its middle, as the user sees it.
QPixmap overWindow(QWidget& window, QWidget& dialog)
{
    dialog.adjustSize();
    // grab() renders the window and its child widgets, but a dialog is a window of its own, so it
    // is grabbed separately and painted on top. The dimming comes in between, so that it darkens
    // the window and not the dialog.
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 80));
    const QPixmap shown = dialog.grab();
    // Centred, but never above the top edge: a dialog taller than the window starts at 0 and loses
    // its lower end. At a pixel ratio of 1, a 432-pixel dialog over a 480-pixel window starts at x
    // = (480 - 432) / 2 = 24.
    const QPoint at((picture.width() - shown.width()) / 2, std::max(0, (picture.height() - shown.height()) / 2));
    painter.drawPixmap(at, shown);
    return picture;
}

// Links with long runs that have no space to break at, so the picture shows wrapping inside a
// word. The second one ends in Chinese characters, which mixes scripts in one wrapped line.
QStringList longLines()
{
    return {QStringLiteral("vmess://eyJ2IjoiMiIsInBzIjoi") + QString(400, QLatin1Char('A')) + QStringLiteral("fQ=="),
            QStringLiteral("ss://YWVzLTI1Ni1nY206") + QString(260, QLatin1Char('Q')) + QStringLiteral("@127.0.0.1:8388#") +
                QStringLiteral("一个非常非常长的节点名称"),
            QStringLiteral("hysteria2://secret@127.0.0.2:443?obfs=salamander&obfs-password=") + QString(120, QLatin1Char('x'))};
}

// Sixty lines, well over the 14 rows the dialog shows at once, so the picture has a list that
// scrolls.
QStringList manyLines()
{
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("trojan://password-%1@127.0.0.%2:443#Node %1").arg(i).arg(i % 250 + 1);
    return lines;
}

int run(const QString& outDir)
{
    bool ok = true;
    forEachLook({ThemeMode::light}, {480, 1280}, [&](const ScreenLook& look) {
        QWidget window;
        window.setObjectName(QStringLiteral("appRoot"));
        window.setAttribute(Qt::WA_StyledBackground);
        window.resize(look.width, 720);
        window.show();
        settle();
        // The start of each file name for this look; the pictures add their own name, so at width
        // 480 the first one ends in "-480-remark.png". Names must differ within a look, or one
        // picture would overwrite another.
        const QString stem = QStringLiteral("%1/import-%2-%3").arg(outDir, AppLocalizations{look.language}.localeName()).arg(look.width);
        const struct {
            const char* name;
            QString title;
            QString text;
        } questions[] = {
            {"remark", tr2(QStringLiteral("Add a remark?"), QStringLiteral("添加一个备注?")), {}},
            {"remark-long", tr2(QStringLiteral("Add a remark?"), QStringLiteral("添加一个备注?")),
             tr2(QStringLiteral("My office subscription with a remark far longer than the field is wide"),
                 QStringLiteral("办公室订阅，备注比输入框还要长得多得多得多"))},
            {"group", tr2(QStringLiteral("Add to Group"), QStringLiteral("添加至分组")), {}},
            {"group-filled", tr2(QStringLiteral("Add to Group"), QStringLiteral("添加至分组")), QStringLiteral("Streaming")},
        };
        for (const auto& q : questions) {
            TextInputDialog dialog(q.title, {}, 1, &window);
            dialog.setText(q.text);
            dialog.show();
            settle();
            // &= evaluates its right side even when ok is already false, so one failed save does
            // not keep the later pictures from being drawn; && would skip them.
            ok &= savePicture(overWindow(window, dialog), stem + QStringLiteral("-") + QLatin1String(q.name) + QStringLiteral(".png"));
        }
        // Confirm refused: nothing typed, and two pasted lines.
        const struct {
            const char* name;
            QString text;
        } refused[] = {{"group-empty", QString()}, {"group-line-break", QStringLiteral("Test\nGrp")}};
        for (const auto& r : refused) {
            TextInputDialog dialog(tr2(QStringLiteral("Add to Group"), QStringLiteral("添加至分组")), {}, 1, &window);
            dialog.setText(r.text);
            dialog.show();
            // Called before settle(), so that whatever the refusal changes in the dialog is laid
            // out and painted when the picture is taken.
            dialog.confirm();
            settle();
            ok &= savePicture(overWindow(window, dialog), stem + QStringLiteral("-") + QLatin1String(r.name) + QStringLiteral(".png"));
        }
        const struct {
            const char* name;
            QStringList lines;
        } failures[] = {
            {"failed-short", {QStringLiteral("vmess://broken"), QStringLiteral("not a link"), QStringLiteral("ss://???")}},
            {"failed-long", longLines()},
            {"failed-many", manyLines()},
        };
        // The host is a local, so its bar goes away with it and the next picture starts from a
        // window without one. The window is grabbed as it is, with no dimming, because a bar
        // belongs to the window itself.
        const auto bar = [&](const char* name, const QString& text, const BarOptions& options) {
            MessageBarHost host(&window);
            host.showBar(MessageBarQueue::Bar{1, text, 4s, options});
            settle();
            ok &= savePicture(window.grab(), stem + QStringLiteral("-") + QLatin1String(name) + QStringLiteral(".png"));
        };
        BarOptions floating;
        floating.width = 300;
        bar("busy-bar", tr2(QStringLiteral("Getting Nodes/Subscriptions"), QStringLiteral("获取节点/订阅中")), floating);
        BarOptions withAction;
        // The action does nothing because nobody taps it here; the picture only needs its label.
        withAction.action = BarAction{tr2(QStringLiteral("Failed nodes"), QStringLiteral("失败节点")), [] {}};
        bar("result-bar", importResultText(1234, 1), withAction);
        bar("result-bar-few", importResultText(2, 0), withAction);
        for (const auto& f : failures) {
            FailedNodesDialog dialog(f.lines, &window);
            dialog.show();
            settle();
            ok &= savePicture(overWindow(window, dialog), stem + QStringLiteral("-") + QLatin1String(f.name) + QStringLiteral(".png"));
        }
    });
    // A single failed save in any look makes the exit code 1.
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace kaliro::nodes

int main(int argc, char** argv)
{
    return kaliro::runScreenshotTool(argc, argv, "import_screens", kaliro::nodes::run);
}
