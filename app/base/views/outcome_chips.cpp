/*
 * Keeps two chip styles in file-level variables that initDirectBlockChips overwrites and the
 * accessors return by reference. Until its first call they hold an empty label and invalid
 * colours. A label from makeChip has text and colours written into it, so it does not follow a
 * later initDirectBlockChips.
 */
#include "app/base/views/outcome_chips.h"

#include "app/base/localization.h"
#include "app/base/views/theme_style_sheet.h"

#include <QLabel>

namespace kaliro {
namespace {
ChipStyle g_direct;
ChipStyle g_block;
}  // namespace

ColorScheme proxyChipColors(bool dark) { return colorSchemeFromSeed(QColor(48, 225, 46), dark); }

ColorScheme directChipColors(bool dark) { return colorSchemeFromSeed(QColor(238, 52, 139), dark); }

void initDirectBlockChips(const ColorScheme& theme)
{
    const ColorScheme direct = directChipColors(theme.dark);
    g_direct = {tr2(QStringLiteral("Direct"), QStringLiteral("直连")), direct.primaryContainer, direct.onPrimaryContainer};
    // Block takes the theme's own error pair rather than a scheme built from a seed.
    g_block = {tr2(QStringLiteral("Block"), QStringLiteral("屏蔽")), theme.error, theme.onError};
}

const ChipStyle& directChip() { return g_direct; }

const ChipStyle& blockChip() { return g_block; }

QLabel* makeChip(const ChipStyle& style, QWidget* parent)
{
    auto* chip = new QLabel(style.label, parent);
    chip->setTextFormat(Qt::PlainText);
    chip->setObjectName(QStringLiteral("outcomeChip"));
    // The selector must match the object name set above, or the style does not apply.
    chip->setStyleSheet(QStringLiteral("QLabel#outcomeChip { background: %1; color: %2; border: 1px solid transparent;"
                                       " border-radius: 5px; padding: 0; font-size: 8.5pt; font-weight: 500; }")
                            .arg(cssColor(style.background), cssColor(style.foreground)));
    return chip;
}

}  // namespace kaliro
