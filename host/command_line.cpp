/*
 * Converts Qt's argument list to UTF-8 strings, skipping the program path; an empty list gives an
 * empty result.
 */
#include "host/command_line.h"

namespace kaliro::host {

std::vector<std::string> utf8Arguments(const QStringList& arguments)
{
    std::vector<std::string> result;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        result.push_back(arguments[i].toUtf8().toStdString());
    return result;
}

}  // namespace kaliro::host
