#pragma once

#include <QString>
#include <QUrl>

namespace kaliro::frame {

// The maker's addresses, fixed by the build (CMake cache variables). The defaults lie
// under the reserved ".invalid" domain, so a fresh build, its tests and its scripts
// reach nobody.
struct MakerLinks {
    QUrl website;
    QUrl sourceRepository;
    QString contactEmail;
    QUrl xProfile;
    QUrl telegramGroup;
    QUrl youtubeChannel;
    // The program's page in the store, opened by "Rate Kaliro".
    QUrl storeListing;

    // A page of the maker's web site, e.g. "/privacy".
    QUrl page(const QString& path) const;
};

const MakerLinks& makerLinks();

}  // namespace kaliro::frame
