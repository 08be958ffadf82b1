// The editors' remembered folders: where the file and folder dialogs start, what a choice or a
// cancel leaves in the preferences file, and the clipped data-file names.
#include "ScriptedPrompts.h"

#include "core/Paths.h"
#include "vnacal/editors/EditorPreferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Both helpers compare against this exact string, trailing slash included, so the paths they build
// must match the code under test character for character.
QString documentsVeltrace()
{
    return QDir::homePath() + QStringLiteral("/Documents/Veltrace/");
}

// Reads the INI file directly instead of going through the code under test, so each check sees
// what was really written to disk; a key that was never stored comes back as an empty string.
QString storedPreference(const QString& key)
{
    const QSettings settings(documentsVeltrace() + QStringLiteral("ylm/Preferences.ini"),
                             QSettings::IniFormat);
    return settings.value(key).toString();
}

TEST(EditorPreferences, FirstRunStartsInTheDataFolderAndCreatesIt)
{
    // The test needs a home folder where this folder does not exist yet, because it checks that
    // the first dialog creates it.
    ASSERT_FALSE(QFileInfo::exists(documentsVeltrace()));
    ScriptedPrompts prompts;
    // A scripted cancel, so the open call below returns a null string.
    prompts.answerText(QString(), false);
    EXPECT_TRUE(getOpenFileNameRemembered(nullptr, QStringLiteral("Specify SnP File"),
                                          QStringLiteral("SnP File (*.s1p *.s2p)"),
                                          kSnpSaveDirectoryKey, QString())
                    .isNull());
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().kind, ScriptedPrompts::Kind::OpenFile);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Specify SnP File"));
    // The start path is the remembered folder, a slash and the default name: the data folder
    // already ends in "/" and the default name is empty, which gives "ylm//".
    EXPECT_EQ(prompts.last().proposed, documentsVeltrace() + QStringLiteral("ylm//"));
    EXPECT_TRUE(QFileInfo(documentsVeltrace()).isDir());
    EXPECT_TRUE(QFileInfo(documentsVeltrace() + QStringLiteral("ylm")).isDir());
    EXPECT_EQ(Paths::editorDataFolder(), documentsVeltrace() + QStringLiteral("ylm/"));
    // An empty key and a key with nothing stored under it both fall back to the data folder.
    EXPECT_EQ(preferenceFolder(QString()), Paths::editorDataFolder());
    EXPECT_EQ(preferenceFolder(kUserCalKitDirectoryKey), Paths::editorDataFolder());
}

TEST(EditorPreferences, OpenDialogRemembersTheChosenFilesFolder)
{
    QTemporaryDir tmp;
    const QString std = tmp.path() + QStringLiteral("/data/std");
    ScriptedPrompts prompts;
    prompts.answerText(std + QStringLiteral("/open_a.s1p"))
        .answerText(QString(), false)
        .answerText(QString(), false);

    EXPECT_EQ(getOpenFileNameRemembered(nullptr, QStringLiteral("Open"), QString(),
                                        kSnpSaveDirectoryKey, QString()),
              std + QStringLiteral("/open_a.s1p"));
    // The stored value is the chosen file's folder with no trailing slash and no file name.
    EXPECT_EQ(storedPreference(kSnpSaveDirectoryKey), std);

    // The next dialog starts there; a cancel changes nothing.
    getOpenFileNameRemembered(nullptr, QStringLiteral("Open"), QString(), kSnpSaveDirectoryKey,
                              QString());
    // For the file dialog the start path is the folder plus "/" plus the default name; with an
    // empty name it ends in the slash.
    EXPECT_EQ(prompts.last().proposed, std + QStringLiteral("/"));
    EXPECT_EQ(storedPreference(kSnpSaveDirectoryKey), std);
    // A default file name is joined onto the remembered folder, here giving ".../std/kit.skt", and
    // the cancel leaves the stored folder as it was.
    getOpenFileNameRemembered(nullptr, QStringLiteral("Open"), QString(), kSnpSaveDirectoryKey,
                              QStringLiteral("kit.skt"));
    EXPECT_EQ(prompts.last().proposed, std + QStringLiteral("/kit.skt"));
    EXPECT_EQ(storedPreference(kSnpSaveDirectoryKey), std);

    // The other key keeps its own folder.
    EXPECT_EQ(preferenceFolder(kUserCalKitDirectoryKey), Paths::editorDataFolder());
}

TEST(EditorPreferences, FolderDialogRemembersTheChosenFolder)
{
    QTemporaryDir tmp;
    const QString kits = tmp.path() + QStringLiteral("/kits");
    ScriptedPrompts prompts;
    prompts.answerText(QString(), false).answerText(kits).answerText(QString(), false);

    EXPECT_TRUE(
        getExistingDirectoryRemembered(nullptr, QStringLiteral("Kits"), kUserCalKitDirectoryKey)
            .isNull());
    EXPECT_EQ(prompts.last().kind, ScriptedPrompts::Kind::Directory);
    // Unlike the file dialog, the folder dialog gets the data folder unchanged, with no extra
    // slash or name added.
    EXPECT_EQ(prompts.last().proposed, Paths::editorDataFolder());
    // A cancel on first use writes nothing, so the key stays absent.
    EXPECT_TRUE(storedPreference(kUserCalKitDirectoryKey).isEmpty());

    EXPECT_EQ(
        getExistingDirectoryRemembered(nullptr, QStringLiteral("Kits"), kUserCalKitDirectoryKey),
        kits);
    EXPECT_EQ(storedPreference(kUserCalKitDirectoryKey), kits);

    getExistingDirectoryRemembered(nullptr, QStringLiteral("Kits"), kUserCalKitDirectoryKey);
    // The folder dialog is given the stored folder as it was saved.
    EXPECT_EQ(prompts.last().proposed, kits);
    EXPECT_EQ(preferenceFolder(kUserCalKitDirectoryKey), kits);
}

TEST(EditorPreferences, ClippedBaseNameKeepsTwentyCharactersBeforeTheFirstDot)
{
    const struct
    {
        const char* path;
        const char* clipped;
    } cases[] = {
        {"/data/a_very_long_standard_data_name.s2p", "a_very_long_standard"},
        {"/data/open.v2.s1p", "open"},
        {"short.s1p", "short"},
        {"/data/exactly_twenty_chars.s1p", "exactly_twenty_chars"},
    };
    // The cases cover clipping to 20 characters, stopping at the first dot and not the last
    // ("open.v2.s1p" gives "open"), a bare name with no folder, and a name of exactly 20
    // characters that is kept whole.
    for (const auto& c : cases)
        EXPECT_EQ(clippedBaseName(QString::fromLatin1(c.path)), QString::fromLatin1(c.clipped))
            << c.path;
}

} // namespace
