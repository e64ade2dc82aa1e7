/*
 * Shared string constants that let the table header and the row delegate hand themedIcon the same
 * icon identifiers. Being inline, each constant is one object for the whole program, however many
 * sources include it.
 */
#pragma once

#include <QString>

// The names of the node views' icons under assets/icons/nodes, for themedIcon.
namespace kaliro::nodes::icons {

inline const QString area = QStringLiteral("nodes/area");
inline const QString usableTest = QStringLiteral("nodes/usable_test");
inline const QString speedTest = QStringLiteral("nodes/speed_test");
inline const QString latency = QStringLiteral("nodes/latency");
inline const QString select = QStringLiteral("nodes/select");
inline const QString menu = QStringLiteral("nodes/menu");
inline const QString checkAll = QStringLiteral("nodes/check_all");
inline const QString sortUp = QStringLiteral("nodes/sort_up");
inline const QString sortDown = QStringLiteral("nodes/sort_down");
// delete is a C++ keyword and can't name a variable, so this constant differs from its path.
inline const QString remove = QStringLiteral("nodes/delete");
inline const QString usable = QStringLiteral("nodes/usable");
inline const QString unusable = QStringLiteral("nodes/unusable");
inline const QString marker = QStringLiteral("nodes/marker");
inline const QString refresh = QStringLiteral("nodes/refresh");

}  // namespace kaliro::nodes::icons
