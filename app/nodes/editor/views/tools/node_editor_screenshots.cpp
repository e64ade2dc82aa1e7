// Writes a picture of the node form for every protocol and every transport, in
// English and Chinese, 480 and 900 wide, light and dark, into the given directory,
// and the pictures of the chain editor (chain_screenshots.h).
#include "app/base/localization.h"
#include "app/base/views/screenshot_tool.h"
#include "app/base/views/theme.h"
#include "app/nodes/editor/node_fields.h"
#include "app/nodes/editor/views/node_form.h"
#include "app/nodes/editor/views/tools/chain_screenshots.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>

using namespace kaliro;
using namespace kaliro::nodes::editor;

namespace {

struct Shot {
    QString name;
    ProxyProtocolLabel protocol;
    TransportKind transport;
    SecurityChoice security;
};

// Fills in fields for one shot, builds the form from them and saves a picture of it with its check
// messages shown. page is declared after fields and so destroyed first, taking the form with it
// while the fields still exist.
bool grab(const Shot& shot, int width, const QString& path)
{
    NodeFields fields;
    fields.setProtocol(shot.protocol);
    // Without transport fields the shot's transport and security are ignored.
    if (TransportFields* transport = fields.transport()) {
        transport->setKind(shot.transport);
        transport->security().setChoice(shot.security);
        // get_if gives null for every other kind, so the extra part is turned on for split HTTP
        // alone.
        if (auto* split = std::get_if<std::unique_ptr<SplitHttpFields>>(&transport->subForm()))
            (*split)->xmuxShown = true;
    }
    QWidget page;
    page.setObjectName(QStringLiteral("rootView"));
    page.setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* form = new NodeForm(fields, &page);
    layout->addWidget(form);
    fields.name = QStringLiteral("x");
    form->showErrors(fields.validate());
    page.setFixedWidth(width);
    page.show();
    // Measured once the page is shown at its fixed width. heightForWidth() is -1 when the layout's
    // height does not depend on its width, and then the size hint supplies the height.
    page.setFixedHeight(page.heightForWidth(width) > 0 ? page.heightForWidth(width) : page.sizeHint().height());
    QApplication::processEvents();
    return savePicture(page.grab(), path);
}

int run(const QString& outDir)
{
    const QDir dir(outDir);
    using P = ProxyProtocolLabel;
    // Eleven shots in two languages, two themes and two widths make 88 form pictures.
    const QList<Shot> shots{
        {"vmess", P::vmess, zuel::TransportConfig::PROTOCOL_NOT_SET, SecurityChoice::none},
        {"trojan", P::trojan, zuel::TransportConfig::kTcp, SecurityChoice::tls},
        {"vless", P::vless, zuel::TransportConfig::kTcp, SecurityChoice::reality},
        {"shadowsocks", P::shadowsocks, zuel::TransportConfig::PROTOCOL_NOT_SET, SecurityChoice::none},
        {"socks", P::socks, zuel::TransportConfig::PROTOCOL_NOT_SET, SecurityChoice::none},
        {"hysteria2", P::hysteria2, zuel::TransportConfig::PROTOCOL_NOT_SET, SecurityChoice::none},
        {"kcp", P::vmess, zuel::TransportConfig::kKcp, SecurityChoice::none},
        {"websocket", P::vmess, zuel::TransportConfig::kWebsocket, SecurityChoice::tls},
        {"grpc", P::vmess, zuel::TransportConfig::kGrpc, SecurityChoice::none},
        {"httpupgrade", P::vmess, zuel::TransportConfig::kHttpupgrade, SecurityChoice::none},
        {"splithttp", P::vmess, zuel::TransportConfig::kSplithttp, SecurityChoice::tls},
    };
    bool ok = true;
    for (Language language : {Language::english, Language::chinese}) {
        // Language and theme are set before the pages are built, because forms such as
        // TransportForm read their texts while they are constructed.
        setCurrentLocalizations(AppLocalizations{language});
        const QString lang = AppLocalizations{language}.localeName();
        for (ThemeMode theme : {ThemeMode::light, ThemeMode::dark}) {
            applyTheme(themeFor(theme, language));
            ok &= writeChainScreenshots(dir, QStringLiteral("%1_%2").arg(lang, themeName(theme)));
            for (int width : {480, 900}) {
                for (const Shot& shot : shots) {
                    // The first arg() call puts in the three texts together and the second fills
                    // %4 with the width, so kcp at 900 starts with "kcp_" and ends with
                    // "_900.png".
                    const QString file = QStringLiteral("%1_%2_%3_%4.png").arg(shot.name, lang, themeName(theme)).arg(width);
                    ok &= grab(shot, width, dir.filePath(file));
                }
            }
        }
    }
    // 1 tells the caller that at least one picture failed; the loops have still tried the others.
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    return runScreenshotTool(argc, argv, "node_editor_screenshots", run);
}
