#include "app/base/views/color_scheme.h"

#include <algorithm>
#include <cmath>

namespace kaliro {
namespace {

// A colour of the given hue and chroma at a tone from 0 (black) to 100 (white).
// HSL lightness stands in for perceptual tone; saturation falls off towards the
// ends so that very light and very dark tones stay calm.
QColor tone(const QColor& seed, double saturation, int tone)
{
    const double lightness = tone / 100.0;
    const double falloff = 1.0 - std::pow(std::abs(lightness - 0.5) * 2.0, 3.0) * 0.4;
    const double hue = std::max(0.0f, seed.hslHueF());
    return QColor::fromHslF(static_cast<float>(hue), static_cast<float>(std::clamp(saturation * falloff, 0.0, 1.0)),
                            static_cast<float>(lightness));
}

}  // namespace

ColorScheme colorSchemeFromSeed(const QColor& seed, bool dark)
{
    const double chroma = std::clamp(seed.hslSaturationF(), 0.35f, 1.0f);
    const QColor errorSeed = QColor::fromRgb(0xB3, 0x26, 0x1E);
    auto primary = [&](int t) { return tone(seed, chroma, t); };
    auto secondary = [&](int t) { return tone(seed, chroma * 0.25, t); };
    auto neutral = [&](int t) { return tone(seed, 0.06, t); };
    auto neutralVariant = [&](int t) { return tone(seed, 0.12, t); };
    auto error = [&](int t) { return tone(errorSeed, 0.75, t); };

    ColorScheme s;
    s.dark = dark;
    if (!dark) {
        s.primary = primary(40), s.onPrimary = primary(100), s.primaryContainer = primary(90), s.onPrimaryContainer = primary(12);
        s.secondary = secondary(40), s.secondaryContainer = secondary(90), s.onSecondaryContainer = secondary(12);
        s.error = error(40), s.onError = error(100), s.errorContainer = error(90), s.onErrorContainer = error(12);
        s.surface = neutral(98), s.onSurface = neutral(10), s.surfaceVariant = neutralVariant(90), s.onSurfaceVariant = neutralVariant(32);
        s.surfaceContainerLow = neutral(96), s.surfaceContainer = neutral(94), s.surfaceContainerHigh = neutral(91);
        s.outline = neutralVariant(52), s.outlineVariant = neutralVariant(82);
        s.inverseSurface = neutral(20), s.inverseOnSurface = neutral(95);
    } else {
        s.primary = primary(78), s.onPrimary = primary(20), s.primaryContainer = primary(30), s.onPrimaryContainer = primary(90);
        s.secondary = secondary(80), s.secondaryContainer = secondary(30), s.onSecondaryContainer = secondary(90);
        s.error = error(80), s.onError = error(20), s.errorContainer = error(30), s.onErrorContainer = error(90);
        s.surface = neutral(7), s.onSurface = neutral(90), s.surfaceVariant = neutralVariant(30), s.onSurfaceVariant = neutralVariant(80);
        s.surfaceContainerLow = neutral(10), s.surfaceContainer = neutral(12), s.surfaceContainerHigh = neutral(17);
        s.outline = neutralVariant(60), s.outlineVariant = neutralVariant(30);
        s.inverseSurface = neutral(90), s.inverseOnSurface = neutral(20);
    }
    return s;
}

}  // namespace kaliro
