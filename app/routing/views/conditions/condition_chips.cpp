/*
 * Builds the chips, add button and titles that the condition editors are made of. Most helpers
 * just return a widget and leave placing it to the caller; addDomainChipsByType instead appends to
 * the row's layout, so the row must already have one. Colours are worked out from the parent's
 * palette while a chip is being built, and removal is left to the callback passed in.
 */
#include "app/routing/views/conditions/condition_chips.h"

#include "app/base/views/deletable_entry_row.h"
#include "app/base/views/entry_gestures.h"
#include "app/base/views/outcome_chips.h"
#include "app/base/views/theme.h"
#include "app/base/views/theme_icons.h"
#include "app/routing/control/condition_lists.h"
#include "app/routing/rules/condition_labels.h"

#include <QLabel>
#include <QLayout>
#include <QToolButton>

namespace kaliro::routing {

namespace {

// The current theme's scheme, as the palette the theme set shows it.
ColorScheme themeColors(const QWidget* widget)
{
    // The highlight colour serves as the seed from which the whole scheme is derived again, so no
    // theme object has to be passed around.
    const QPalette palette = widget->palette();
    return colorSchemeFromSeed(palette.color(QPalette::Highlight), paletteIsDark(palette));
}

ChipStyle containerStyle(const QString& label, const ColorScheme& scheme)
{
    return {label, scheme.primaryContainer, scheme.onPrimaryContainer};
}

}  // namespace

QWidget* setChip(const QString& name, std::function<void()> remove, QWidget* parent)
{
    const ColorScheme scheme = themeColors(parent);
    QLabel* chip = makeChip({name, scheme.secondaryContainer, scheme.onSecondaryContainer}, parent);
    // A fixed policy keeps a layout from stretching or squeezing the chip away from its size hint.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    chip->setToolTip(name);
    // The callback is copied, not moved, because it is needed twice: for the menu entry and for
    // the double click.
    new EntryGestures(chip, {{QStringLiteral("删除"), remove}}, remove);
    return chip;
}

QWidget* entryChip(const QString& text, std::function<void()> remove, QWidget* parent)
{
    return new DeletableEntryRow(containerStyle(text, themeColors(parent)), std::move(remove), parent);
}

QToolButton* addButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setProperty("variant", QStringLiteral("tonalIcon"));
    button->setIcon(themedIcon(QStringLiteral("add"), parent->palette().color(QPalette::ButtonText)));
    // Once a menu is attached, a press opens it at once. Without a menu the button still emits
    // clicked, which the input rows rely on.
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

void addDomainChipsByType(QWidget* row, const google::protobuf::RepeatedPtrField<zuel::common::geo::Domain>& domains,
                          std::function<void(const zuel::common::geo::Domain&)> remove)
{
    const bool dark = paletteIsDark(row->palette());
    for (const DomainGroup& group : domainsByType(domains)) {
        // Plain, RootDomain and Full have their own schemes; other types, Regex among them, take
        // the one made from the fixed seed. Only the header uses it, as entryChip picks the
        // theme's colours.
        ColorScheme scheme;
        switch (group.type) {
        case zuel::common::geo::Plain: scheme = directChipColors(dark); break;
        case zuel::common::geo::RootDomain: scheme = proxyChipColors(dark); break;
        case zuel::common::geo::Full: scheme = themeColors(row); break;
        default: scheme = colorSchemeFromSeed(QColor(180, 51, 247), dark); break;
        }
        QLabel* header = makeChip(containerStyle(domainTypeLabel(group.type), scheme), row);
        header->setProperty("domainTypeHeader", true);
        row->layout()->addWidget(header);
        for (const zuel::common::geo::Domain& domain : group.domains) {
            // Stays empty when there is no remove callback. Wrapping an empty one would give a
            // function that looks usable but throws std::bad_function_call when called.
            std::function<void()> removeThis;
            if (remove)
                removeThis = [remove, domain] { remove(domain); };
            row->layout()->addWidget(entryChip(QString::fromStdString(domain.value()), removeThis, row));
        }
    }
}

QWidget* editorTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", QStringLiteral("subtitle"));
    return label;
}

}  // namespace kaliro::routing
