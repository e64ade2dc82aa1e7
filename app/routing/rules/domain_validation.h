#pragma once

#include <QStringView>

namespace kaliro::routing {

// A domain name as the forms accept it: only ASCII letters, digits, "-" and ".", at
// least three characters, starting with neither "-" nor ".", no two dots in a row and
// ending in two letters. Labels may end in "-" and be longer than 63 characters, and no
// dot is needed ("abc" passes). One pass over the text, so a long hostile text costs
// no more than its length.
bool isValidDomain(QStringView text);

}  // namespace kaliro::routing
