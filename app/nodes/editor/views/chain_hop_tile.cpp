/*
 * Draws one hop as a header line with an optional form below it, and turns mouse input on the
 * header into expanding, collapsing or drag signals. Whether m_form is set is the whole of the
 * expanded state: setExpanded() opens the hop's form and puts widgets over it, or closes it and
 * removes them. The hop is held by reference and must outlive the tile. Removing and moving are
 * left to whoever listens to the signals.
 */
#include "app/nodes/editor/views/chain_hop_tile.h"

#include "app/base/app_logger.h"
#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"
#include "app/nodes/editor/node_rows.h"
#include "app/nodes/editor/views/node_form.h"
#include "app/nodes/node_list/node_labels.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>

namespace kaliro::nodes::editor {

namespace {

constexpr int kIconSize = 20;

// The grip a hop is dragged by. It reports a drag once the pointer has moved the
// platform's drag distance, so that a plain click does not move the hop.
class DragHandle final : public QLabel {
public:
    explicit DragHandle(QWidget* parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("dragHandle"));
        setPixmap(themedIcon(QStringLiteral("chain/drag_handle"), palette().color(QPalette::PlaceholderText), kIconSize)
                      .pixmap(kIconSize, kIconSize));
        setCursor(Qt::OpenHandCursor);
        setFixedSize(32, 32);
        setAlignment(Qt::AlignCenter);
    }

    // Plain callbacks stand in for signals, as the class has no Q_OBJECT. They must be set before
    // the first drag, because calling an empty std::function throws.
    std::function<void(const QPoint&)> started, moved, finished;

protected:
    // Other buttons leave m_pressedAt unset, so moves made with them alone are ignored.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QLabel::mousePressEvent(event);
        m_pressedAt = event->globalPosition().toPoint();
        m_dragging = false;
    }
    // With a drag distance of 10, a press at (100, 200) and a move to (103, 206) gives 9 and
    // reports nothing. At (104, 206) the length is 10: started gets the press point and moved the
    // current one, both in the same event. Later moves report moved alone.
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_pressedAt)
            return;
        const QPoint at = event->globalPosition().toPoint();
        if (!m_dragging) {
            if ((at - *m_pressedAt).manhattanLength() < QApplication::startDragDistance())
                return;
            m_dragging = true;
            setCursor(Qt::ClosedHandCursor);
            started(*m_pressedAt);
        }
        moved(at);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The state is reset before finished runs, so the callback finds the handle at rest. The
        // event is not passed on, which keeps a release on the grip from toggling the tile.
        const bool dragged = m_dragging;
        m_pressedAt.reset();
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
        if (dragged)
            finished(event->globalPosition().toPoint());
    }

private:
    std::optional<QPoint> m_pressedAt;
    bool m_dragging = false;
};

QToolButton* iconButton(const QString& icon, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setProperty("variant", "icon");
    button->setIcon(themedIcon(icon, parent->palette().color(QPalette::WindowText), kIconSize));
    button->setIconSize(QSize(kIconSize, kIconSize));
    return button;
}

}  // namespace

// One line that ends in "…" when it does not fit, the whole text as its tooltip.
class ElidedLabel final : public QLabel {
public:
    ElidedLabel(const char* textStyle, QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setProperty("textStyle", textStyle);
        // An ignored width lets the layout squeeze the label below its text. Otherwise a long name
        // would widen the tile instead of being elided.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QString fullText() const { return m_text; }
    void setFullText(const QString& text)
    {
        m_text = text;
        elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // The cut depends on the width, so it is made again from the full text on each resize; a
        // label that grows gets its hidden letters back.
        elide();
    }

private:
    void elide()
    {
        setText(fontMetrics().elidedText(m_text, Qt::ElideRight, std::max(0, width())));
        // The tooltip is set just when something was cut off.
        setToolTip(text() == m_text ? QString() : m_text);
    }

    QString m_text;
};

ChainHopTile::ChainHopTile(ChainHop& hop, QWidget* parent)
    : Card(parent), m_hop(hop), m_header(new QWidget(this)), m_formSlot(new QVBoxLayout), m_error(new QLabel(this))
{
    body()->setContentsMargins(4, 4, 4, 4);
    body()->setSpacing(0);

    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(4);
    m_delete = iconButton(QStringLiteral("nodes/delete"), QStringLiteral("deleteHop"), m_header);
    // The tile does not delete itself; it passes the click on as a request.
    connect(m_delete, &QAbstractButton::clicked, this, &ChainHopTile::removeRequested);
    header->addWidget(m_delete);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_titleLabel = new ElidedLabel("subtitle", m_header);
    m_subtitleLabel = new ElidedLabel("small", m_header);
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_subtitleLabel);
    header->addLayout(texts, 1);

    m_expand = iconButton(QStringLiteral("chain/expand_more"), QStringLiteral("expandHop"), m_header);
    // The result can be ignored: a refused collapse leaves the form open with its messages.
    connect(m_expand, &QAbstractButton::clicked, this, [this] { setExpanded(!isExpanded()); });
    header->addWidget(m_expand);
    auto* handle = new DragHandle(m_header);
    handle->started = [this](const QPoint& at) { emit dragStarted(at); };
    handle->moved = [this](const QPoint& at) { emit dragMoved(at); };
    handle->finished = [this](const QPoint& at) { emit dragFinished(at); };
    m_handle = handle;
    header->addWidget(m_handle);
    body()->addWidget(m_header);

    body()->addLayout(m_formSlot);
    m_error->setProperty("textStyle", "error");
    // The text can come from an exception, so it is shown literally and not read as markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setContentsMargins(8, 0, 8, 6);
    m_error->hide();
    body()->addWidget(m_error);

    setTitle(hop.title());
    showSubtitle();
}

ChainHopTile::~ChainHopTile()
{
    // The form's widgets edit the hop's form: they go first.
    delete m_form;
}

// Asking for the present state succeeds without running the form's checks. To check an open form,
// collapse it.
bool ChainHopTile::setExpanded(bool expanded)
{
    if (expanded == isExpanded())
        return true;
    // Clears the message of an earlier failed attempt.
    showError(QString());
    try {
        if (expanded) {
            // If open() or the form's constructor throws, m_form stays null, so the tile still
            // counts as collapsed.
            m_form = new NodeForm(m_hop.open(), this);
            // The title follows the name while it is typed; after a collapse it is read from the
            // hop again.
            connect(m_form, &NodeForm::nameChanged, this, &ChainHopTile::setTitle);
            m_formSlot->setContentsMargins(8, 8, 8, 8);
            m_formSlot->addWidget(m_form);
        } else {
            // An empty result is handed to the form too. With errors the function returns before
            // anything is deleted, so the form and its input stay.
            const FieldErrors errors = m_hop.close();
            m_form->showErrors(errors);
            if (!errors.isEmpty())
                return false;
            // The hop's form is gone: its widgets go with it at once.
            delete m_form;
            // isExpanded() tests this pointer, so it must be cleared before the icon is chosen
            // below.
            m_form = nullptr;
            // An empty slot without margins takes no room under the header.
            m_formSlot->setContentsMargins(0, 0, 0, 0);
            setTitle(m_hop.title());
            showSubtitle();
        }
    } catch (const std::exception& e) {
        // Stored settings the form cannot show, or a number beyond its field.
        appLogger().error(expanded ? QStringLiteral("open chain hop") : QStringLiteral("close chain hop"), e);
        showError(QString::fromUtf8(e.what()));
        return false;
    }
    showExpandIcon();
    return true;
}

// Messages for a collapsed tile are dropped, so expand the tile first if they are to be seen.
void ChainHopTile::showErrors(const FieldErrors& errors)
{
    if (m_form)
        m_form->showErrors(errors);
}

void ChainHopTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A click on the tile's title line opens or closes it, as the expand button does.
    if (event->button() == Qt::LeftButton && m_header->geometry().contains(event->position().toPoint()))
        setExpanded(!isExpanded());
    // Where the button is let go decides, not where it was pressed, and a release over the open
    // form toggles nothing.
    Card::mouseReleaseEvent(event);
}

QString ChainHopTile::title() const
{
    // The label's own text() may be the elided one.
    return m_titleLabel->fullText();
}

QString ChainHopTile::subtitle() const
{
    return m_subtitleLabel->fullText();
}

void ChainHopTile::setTitle(const QString& title)
{
    m_titleLabel->setFullText(title);
}

void ChainHopTile::showSubtitle()
{
    // A hop without a config has no protocol to name; the empty line is hidden so that the title
    // stands alone.
    m_subtitleLabel->setFullText(m_hop.config() ? protocolLabel(newNodeRow(*m_hop.config())) : QString());
    m_subtitleLabel->setVisible(!subtitle().isEmpty());
}

void ChainHopTile::showError(const QString& text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

void ChainHopTile::showExpandIcon()
{
    m_expand->setIcon(themedIcon(isExpanded() ? QStringLiteral("chain/expand_less") : QStringLiteral("chain/expand_more"),
                                 palette().color(QPalette::WindowText), kIconSize));
}

}  // namespace kaliro::nodes::editor
