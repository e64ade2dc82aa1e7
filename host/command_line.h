#pragma once

#include <QStringList>

#include <string>
#include <vector>

namespace kaliro::host {

// The program's arguments after the program path, as UTF-8, in order.
std::vector<std::string> utf8Arguments(const QStringList& arguments);

}  // namespace kaliro::host
