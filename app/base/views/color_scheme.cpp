/*
 * Turns one seed colour into a full set of roles. A table gives each role its tone for light or
 * dark, a lambda per colour family fixes the saturation, and tone() combines both with the hue.
 * The seed's own lightness plays no part, so seeds that differ only in lightness give the same
 * scheme.
 */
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
    // The factor is 1 at tone 50, about 0.8 at tone 90 and 0.6 at tones 0 and 100.
    const double falloff = 1.0 - std::pow(std::abs(lightness - 0.5) * 2.0, 3.0) * 0.4;
    // A grey seed has no hue and Qt reports -1. It becomes 0, which is red, and with the minimum
    // chroma set below a grey seed yields a reddish scheme.
    const double hue = std::max(0.0f, seed.hslHueF());
    return QColor::fromHslF(static_cast<float>(hue), static_cast<float>(std::clamp(saturation * falloff, 0.0, 1.0)),
                            static_cast<float>(lightness));
}

// The tone of each role in light and in dark brightness.
struct Tones {
    int primary, onPrimary, container, onContainer, secondary;
    int surface, onSurface, surfaceVariant, onSurfaceVariant, containerLow, containerMid, containerHigh;
    int outline, outlineVariant, inverseSurface, inverseOnSurface, inversePrimary;
};
// The values are matched to the fields of Tones by position: primary 40, onPrimary 100, container
// 90 and so on. Reordering the fields without both tables would shift the roles without a compile
// error.
constexpr Tones kLightTones{40, 100, 90, 12, 40, 98, 10, 90, 32, 96, 94, 91, 52, 82, 20, 95, 80};
constexpr Tones kDarkTones{78, 20, 30, 90, 80, 7, 90, 30, 80, 10, 12, 17, 60, 30, 90, 20, 40};

}  // namespace

ColorScheme colorSchemeFromSeed(const QColor& seed, bool dark)
{
    // A pale seed of saturation 0.1 is raised to 0.35, so the accents keep some colour.
    const double chroma = std::clamp(seed.hslSaturationF(), 0.35f, 1.0f);
    const QColor errorSeed = QColor::fromRgb(0xB3, 0x26, 0x1E);
    auto primary = [&](int t) { return tone(seed, chroma, t); };
    auto secondary = [&](int t) { return tone(seed, chroma * 0.25, t); };
    auto neutral = [&](int t) { return tone(seed, 0.06, t); };
    auto neutralVariant = [&](int t) { return tone(seed, 0.12, t); };
    auto error = [&](int t) { return tone(errorSeed, 0.75, t); };

    const Tones& t = dark ? kDarkTones : kLightTones;
    ColorScheme s;
    s.dark = dark;
    s.primary = primary(t.primary), s.onPrimary = primary(t.onPrimary);
    s.primaryContainer = primary(t.container), s.onPrimaryContainer = primary(t.onContainer);
    s.secondary = secondary(t.secondary), s.secondaryContainer = secondary(t.container);
    s.onSecondaryContainer = secondary(t.onContainer);
    // Errors reuse the tones of the primary roles, so both accents have the same lightness: 40 in
    // light and 78 in dark.
    s.error = error(t.primary), s.onError = error(t.onPrimary);
    s.errorContainer = error(t.container), s.onErrorContainer = error(t.onContainer);
    s.surface = neutral(t.surface), s.onSurface = neutral(t.onSurface);
    s.surfaceVariant = neutralVariant(t.surfaceVariant), s.onSurfaceVariant = neutralVariant(t.onSurfaceVariant);
    s.surfaceContainerLow = neutral(t.containerLow), s.surfaceContainer = neutral(t.containerMid);
    s.surfaceContainerHigh = neutral(t.containerHigh);
    s.outline = neutralVariant(t.outline), s.outlineVariant = neutralVariant(t.outlineVariant);
    s.inverseSurface = neutral(t.inverseSurface), s.inverseOnSurface = neutral(t.inverseOnSurface);
    s.inversePrimary = primary(t.inversePrimary);
    return s;
}

}  // namespace kaliro
