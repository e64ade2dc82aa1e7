/*
 * Edits the text of a mimeapps.list line by line and returns the new text; reading and writing the
 * file is left to the caller. An existing entry for the type is replaced where it stands,
 * otherwise one is added to the section, and a missing section is appended. The result ends with a
 * line end in every case.
 */
#include "app/frame/deep_link/mime_apps_list.h"

#include <QStringList>

namespace kaliro::frame {

namespace {

const QString kDefaultSection = QStringLiteral("[Default Applications]");

bool isSectionHeader(const QString& line)
{
    return line.trimmed().startsWith(u'[');
}

bool hasKey(const QString& line, const QString& key)
{
    const qsizetype equals = line.indexOf(u'=');
    // A line without "=" or with nothing before it has no key; spaces around the key do not count.
    return equals > 0 && line.left(equals).trimmed() == key;
}

}  // namespace

QString withDefaultApplication(const QString& mimeApps, const QString& mimeType, const QString& desktopId)
{
    const QString entry = mimeType + u'=' + desktopId;
    QStringList lines = mimeApps.split(u'\n');
    // A text that ends with a line end splits into a last empty piece, added back at the end.
    const bool endsWithLineEnd = lines.size() > 1 && lines.last().isEmpty();
    // "a\n" splits into "a" and an empty piece; an empty text splits into one empty piece, which
    // the size test above leaves out.
    if (endsWithLineEnd || mimeApps.isEmpty())
        lines.removeLast();

    qsizetype section = -1;
    for (qsizetype i = 0; i < lines.size() && section < 0; ++i) {
        if (lines[i].trimmed() == kDefaultSection)
            section = i;
    }
    if (section < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << kDefaultSection << entry;
        return lines.join(u'\n') + u'\n';
    }
    qsizetype insertAt = section + 1;
    for (qsizetype i = section + 1; i < lines.size() && !isSectionHeader(lines[i]); ++i) {
        if (hasKey(lines[i], mimeType)) {
            lines[i] = entry;
            return lines.join(u'\n') + u'\n';
        }
        // Remembers the place after the last line with text, so the new entry goes before the
        // blank lines that separate the next section.
        if (!lines[i].trimmed().isEmpty())
            insertAt = i + 1;
    }
    lines.insert(insertAt, entry);
    return lines.join(u'\n') + u'\n';
}

}  // namespace kaliro::frame
