#pragma once

#include "app/frame/router/page_id.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace kaliro::frame {

// Stands in for a view that is not built yet, naming what it stands for in the current
// language (relabelled when the language changes). Standalone it has a back button.
class PlaceholderPage final : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(QString english, QString chinese, QWidget* parent = nullptr);
    // A routed page; `onBack` set: shown standalone with a back button that runs it.
    PlaceholderPage(const Page& page, std::function<void()> onBack, QWidget* parent = nullptr);

    QString name() const;
    QToolButton* backButton() const { return m_back; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void relabel();

    QString m_english;
    QString m_chinese;
    QLabel* m_label;
    QToolButton* m_back = nullptr;
};

// The English and Chinese names of a page.
std::pair<QString, QString> pageNames(const Page& page);

}  // namespace kaliro::frame
