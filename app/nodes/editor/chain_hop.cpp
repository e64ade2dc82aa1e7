/*
 * Moves a hop between its kept configuration and its open form: open() builds the form from the
 * configuration, close() stores a valid form's result and drops the form, and build() yields the
 * result of whichever is current.
 */
#include "app/nodes/editor/chain_hop.h"

namespace kaliro::nodes::editor {

QString ChainHop::title() const
{
    if (m_form)
        return m_form->name;
    return m_config ? QString::fromStdString(m_config->tag()) : QString();
}

NodeFields& ChainHop::open()
{
    // A second call returns the same form with what was typed so far.
    if (!m_form)
        m_form = std::make_unique<NodeFields>(m_config ? &*m_config : nullptr);
    return *m_form;
}

FieldErrors ChainHop::close()
{
    if (!m_form)
        return {};
    FieldErrors errors = m_form->validate();
    if (!errors.isEmpty())
        return errors;
    // If this throws, the form and the old configuration both stay.
    m_config = m_form->buildConfig();
    m_form.reset();
    return {};
}

zuel::OutboundHandlerConfig ChainHop::build(const std::function<void(const FieldErrors&)>& checked)
{
    if (!m_form) {
        if (!m_config)
            throw ChainConfigError();
        return *m_config;
    }
    const FieldErrors errors = m_form->validate();
    if (checked)
        checked(errors);
    if (!errors.isEmpty())
        throw ChainConfigError();
    return m_form->buildConfig();
}

}  // namespace kaliro::nodes::editor
