#pragma once

#include "zuel/common/geo.pb.h"

#include <QString>

#include <functional>

class QToolButton;
class QWidget;

namespace kaliro::routing {

// The chip of one set name, shown unchanged: its menu holds "删除" (a secondary click
// at the pointer, the menu key under the chip) and a double click removes it at once.
QWidget* setChip(const QString& name, std::function<void()> remove, QWidget* parent);

// An entry chip (a DeletableEntryRow) in the theme's container colours.
QWidget* entryChip(const QString& text, std::function<void()> remove, QWidget* parent);

// The small tonal add button of every condition editor.
QToolButton* addButton(QWidget* parent);

// The domains grouped by type, each group under its header chip (Keyword, Root
// Domain, Exact, Regular Expression, told apart by colour), headers shown also for an
// empty group; without `remove` the entry chips offer no Delete.
void addDomainChipsByType(QWidget* row, const google::protobuf::RepeatedPtrField<zuel::common::geo::Domain>& domains,
                          std::function<void(const zuel::common::geo::Domain&)> remove);

// A section title of an editor.
QWidget* editorTitle(const QString& text, QWidget* parent);

}  // namespace kaliro::routing
