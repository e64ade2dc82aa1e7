/*
 * Builds the two deployable presets and the inbound labels of the dual-core one from fixed texts.
 * Both presets pass through one helper that sets the kind and the texts and leaves the REALITY
 * parameters at their defaults, port 80 and path "/".
 */
#include "app/servers/deploy_presets.h"

namespace kaliro::servers {

namespace {

DeployPreset preset(PresetKind kind, QString name, QString shortDescription, QString longDescription)
{
    DeployPreset p;
    p.kind = kind;
    p.name = std::move(name);
    p.shortDescription = std::move(shortDescription);
    p.longDescription = std::move(longDescription);
    return p;
}

}  // namespace

DeployPreset dualCoreFourProtocolPreset()
{
    return preset(PresetKind::dualCore, QStringLiteral("双核四协议"), QStringLiteral("部署Xray、Hysteria和四个常用协议"),
                  QStringLiteral("安装Xray-core以及Hysteria，并且部署以下四个入站。如果服务器已安装Xray或Hysteria，原有配置将被替换。"
                                 "如果服务器未开启BBR，开启BBR。"));
}

DeployPreset realityXhttpPreset()
{
    return preset(PresetKind::realityXhttp, QStringLiteral("Reality/XHTTP"), QStringLiteral("安装Xray内核，部署伪装效果好的Reality节点"),
                  QStringLiteral("安装Xray-core，并部署REALITY/XHTTP节点。采取防流量偷跑的设定，会拒绝非目标网站的请求。"
                                 "如果服务器已安装Xray，原有配置将被替换。如果服务器未开启BBR，开启BBR。"));
}

// The order is that of the nodes dualCoreNodes returns, and the ports named match what it sets:
// five drawn ones for the first two, 443 for the others.
QStringList dualCoreInboundLabels()
{
    return {QStringLiteral("Vmess 五个随机端口"), QStringLiteral("Shadowsocks 五个随机端口"), QStringLiteral("Hysteria 443端口"),
            QStringLiteral("Vless-XTLS-Vision 443端口")};
}

}  // namespace kaliro::servers
