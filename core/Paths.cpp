/*
 * Builds every folder path the program uses, from Qt's standard locations, the executable's folder
 * or the platform layer. Only appDataFolder and editorDataFolder create folders; the other
 * functions only build text. A file-local string shared by testLimitsFolder and
 * setTestLimitsFolder lets tests redirect where limit files are read.
 */
#include "core/Paths.h"

#include "vt_os.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace Paths {

namespace {
// One string shared by the getter and the setter, built on first use; empty means no override is
// set.
QString& limitsFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString appDataFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) +
                           QStringLiteral("/AppData/Roaming/Veltrace/");
    QDir dir(folder);
    // The mkpath result is ignored, so the path is returned even when the folder could not be
    // created.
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

QString testLimitsFolder()
{
    const QString& folder = limitsFolderOverride();
    if (!folder.isEmpty())
        return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // Built from the executable's folder, so the working directory has no effect.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/test_limits/");
}

void setTestLimitsFolder(const QString& folder)
{
    limitsFolderOverride() = folder;
}

QString rawDataRoot()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data/");
}

QString documentsFallback()
{
    return QDir::homePath() + QStringLiteral("/Documents/Veltrace/RizovOziibration/");
}

QString editorDataFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = documents + QStringLiteral("/Veltrace/ylm/");
    // mkpath, not one mkdir per level: a fresh account may not have its documents folder yet, and
    // the preferences would otherwise never be saved there.
    QDir().mkpath(folder);
    return folder;
}

} // namespace Paths
