#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kaliro::servers {

enum class PresetKind { dualCore, realityXhttp };

// What the REALITY preset's confirmation collects.
struct RealityParams {
    QString targetSite;
    int xhttpPort = 80;
    QString xhttpPath = QStringLiteral("/");
    std::optional<QString> cdnDomain;
};

// A deployable preset: its texts (kept in Chinese only) and, for REALITY, the
// parameters the confirmation filled in.
struct DeployPreset {
    PresetKind kind = PresetKind::dualCore;
    QString name;
    QString shortDescription;
    QString longDescription;
    RealityParams reality;
};

DeployPreset dualCoreFourProtocolPreset();
DeployPreset realityXhttpPreset();
// The labels of the dual-core preset's four inbounds, in order.
QStringList dualCoreInboundLabels();

}  // namespace kaliro::servers
