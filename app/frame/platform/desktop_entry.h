#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kaliro::frame {

// A desktop entry file of type Application (the autostart entry, the URL-scheme
// handler), written as the freedesktop.org Desktop Entry format asks.
struct DesktopEntry {
    QString name;
    QStringList exec;  // the program and its arguments, unquoted
    QString fieldCode;  // a field code after them ("%u"), left unquoted; empty for none
    QList<QPair<QString, QString>> extraKeys;  // further keys of [Desktop Entry], in order
};

// One Exec argument: quoted, with '"', '`', '$' and '\' escaped inside the quotes and
// '%' doubled (field codes are not ours to start).
QString quoteExecArgument(const QString& argument);
// A value of type string: '\' and the line, tab and carriage-return characters escaped.
QString escapeStringValue(const QString& value);
// The file's text.
QString desktopEntryText(const DesktopEntry& entry);
// Writes the file whole (writeWholeFile): a failure leaves the file as it was.
// Fails with std::runtime_error.
void writeDesktopEntry(const QString& path, const DesktopEntry& entry);

}  // namespace kaliro::frame
