#pragma once

#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QComboBox;
class QVBoxLayout;

namespace kaliro::frame {

// A label, 10 units of space and a drop-down menu of texts, each standing for a
// stored number. The menu starts at `current`; every choice reports its number,
// also a choice of the entry already shown.
class MenuSetting : public QWidget {
    Q_OBJECT
public:
    using Entry = std::pair<QString, int>;
    MenuSetting(const QString& label, const std::vector<Entry>& entries, int current, std::function<void(int)> chosen,
                QWidget* parent = nullptr);

    QComboBox* menu() const { return m_menu; }

protected:
    QVBoxLayout* column() const { return m_column; }

private:
    QVBoxLayout* m_column;
    QComboBox* m_menu;
};

}  // namespace kaliro::frame
