/*
 * Hands an English and a Chinese wording to tr2 at each call, so a text is fixed once it is made
 * and must be built again after a change of language.
 */
#include "app/frame/updates/install_update_prompt.h"

#include "app/base/localization.h"

namespace kaliro::frame {

InstallUpdatePromptTexts installUpdatePromptTexts(const QString& version)
{
    return {
        tr2(QStringLiteral("New version ") + version + QStringLiteral(" downloaded, install it?"),
            QStringLiteral("新版本") + version + QStringLiteral("已下载，是否安装？")),
        tr2(QStringLiteral("Skip this version"), QStringLiteral("跳过此版本")),
        tr2(QStringLiteral("Install"), QStringLiteral("安装")),
    };
}

QString installFailedText(const QString& reason)
{
    return tr2(QStringLiteral("Failed to install update, reason: "), QStringLiteral("安装失败: ")) + reason;
}

}  // namespace kaliro::frame
