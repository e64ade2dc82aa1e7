// Draws the dialog that asks before a link adds a subscription, offscreen, in English and
// Chinese, over windows 480 and 1280 wide, light and dark, with short, long and missing
// texts, and writes PNGs.
// Usage: subscription_confirmation_screens <output directory>
#include "app/base/views/screenshot_tool.h"
#include "app/frame/deep_link/views/subscription_confirmation_dialog.h"

namespace kaliro::frame {
namespace {

int run(const QString& outDir)
{
    const struct {
        const char* stem;
        SubscriptionOffer offer;
    } offers[] = {
        {"short", {QStringLiteral("Work"), QStringLiteral("https://sub.example.com/link")}},
        {"long",
         {QStringLiteral("机场订阅 Premium line with a name far too long to fit on one line of the dialog"),
          QStringLiteral("https://subscriptions.example-provider.com/api/v1/client/subscribe?token=3f1c9a7be24d4c0f9e8a61b5d2c7e4f0"
                         "&flag=clash&format=base64&region=all-regions-including-the-very-long-ones")}},
        {"unnamed", {QString(), QStringLiteral("http://127.0.0.1:8080/sub")}},
    };
    bool ok = true;
    forEachLook({ThemeMode::light, ThemeMode::dark}, {480, 1280}, [&](const ScreenLook& look) {
        for (const auto& [stem, offer] : offers) {
            QWidget window;
            window.resize(look.width, 720);
            SubscriptionConfirmationDialog dialog(offer, &window);
            dialog.show();
            settleBeforeGrab();
            ok &= savePicture(dialog.grab(), QStringLiteral("%1/confirm-%2-%3.png").arg(outDir, QString::fromLatin1(stem), look.name()));
        }
    });
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace kaliro::frame

int main(int argc, char** argv)
{
    return kaliro::runScreenshotTool(argc, argv, "subscription_confirmation_screens", kaliro::frame::run);
}
