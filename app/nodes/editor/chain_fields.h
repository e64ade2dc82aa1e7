#pragma once

#include "app/nodes/editor/chain_hop.h"

#include <QString>

#include <memory>
#include <variant>
#include <vector>

namespace kaliro::nodes::editor {

// A chain being edited: its name and its hops in screen order, from the one next to
// "Your Devices" to the one next to "Destination" (the order of `handlers`). Hops
// are copies: later changes to the node a hop was taken from do not reach it.
// Nothing is stored here; the caller stores what save() returns.
class ChainFields {
public:
    // Messages of the checks of one open hop's form, as a save ran them.
    using HopChecked = std::function<void(const ChainHop& hop, const FieldErrors& errors)>;

    // `stored`: the chain being edited; none for a new one.
    explicit ChainFields(const zuel::ChainHandlerConfig* stored = nullptr);

    QString name;

    int size() const { return int(m_hops.size()); }
    // A hop keeps its address while it is in the list, so views can key on it.
    ChainHop& hop(int index) const { return *m_hops.at(std::size_t(index)); }
    // -1 when the hop is not in the list.
    int indexOf(const ChainHop& hop) const;

    // `position` 0 is next to "Your Devices"; none: a new node to fill in.
    ChainHop& insert(int position, std::optional<zuel::OutboundHandlerConfig> config);
    void remove(int index);
    // `to` is the drop position counted in the list as it is before the move, so
    // dropping after the last hop is `size()`.
    void move(int from, int to);

    // The chain named by `name` with every hop's configuration in order. Throws
    // ChainConfigError for the first hop that fails (ChainHop::build).
    zuel::ChainHandlerConfig buildConfig(const HopChecked& checked = {});
    // Save: the chain when it builds and has at least two hops; otherwise the text
    // of the message bar that says why not.
    std::variant<zuel::ChainHandlerConfig, QString> save(const HopChecked& checked = {});

private:
    std::vector<std::unique_ptr<ChainHop>> m_hops;
};

}  // namespace kaliro::nodes::editor
