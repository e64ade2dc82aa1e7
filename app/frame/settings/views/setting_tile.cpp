/*
 * Draws a button's face with child labels in a layout instead of QPushButton's own text and icon.
 * The constructor assembles the labels and ends in relabel(), which setSubtitle() and a language
 * change run again, so the title and subtitle are filled from the stored English and Chinese pairs
 * in one place. The size functions defer to the layout, because QPushButton's own calculation
 * knows nothing of the child labels.
 */
#include "app/frame/settings/views/setting_tile.h"

#include "app/base/localization.h"
#include "app/frame/settings/views/themed_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace kaliro::frame {
namespace {

QLabel* passiveLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    // The tile takes every click.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

SettingTile::SettingTile(const QString& icon, std::pair<QString, QString> title,
    std::optional<std::pair<QString, QString>> subtitle, QWidget* parent)
    : QPushButton(parent), m_iconName(icon), m_title(std::move(title)), m_subtitle(std::move(subtitle)),
      m_icon(passiveLabel(this)), m_titleLabel(passiveLabel(this)), m_subtitleLabel(passiveLabel(this)),
      m_arrow(passiveLabel(this))
{
    setObjectName(QStringLiteral("settingTile"));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 12, 8);
    row->setSpacing(16);
    row->addWidget(m_icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_titleLabel);
    m_subtitleLabel->setProperty("textStyle", QStringLiteral("small"));
    texts->addWidget(m_subtitleLabel);
    row->addLayout(texts, 1);
    row->addWidget(m_arrow);
    m_titleLabel->setWordWrap(true);
    m_subtitleLabel->setWordWrap(true);
    // A hidden label takes no room in the row, so without an icon the title starts right at the
    // left margin of 16.
    if (m_iconName.isEmpty())
        m_icon->hide();
    else
        setThemedIcon(m_icon, m_iconName, QPalette::WindowText, 22);
    setThemedIcon(m_arrow, QStringLiteral("forward"), QPalette::WindowText, 18);
    relabel();
}

void SettingTile::setSelected(bool selected)
{
    // The selection lives only in this dynamic property, and isSelected() reads it back; before
    // the first call it is unset, which reads as false. A style sheet does not re-evaluate
    // property selectors by itself, so the style is taken off and applied again.
    setProperty("selected", selected);
    style()->unpolish(this);
    style()->polish(this);
    update();
}

bool SettingTile::isSelected() const { return property("selected").toBool(); }

void SettingTile::setSubtitle(std::optional<std::pair<QString, QString>> subtitle)
{
    m_subtitle = std::move(subtitle);
    relabel();
}

QString SettingTile::title() const { return m_titleLabel->text(); }
// relabel() leaves the old text in the hidden label when the subtitle is taken away, so the stored
// optional decides here and not the label.
QString SettingTile::subtitle() const { return m_subtitle ? m_subtitleLabel->text() : QString(); }

QSize SettingTile::sizeHint() const { return layout()->sizeHint(); }
QSize SettingTile::minimumSizeHint() const { return layout()->minimumSize(); }
int SettingTile::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

void SettingTile::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        relabel();
}

void SettingTile::relabel()
{
    m_titleLabel->setText(tr2(m_title.first, m_title.second));
    m_subtitleLabel->setVisible(m_subtitle.has_value());
    if (m_subtitle)
        m_subtitleLabel->setText(tr2(m_subtitle->first, m_subtitle->second));
    // A new text may wrap to another number of lines, so the surrounding layout has to ask for the
    // height again.
    updateGeometry();
}

}  // namespace kaliro::frame
