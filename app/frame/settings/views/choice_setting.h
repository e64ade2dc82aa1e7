#pragma once

#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class QComboBox;
class QHBoxLayout;

namespace kaliro::frame {

// A row of a label, 10 units of space and a drop-down menu of fixed entries (English,
// Chinese), in the current language; entry i stands for the value the subclass gives it.
class ChoiceSetting : public QWidget {
    Q_OBJECT
public:
    ChoiceSetting(const std::pair<QString, QString>& label, std::vector<std::pair<QString, QString>> entries,
        QWidget* parent = nullptr);

    QComboBox* menu() const { return m_menu; }

protected:
    QHBoxLayout* row() const { return m_row; }

private:
    QComboBox* m_menu;
    QHBoxLayout* m_row;
};

}  // namespace kaliro::frame
