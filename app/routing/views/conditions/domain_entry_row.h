#pragma once

#include "zuel/common/geo.pb.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;

namespace kaliro::routing {

// One row to add a domain: its type (Keyword first; kept after an add), the text
// exactly as typed (empty too) and an add button, which hands the new domain over and
// empties the field.
class DomainEntryRow : public QWidget {
public:
    DomainEntryRow(std::function<void(const zuel::common::geo::Domain&)> onAdd, QWidget* parent = nullptr);

private:
    QComboBox* m_type;
    QLineEdit* m_field;
};

}  // namespace kaliro::routing
