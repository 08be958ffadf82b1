#include "core/Paths.h"

#include "vt_os.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace Paths {

QString appDataFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) +
                           QStringLiteral("/AppData/Roaming/Veltrace/");
    QDir dir(folder);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    return folder;
}

QString sessionsFolder()
{
    return appDataFolder() + QStringLiteral("FC_Sessions/");
}

QString programDataFolder()
{
    return QString::fromStdString(vtos::programDataFolder());
}

QString rawDataRoot()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data/");
}

QString documentsFallback()
{
    return QDir::homePath() + QStringLiteral("/Documents/Veltrace/RizovOziibration/");
}

} // namespace Paths
