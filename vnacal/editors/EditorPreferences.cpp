/*
 * Keeps per-key folders in an INI file in the editors' data folder and wraps the prompt service's
 * file and folder dialogs, so that each dialog starts where the last one of its key ended. Each
 * call opens its own QSettings on the file, so no state is held between calls.
 */
#include "vnacal/editors/EditorPreferences.h"

#include "core/Paths.h"
#include "core/PromptService.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const int kClippedBaseNameLength = 20;

QString editorPreferencesFile()
{
    return Paths::editorDataFolder() + QStringLiteral("Preferences.ini");
}

} // namespace

QString preferenceFolder(const QString& key)
{
    if (key.isNull())
        return Paths::editorDataFolder();
    const QSettings settings(editorPreferencesFile(), QSettings::IniFormat);
    return settings.value(key, Paths::editorDataFolder()).toString();
}

void setPreference(const QString& key, const QString& value)
{
    QSettings settings(editorPreferencesFile(), QSettings::IniFormat);
    settings.setValue(key, value);
}

QString getOpenFileNameRemembered(QWidget* parent, const QString& caption, const QString& filter,
                                  const QString& key, const QString& fileName)
{
    const QString start = preferenceFolder(key) + QLatin1Char('/') + fileName;
    QString path = prompts().getOpenFileName(parent, caption, start, filter);
    if (!path.isEmpty())
        setPreference(key, QFileInfo(path).absolutePath());
    return path;
}

QString getExistingDirectoryRemembered(QWidget* parent, const QString& caption, const QString& key)
{
    QString folder = prompts().getExistingDirectory(parent, caption, preferenceFolder(key));
    if (!folder.isEmpty())
        setPreference(key, folder);
    return folder;
}

QString clippedBaseName(const QString& path)
{
    return QFileInfo(path).baseName().left(kClippedBaseNameLength);
}
