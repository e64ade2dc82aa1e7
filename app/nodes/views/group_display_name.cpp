/*
 * Translates the built-in group names for display. The comparison is case-sensitive, so "Default"
 * comes back unchanged while "default" is translated. The result is for showing, not for finding a
 * group.
 */
#include "app/nodes/views/group_display_name.h"

#include "app/base/localization.h"

namespace kaliro::nodes {

QString groupDisplayName(const QString& name)
{
    if (name == QLatin1String("default"))
        return tr2(QStringLiteral("Default"), QStringLiteral("默认"));
    if (name == QLatin1String("free"))
        return tr2(QStringLiteral("Free"), QStringLiteral("免费"));
    if (name == QLatin1String("all"))
        return tr2(QStringLiteral("All"), QStringLiteral("全部"));
    return name;
}

}  // namespace kaliro::nodes
