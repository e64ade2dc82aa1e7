#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPropertyAnimation;

namespace kaliro::routing {

// A collapsible panel of the rule form: a tap anywhere on the header toggles it (its
// owner decides), and opening and closing animate over 200 ms. The title is drawn in
// the theme's primary colour while the rule has a condition of the panel's kind.
class ConditionPanel : public QWidget {
public:
    ConditionPanel(const QString& title, QWidget* body, std::function<void()> toggled, QWidget* parent = nullptr);

    void setOpen(bool open);
    void setHighlighted(bool highlighted);
    QWidget* header() const { return m_header; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_header;
    QLabel* m_title;
    QLabel* m_arrow;
    QWidget* m_body;
    QPropertyAnimation* m_animation;
    std::function<void()> m_toggled;
    bool m_open = false;
};

}  // namespace kaliro::routing
