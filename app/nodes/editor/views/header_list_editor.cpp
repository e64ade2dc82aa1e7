/*
 * Draws a list of headers as rows of line edits and sends each change straight to the callbacks in
 * m_access, with no copy of the list kept here. rebuild() makes all rows anew from entries(); it
 * runs at construction and after changes that can alter the number of rows. Changes of text alone
 * skip it, so the user's focus and cursor stay put. The row handlers hold a row's index, which is
 * good only until the list shrinks or grows, so such a change must be followed by rebuild().
 */
#include "app/nodes/editor/views/header_list_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kaliro::nodes::editor {

namespace {

QLineEdit* headerText(const QString& hint, const QString& text, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setPlaceholderText(hint);
    // The hint doubles as the object name, so rows share names: findChildren() with "Name" gives
    // one edit per header.
    edit->setObjectName(hint);
    return edit;
}

QToolButton* iconButton(const QString& text, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

// The first rebuild() already calls entries() and reads both pending strings, so these must be
// set. The strings must outlive the widget, as later edits write through the pointers.
HeaderListEditor::HeaderListEditor(HeaderListAccess access, QWidget* parent)
    : QWidget(parent), m_access(std::move(access)), m_rows(new QVBoxLayout(this))
{
    m_rows->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void HeaderListEditor::rebuild()
{
    // Called from a button inside the old rows: they go once the click is over.
    if (m_content) {
        // deleteLater() waits for the event loop; without hide() the old rows would show beside
        // the new ones until then.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* title = new QHBoxLayout;
    title->addWidget(new QLabel(QStringLiteral("Headers"), m_content));
    title->addStretch(1);
    QToolButton* add = iconButton(QStringLiteral("+"), QStringLiteral("Add"), m_content);
    add->setObjectName(QStringLiteral("addHeader"));
    connect(add, &QToolButton::clicked, this, [this] {
        m_access.addPending();
        rebuild();
    });
    title->addWidget(add);
    column->addLayout(title);

    const QList<QPair<QString, QString>> entries = m_access.entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        auto* row = new QHBoxLayout;
        QLineEdit* name = headerText(QStringLiteral("Name"), entries[i].first, m_content);
        QLineEdit* value = headerText(QStringLiteral("Value"), entries[i].second, m_content);
        connect(name, &QLineEdit::textEdited, this, [this, i](const QString& text) {
            // With 2 headers, a rename of row 1 that merges it into row 0 leaves 1 entry: 1 != 2,
            // and the handlers for index 1 must go.
            const qsizetype before = m_access.entries().size();
            m_access.rename(i, text);
            // Renaming onto another header's name merged the two: the rows moved.
            if (m_access.entries().size() != before)
                rebuild();
        });
        connect(value, &QLineEdit::textEdited, this, [this, i](const QString& text) { m_access.setValue(i, text); });
        QToolButton* remove = iconButton(QStringLiteral("✕"), QStringLiteral("Delete"), m_content);
        connect(remove, &QToolButton::clicked, this, [this, i] {
            m_access.remove(i);
            rebuild();
        });
        row->addWidget(name, 1);
        row->addWidget(value, 1);
        row->addWidget(remove);
        column->addLayout(row);
    }

    auto* pending = new QHBoxLayout;
    QLineEdit* key = headerText(QStringLiteral("Key"), *m_access.pendingKey, m_content);
    QLineEdit* value = headerText(QStringLiteral("Value"), *m_access.pendingValue, m_content);
    connect(key, &QLineEdit::textEdited, this, [this](const QString& text) { *m_access.pendingKey = text; });
    connect(value, &QLineEdit::textEdited, this, [this](const QString& text) { *m_access.pendingValue = text; });
    pending->addWidget(key, 1);
    pending->addWidget(value, 1);
    // Fills the place that the delete button takes in the rows above, so that the edits line up
    // with theirs.
    pending->addSpacing(add->sizeHint().width());
    column->addLayout(pending);
    m_rows->addWidget(m_content);
}

}  // namespace kaliro::nodes::editor
