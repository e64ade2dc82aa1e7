#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kaliro::frame {

// A package the application is built with. Its licence text sits among the
// application's resources at `licensePath`.
struct OpenSourcePackage {
    QString name;
    QString description;
    QString homepage;
    QString repository;
    QString version;
    QString licensePath;
    QStringList dependencies;
};

// An open-source component of the core library: a label and the resource path of its
// licence text, under "assets/oss/".
struct CoreComponent {
    QString label;
    QString licensePath;
};

const std::vector<OpenSourcePackage>& openSourcePackages();
const std::vector<CoreComponent>& coreComponents();

// The licence text at a resource path; throws kaliro::Error with the reason when it
// cannot be read.
QString loadLicenseText(const QString& path);

}  // namespace kaliro::frame
