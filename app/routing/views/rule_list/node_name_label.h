#pragma once

#include <QLabel>

namespace kaliro::routing {

class NodeNameLookup;

// A node's name in an outcome chip, from the shared lookup: empty until it arrives,
// and for a tag that names no node.
class NodeNameLabel : public QLabel {
    Q_OBJECT
public:
    NodeNameLabel(NodeNameLookup& lookup, const QString& outboundTag, QWidget* parent = nullptr);

    // Another node: the old name stays until the new one arrives.
    void setOutboundTag(const QString& outboundTag);

private:
    void follow();

    NodeNameLookup& m_lookup;
    QString m_tag;
};

}  // namespace kaliro::routing
