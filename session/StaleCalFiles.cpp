/*
 * Finds the calibration files left in the program-data folder, deletes all but the kept families,
 * and warns the operator with the path of each file that stayed.
 */
#include "session/StaleCalFiles.h"

#include "core/Paths.h"
#include "core/PromptService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

QString calFilesFolder()
{
    return Paths::programDataFolder() + QStringLiteral("/Veltrace/cal_files");
}

void removeStaleCalFiles()
{
    // Name filters without QDir::CaseSensitive match regardless of case; the keep rules below do
    // not.
    const QDir folder(calFilesFolder());
    // Hidden and system entries are listed too, and Name sorting puts the warning's paths in
    // alphabetical order.
    const QFileInfoList entries = folder.entryInfoList(
        {QStringLiteral("*.tep"), QStringLiteral("*.bin"), QStringLiteral("*.hw")},
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);

    QStringList failed;
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name.startsWith(QLatin1String("mz")) || name.contains(QLatin1String("xkd80a")))
            continue;
        // A failed delete does not stop the loop; later entries are still tried.
        if (!QFile::remove(entry.absoluteFilePath()))
            failed.append(entry.absoluteFilePath());
    }
    if (failed.isEmpty())
        return;

    QString text = QStringLiteral("Cal file removal failed. You must manually delete these files:");
    text += QStringLiteral("\n\n");
    for (const QString& path : qAsConst(failed))
        text += path + QLatin1Char('\n');
    // activeWindow() may be null, and then the warning has no parent.
    prompts().warning(QApplication::activeWindow(), QStringLiteral("Warning"), text);
}
