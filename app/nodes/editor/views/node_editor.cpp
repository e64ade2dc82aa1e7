/*
 * Hosts the node form in a scroll area and turns its fields into a stored row on save. The form
 * edits *m_fields in place; trySave() then validates them, builds the config and wraps it in a
 * row, which goes out both through saved() and as the return value. Failed checks and build
 * exceptions both end in none, without saved().
 */
#include "app/nodes/editor/views/node_editor.h"

#include "app/base/app_logger.h"
#include "app/base/localization.h"
#include "app/nodes/editor/node_rows.h"
#include "app/nodes/editor/views/node_form.h"
#include "app/nodes/editor/views/text_field.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kaliro::nodes::editor {

// `fields` must not be null: the form works on that object, which this editor owns from here on.
NodeEditor::NodeEditor(std::unique_ptr<NodeFields> fields, std::optional<store::OutboundHandler> edited, QWidget* parent)
    : QWidget(parent), m_fields(std::move(fields)), m_edited(std::move(edited)), m_scroll(new QScrollArea(this))
{
    QScrollArea* scroll = m_scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    m_form = new NodeForm(*m_fields, content);
    column->addWidget(m_form);
    m_buildError = new QLabel(content);
    m_buildError->setProperty("textStyle", "error");
    // The text comes from an exception and is shown as it is, not read as rich text.
    m_buildError->setTextFormat(Qt::PlainText);
    m_buildError->setWordWrap(true);
    m_buildError->hide();
    column->addWidget(m_buildError);
    column->addStretch(1);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

// Members are destroyed before QWidget deletes its children, so m_fields would otherwise be gone
// while the form still referred to it. A deleted child leaves its parent, so it is not deleted
// twice.
NodeEditor::~NodeEditor()
{
    // The form's widgets edit the fields: they go first.
    delete m_form;
}

QString NodeEditor::title() const
{
    return m_edited ? tr2(QStringLiteral("Edit"), QStringLiteral("编辑")) : tr2(QStringLiteral("Node"), QStringLiteral("节点"));
}

std::optional<store::OutboundHandler> NodeEditor::trySave()
{
    m_buildError->hide();
    try {
        const FieldErrors errors = m_fields->validate();
        m_form->showErrors(errors);
        if (!errors.isEmpty()) {
            showFirstError();
            return std::nullopt;
        }
        const zuel::OutboundHandlerConfig config = m_fields->buildConfig();
        store::OutboundHandler row = m_edited ? editedNodeRow(*m_edited, config) : newNodeRow(config);
        emit saved(row);
        return row;
    } catch (const std::exception& e) {
        // A number that passed its check but does not fit its message field.
        appLogger().error(QStringLiteral("save node"), e);
        m_buildError->setText(QString::fromUtf8(e.what()));
        m_buildError->show();
        m_scroll->ensureWidgetVisible(m_buildError);
        return std::nullopt;
    }
}

void NodeEditor::showFirstError()
{
    // The topmost message, then the leftmost of a row: where the eye starts reading.
    TextField* first = nullptr;
    QPoint firstAt;
    // isVisibleTo() asks about the form, not the screen, so a field scrolled out of view still
    // counts. Positions are mapped to the form because the fields sit in nested parts. Of messages
    // at (210, 120), (0, 120) and (0, 300) the second wins: smallest y, then smaller x.
    for (TextField* field : m_form->findChildren<TextField*>()) {
        if (field->error().isEmpty() || !field->isVisibleTo(m_form))
            continue;
        const QPoint at = field->mapTo(m_form, QPoint());
        if (!first || at.y() < firstAt.y() || (at.y() == firstAt.y() && at.x() < firstAt.x())) {
            first = field;
            firstAt = at;
        }
    }
    // Errors without a shown field of their own leave nothing to scroll to.
    if (!first)
        return;
    m_scroll->ensureWidgetVisible(first);
    if (QWidget* input = first->input())
        input->setFocus(Qt::OtherFocusReason);
}

void NodeEditor::cancel()
{
    emit cancelled();
}

}  // namespace kaliro::nodes::editor
