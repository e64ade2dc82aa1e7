#pragma once

#include <QLabel>

namespace kaliro::frame {

// One line of outside text (plain) that gives up its middle to "…" when it does not fit,
// keeping both ends readable; the whole text is its tooltip then.
class ElidedLine final : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLine(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_text; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_text;
};

}  // namespace kaliro::frame
