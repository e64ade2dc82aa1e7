/*
 * Turns pasted or clipboard text into a subscription or into node rows and tells the user how it
 * went. The clipboard entry shows a busy bar, reads the clipboard and hands any text it finds,
 * with the bar, to the text entry. That one takes one of three paths: a subscription link goes to
 * the subscriptions controller, other http text is refused, and the rest is decoded by the core
 * and posted to the node list. Failures are reported on the spot and the future still succeeds, so
 * a caller learns that the import is over, not whether it worked.
 */
#include "app/nodes/import/node_import.h"

#include "app/base/app_logger.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/core_control/api_client/grpc_error.h"
#include "app/nodes/editor/node_rows.h"
#include "app/nodes/import/clipboard_content.h"
#include "app/nodes/import/import_result_text.h"
#include "app/nodes/import/link_redaction.h"
#include "app/nodes/import/subscription_name.h"
#include "app/nodes/subscription_link.h"


namespace kaliro::nodes {

namespace {

// Stored with the rows and not passed through tr2, so a cancelled dialog leads to the same group
// in either language.
const QString kDefaultGroup = QStringLiteral("default");

// Does nothing without a bar, the case when importNodesFromText is called without its last
// argument.
void hide(const std::optional<Notifier::BarId>& bar)
{
    if (bar)
        hideSnackbar(*bar);
}

QString clipboardEmptyText()
{
    return tr2(QStringLiteral("Failed to get nodes, clipboard is empty"), QStringLiteral("获取节点失败，剪贴板无内容"));
}

// Logged without the text itself: the error may quote the links it could not read.
void reportFailure(const QString& error)
{
    appLogger().log(LogLevel::debug, QStringLiteral("getNodes error"), redactShareLinks(error));
    // The user gets a fixed sentence here; the error itself goes only to the log.
    showSnackbar(tr2(QStringLiteral("Failed to get nodes, your pasteboard does not contain a subscription url that Kaliro can parse"),
                     QStringLiteral("获取节点失败，请复制正确格式的订阅链接后重试")),
                 10s);
}

// A call that never got the core's answer (the core gone, the message too large):
// said as such, since the text itself may be fine.
bool isChannelFailure(const std::exception_ptr& error)
{
    // An exception_ptr cannot be looked into, so it is rethrown and sorted by type. It must not be
    // null; the caller checks for a failed outcome first.
    try {
        std::rethrow_exception(error);
    } catch (const core_control::GrpcError& e) {
        switch (e.code()) {
        case grpc::StatusCode::UNAVAILABLE:
        case grpc::StatusCode::RESOURCE_EXHAUSTED:
        case grpc::StatusCode::DEADLINE_EXCEEDED:
        case grpc::StatusCode::CANCELLED:
            return true;
        // The core did answer, for example with INVALID_ARGUMENT, so the text is to blame and
        // reportFailure speaks instead.
        default:
            return false;
        }
    } catch (...) {
        return false;
    }
}

void reportChannelFailure(const QString& error)
{
    // Cut down before either use, since here the error is put into the snackbar as well as the
    // log.
    const QString shown = redactShareLinks(error);
    appLogger().log(LogLevel::debug, QStringLiteral("getNodes error"), shown);
    showSnackbar(tr2(QStringLiteral("Failed to get nodes: the core did not answer (%1)").arg(shown),
                     QStringLiteral("获取节点失败：核心未响应（%1）").arg(shown)),
                 10s);
}

void addSubscription(const QString& link, const ImportServices& services, Completer<void> done)
{
    // Blocks until the dialog is answered. A cancelled dialog and an empty remark both fall
    // through to the name lookup below.
    const std::optional<QString> remark = services.askText(tr2(QStringLiteral("Add a remark?"), QStringLiteral("添加一个备注?")));
    if (remark && !remark->isEmpty()) {
        services.addSubscription(*remark, link);
        done.succeed();
        return;
    }
    // The lookup ends after this function has returned, so the link, the services and the
    // completer are captured by value.
    whenFinished(nextSubscriptionName(services.dao), QCoreApplication::instance(),
                 [link, services, done](Outcome<QString> name) {
                     if (name.ok())
                         services.addSubscription(*name.value, link);
                     else
                         reportFailure(errorText(name.error));
                     // Reached after a failed lookup too; otherwise whoever waits on the import's
                     // future would wait forever.
                     done.succeed();
                 });
}

// The nodes the core read, as new rows, and the lines it could not read.
struct DecodedNodes {
    QList<store::OutboundHandler> rows;
    QStringList failed;
};

// Made on a pooled thread: for 100,000 links the copies of the reply and of every
// configuration held the UI thread for most of a second. A failed call fails it. The
// reply is read in place, not taken out of the future.
QFuture<DecodedNodes> decodedNodes(QFuture<zuel::api::DecodeResponse> reply)
{
    return thenOnPool(std::move(reply), [](const zuel::api::DecodeResponse& decoded) {
        DecodedNodes nodes;
        nodes.rows.reserve(decoded.handlers_size());
        for (const zuel::OutboundHandlerConfig& handler : decoded.handlers())
            nodes.rows << editor::newNodeRow(handler);
        // Protobuf strings are UTF-8, which is what fromStdString expects.
        for (const std::string& line : decoded.failednodes())
            nodes.failed << QString::fromStdString(line);
        return nodes;
    });
}

void addDecodedNodes(DecodedNodes decoded, const ImportServices& services)
{
    const std::optional<QString> group = services.askText(tr2(QStringLiteral("Add to Group"), QStringLiteral("添加至分组")));
    // Counted before the rows are moved into the event below; counted afterwards, two imported
    // nodes could be reported as none.
    const qsizetype added = decoded.rows.size();
    services.postNodeEvent(AddNodesEvent{std::move(decoded.rows), group && !group->isEmpty() ? *group : kDefaultGroup});

    BarOptions result;
    // The button may be pressed after this function has returned, so the lambda owns the callback
    // and the lines. The lines are copied, not moved, because their count is still needed for the
    // text below. The button is there even when no line failed.
    result.action = BarAction{tr2(QStringLiteral("Failed nodes"), QStringLiteral("失败节点")),
                              [show = services.showFailedNodes, failed = decoded.failed] { show(failed); }};
    showSnackbar(importResultText(added, decoded.failed.size()), 4s, result);
}

}  // namespace

QFuture<void> importNodesFromText(const QString& text, const ImportServices& services, std::optional<Notifier::BarId> busyBar)
{
    // A copied link often ends in a line break; without the trim it would reach the link check and
    // the core as part of the text.
    const QString input = text.trimmed();
    Completer<void> done;
    // Has to come before the test for "http" below, which a subscription link would meet as well
    // and be refused.
    if (isSubscriptionLink(input)) {
        hide(busyBar);
        addSubscription(input, services, done);
        return done.future();
    }
    // Several links, or a link with text around it: a subscription is one link only,
    // and share links never start with http.
    if (input.startsWith(QLatin1String("http"))) {
        hide(busyBar);
        reportFailure(QStringLiteral("the text starts with http but is not one subscription link"));
        done.succeed();
        return done.future();
    }
    // The references passed in may be gone when the core answers, so the callback keeps its own
    // copies.
    whenFinished(decodedNodes(services.decode(input)), QCoreApplication::instance(),
                 [services, busyBar, done](Outcome<DecodedNodes> decoded) {
                     hide(busyBar);
                     try {
                         // Sorted out before the rethrow below, whose handler would blame the
                         // text.
                         if (!decoded.ok() && isChannelFailure(decoded.error)) {
                             reportChannelFailure(errorText(decoded.error));
                             done.succeed();
                             return;
                         }
                         // Rethrown so that a failed decode and an exception out of
                         // addDecodedNodes end in the same handler.
                         if (!decoded.ok())
                             std::rethrow_exception(decoded.error);
                         addDecodedNodes(std::move(*decoded.value), services);
                     } catch (...) {
                         reportFailure(errorText(std::current_exception()));
                     }
                     done.succeed();
                 });
    return done.future();
}

QFuture<void> importNodesFromClipboard(const QMimeData* clipboard, const ImportServices& services)
{
    BarOptions floating;
    floating.width = 300;
    const std::optional<Notifier::BarId> busy =
        showSnackbar(tr2(QStringLiteral("Getting Nodes/Subscriptions"), QStringLiteral("获取节点/订阅中")), 10s, floating);
    const ClipboardContent content = readClipboardContent(clipboard);
    switch (content.kind) {
    case ClipboardContent::Kind::text:
        // The bar is handed on, still showing, and the text import hides it; the other two cases
        // hide it themselves.
        return importNodesFromText(content.text, services, busy);
    case ClipboardContent::Kind::empty:
        hide(busy);
        showSnackbar(clipboardEmptyText());
        break;
    case ClipboardContent::Kind::unreadable:
        hide(busy);
        showSnackbar(tr2(QStringLiteral("Failed to decode QR code"), QStringLiteral("无法解码二维码")));
        break;
    }
    return doneFuture();
}

}  // namespace kaliro::nodes
