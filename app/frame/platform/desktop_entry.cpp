/*
 * Renders a desktop entry as text and writes it to disk. Exec passes two layers, quoting per
 * argument and then string escaping of the joined line, so one backslash in an argument ends up as
 * four.
 */
#include "app/frame/platform/desktop_entry.h"

#include "app/base/whole_file.h"


#include <stdexcept>

namespace kaliro::frame {

QString quoteExecArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        // The argument 50% becomes "50%%", quotes included.
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return quoted + u'"';
}

QString escapeStringValue(const QString& value)
{
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

QString desktopEntryText(const DesktopEntry& entry)
{
    QStringList exec;
    for (const QString& argument : entry.exec)
        exec << quoteExecArgument(argument);
    // Added after the quoting loop, which would turn %u into the literal "%%u".
    if (!entry.fieldCode.isEmpty())
        exec << entry.fieldCode;
    // Both markers are filled in one pass, so a name containing %2 is not substituted again.
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n")
                       .arg(escapeStringValue(entry.name), escapeStringValue(exec.join(u' ')));
    for (const auto& [key, value] : entry.extraKeys)
        text += key + u'=' + escapeStringValue(value) + u'\n';
    return text;
}

void writeDesktopEntry(const QString& path, const DesktopEntry& entry)
{
    writeWholeFile(path, desktopEntryText(entry).toUtf8());
}

}  // namespace kaliro::frame
