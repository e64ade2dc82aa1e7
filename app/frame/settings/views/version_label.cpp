/*
 * Shows the package version once its future has finished with a value; otherwise the label stays
 * hidden.
 */
#include "app/frame/settings/views/version_label.h"

#include "app/base/futures.h"

namespace kaliro::frame {

VersionLabel::VersionLabel(QFuture<PackageInfo> package, QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("versionLabel"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setProperty("textStyle", QStringLiteral("small"));
    // An explicit hide keeps the label hidden when its parent is shown, so no empty line appears
    // while waiting.
    setVisible(false);
    whenFinished(package, this, [this](const Outcome<PackageInfo>& outcome) {
        if (!outcome.value)
            return;
        setText(QStringLiteral("Version: %1 (%2)").arg(outcome.value->version, outcome.value->buildNumber));
        setVisible(true);
    });
}

}  // namespace kaliro::frame
