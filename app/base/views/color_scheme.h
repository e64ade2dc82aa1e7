#pragma once

#include <QColor>

namespace kaliro {

// The roles of a colour scheme derived from one seed colour: the seed's hue carried
// through fixed tones for light and dark brightness, with a muted neutral family
// for surfaces and outlines.
struct ColorScheme {
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, secondaryContainer, onSecondaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceContainerLow, surfaceContainer, surfaceContainerHigh;
    QColor outline, outlineVariant;
    QColor inverseSurface, inverseOnSurface;
    // Accent on the inverse surface: a message bar's action.
    QColor inversePrimary;
};

ColorScheme colorSchemeFromSeed(const QColor& seed, bool dark);

}  // namespace kaliro
