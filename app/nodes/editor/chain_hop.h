#pragma once

#include "app/nodes/editor/field_errors.h"
#include "app/nodes/editor/node_fields.h"

#include "zuel/handler.pb.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kaliro::nodes::editor {

// A hop that cannot be saved: its open form has a failed check, or it was added as
// a new node and never filled in.
class ChainConfigError : public std::runtime_error {
public:
    ChainConfigError() : std::runtime_error("config is null") {}
};

// One hop of a chain being edited: its own copy of an outbound handler's
// configuration (none for a hop added as a new node and not filled in yet) and,
// while its tile is open, the node form over that configuration.
class ChainHop {
public:
    explicit ChainHop(std::optional<zuel::OutboundHandlerConfig> config = std::nullopt) : m_config(std::move(config)) {}
    ChainHop(const ChainHop&) = delete;
    ChainHop& operator=(const ChainHop&) = delete;

    const std::optional<zuel::OutboundHandlerConfig>& config() const { return m_config; }
    // The open form's Name as typed, else the configuration's tag.
    QString title() const;
    // None while the hop is closed.
    NodeFields* form() const { return m_form.get(); }

    // Opens the form over the configuration, a new node's form when there is none.
    // Throws as NodeFields does for settings it cannot show.
    NodeFields& open();
    // Runs the form's checks. When they pass, the hop keeps what the form yields and
    // the form goes; otherwise the form stays as typed and the messages are returned,
    // so that a typed UUID or password is never dropped unseen. Throws
    // std::out_of_range for a number beyond its field.
    FieldErrors close();
    // What the chain is saved with: the open form's result once its checks pass
    // (`checked` gets their messages), else the kept configuration. Throws
    // ChainConfigError when a check fails or the hop holds nothing.
    zuel::OutboundHandlerConfig build(const std::function<void(const FieldErrors&)>& checked);

private:
    std::optional<zuel::OutboundHandlerConfig> m_config;
    std::unique_ptr<NodeFields> m_form;
};

}  // namespace kaliro::nodes::editor
