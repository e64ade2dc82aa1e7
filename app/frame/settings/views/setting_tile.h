#pragma once

#include <QPushButton>
#include <QString>

#include <optional>
#include <utility>

class QLabel;

namespace kaliro::frame {

// A list tile of the settings: an icon in front, the title, the subtitle when there is
// one (no icon when its name is empty), a forward arrow at the end, rounded corners of radius 10. A selected tile is
// highlighted. Texts are English and Chinese, shown in the current language.
class SettingTile final : public QPushButton {
    Q_OBJECT
public:
    SettingTile(const QString& icon, std::pair<QString, QString> title,
        std::optional<std::pair<QString, QString>> subtitle, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const;
    // Replaces the subtitle (none: no subtitle line).
    void setSubtitle(std::optional<std::pair<QString, QString>> subtitle);
    QString title() const;
    QString subtitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Long titles wrap in narrow halves: the height follows the width.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void relabel();

    QString m_iconName;
    std::pair<QString, QString> m_title;
    std::optional<std::pair<QString, QString>> m_subtitle;
    QLabel* m_icon;
    QLabel* m_titleLabel;
    QLabel* m_subtitleLabel;
    QLabel* m_arrow;
};

}  // namespace kaliro::frame
