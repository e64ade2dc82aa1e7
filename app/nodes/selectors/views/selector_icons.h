#pragma once

#include <QString>

// The names of the selector views' icons under assets/icons/selectors, for themedIcon.
namespace kaliro::nodes::selectors::icons {

inline const QString expandMore = QStringLiteral("selectors/expand_more");
inline const QString expandLess = QStringLiteral("selectors/expand_less");
inline const QString error = QStringLiteral("selectors/error");
inline const QString chosen = QStringLiteral("selectors/chosen");
inline const QString noneChosen = QStringLiteral("selectors/none_chosen");

}  // namespace kaliro::nodes::selectors::icons
