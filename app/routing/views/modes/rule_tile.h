#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;

namespace kaliro::routing {

// One read-only rule of a built-in mode: a leading chip (or the chip under the title
// in a compact layout), the title, and the condition lines, shown on a tap.
class RuleTile : public QWidget {
    Q_OBJECT
public:
    enum class ChipPlace { leading, underTitle };

    RuleTile(QLabel* chip, ChipPlace place, const QString& title, const QStringList& conditionLines, QWidget* parent = nullptr);

    bool isExpanded() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_conditions;
};

// The tiles in a bordered column (corner radius 10), a line between two tiles.
QWidget* newRuleTileList(const QList<RuleTile*>& tiles, QWidget* parent);

}  // namespace kaliro::routing
