// The calibration-kit editors' own preferences file, "Preferences.ini" in their data folder: the
// folders the last file dialogs of each kind ended in, and the folder of the user's kits.
#pragma once

#include <QString>

class QWidget;

// Preference keys.
inline const QString kUserCalKitDirectoryKey = QStringLiteral("DefaultUserCalKitDirectory");
inline const QString kSnpSaveDirectoryKey = QStringLiteral("DefaultSNPSaveDirectory");

// A null key gives the data folder; otherwise the key's folder, the data folder when the key is
// missing.
QString preferenceFolder(const QString& key);
void setPreference(const QString& key, const QString& value);

// An open-file dialog that starts in the key's folder and remembers the folder of the chosen
// file under the key; a null string when cancelled.
QString getOpenFileNameRemembered(QWidget* parent, const QString& caption, const QString& filter,
                                  const QString& key, const QString& fileName);
// A folder dialog that starts in the key's folder and remembers the chosen folder under the key;
// a null string when cancelled.
QString getExistingDirectoryRemembered(QWidget* parent, const QString& caption, const QString& key);

// The file's base name (up to its first '.') cut to 20 characters, as a standard keeps it.
QString clippedBaseName(const QString& path);
