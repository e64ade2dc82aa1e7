#pragma once

#include "app/base/notifier.h"
#include "app/nodes/node_list/node_list_events.h"
#include "app/store/dao/outbound_handler_dao.h"

#include "zuel/api.pb.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QMimeData;

namespace kaliro::nodes {

// What an import reaches outside itself: the frame gives the application's core,
// dialogs and controllers; tests give their own.
struct ImportServices {
    // Where default subscription names are looked up.
    store::OutboundHandlerDao dao;
    // The core's reading of share links or subscription content.
    std::function<QFuture<zuel::api::DecodeResponse>(const QString& text)> decode;
    // One text from the user under a title; none when cancelled or left empty.
    std::function<std::optional<QString>(const QString& title)> askText;
    // To the node list controller.
    std::function<void(NodeListEvent event)> postNodeEvent;
    // To the subscriptions controller, as its add event.
    std::function<void(const QString& name, const QString& link)> addSubscription;
    // The failed-nodes dialog over the lines the core could not read.
    std::function<void(const QStringList& lines)> showFailedNodes;
};

// Imports the text: one http or https link becomes a subscription (named by the user
// or "Sub N"); other text beginning with "http" is refused; anything else goes to the
// core, and the nodes it reads go into the group the user names ("default" when
// none). Finishes when the import has been handed on; never fails, since every
// failure is logged (links cut down to scheme and host) and shown. `busyBar` is the
// bar saying the import runs: it goes before each dialog or message.
QFuture<void> importNodesFromText(const QString& text, const ImportServices& services,
                                  std::optional<Notifier::BarId> busyBar = std::nullopt);

// Imports what the clipboard holds (readClipboardContent), saying meanwhile that nodes
// or a subscription are being fetched. `clipboard` may be null.
QFuture<void> importNodesFromClipboard(const QMimeData* clipboard, const ImportServices& services);

}  // namespace kaliro::nodes
