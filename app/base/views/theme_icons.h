#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include <functional>

namespace kaliro {

// An icon of assets/icons (":/assets/icons/<name>.svg") drawn in `color` where
// the picture says currentColor, `size` pixels square; each size and screen scale is
// rendered sharp when first drawn.
QIcon themedIcon(const QString& name, const QColor& color, int size = 20);

// The SVG picture at `path` (a resource, whatever its name's suffix), `size` pixels
// square, changed by `edit` first when given; rendered like themedIcon. Read as SVG
// directly: an image of an unknown kind would first load every image format plugin to
// find the one that reads it. Null when there is no such file.
QIcon svgIcon(const QString& path, int size, const std::function<void(QByteArray&)>& edit = {});

}  // namespace kaliro
