#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;
class QWidget;

namespace kaliro::frame {

// Keeps a view's texts in the current language: each text is set at once and again
// whenever the root changes the language (the LanguageChange event reaches every
// object below it, this one included).
class LocalizedTexts final : public QObject {
    Q_OBJECT
public:
    explicit LocalizedTexts(QWidget* view);

    // Runs `apply` now and after every change of language.
    void add(std::function<void()> apply);
    void set(QLabel* label, const QString& english, const QString& chinese);
    void set(QAbstractButton* button, const QString& english, const QString& chinese);

protected:
    bool event(QEvent* event) override;

private:
    std::vector<std::function<void()>> m_texts;
};

}  // namespace kaliro::frame
