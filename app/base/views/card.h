#pragma once

#include <QFrame>

class QLabel;
class QVBoxLayout;

namespace kaliro {

// A rounded surface that groups one set of controls, with a column of content. An
// inner card is a section inside another card, set off by a deeper surface.
class Card : public QFrame {
    Q_OBJECT
public:
    enum class Level { outer, inner };
    explicit Card(QWidget* parent = nullptr, Level level = Level::outer);

    QVBoxLayout* body() const { return m_body; }
    // Adds a heading line: "title" for the card's name, "subtitle" for a section in it.
    QLabel* addHeading(const QString& text, const char* textStyle = "cardTitle");

private:
    QVBoxLayout* m_body;
};

}  // namespace kaliro
