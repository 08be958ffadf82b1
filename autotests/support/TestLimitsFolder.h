// Points the program's test-limits folder, and the working directory of a test, at a private folder
// for as long as it lives: with a copy of the shipped limit files, or with none, and with room for
// files a test writes itself.
#pragma once

#include "TestEnvironment.h"
#include "core/Paths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class TestLimitsFolder
{
public:
    enum class Contents
    {
        Shipped, // every file of the source tree's test_limits folder
        Empty,   // a test_limits folder with no file
        None,    // no test_limits folder at all
    };

    explicit TestLimitsFolder(Contents contents = Contents::Shipped)
        : m_folder(TestEnvironment::current().root() + QStringLiteral("/cwd-XXXXXX")),
          m_previous(QDir::currentPath())
    {
        if (contents != Contents::None)
            QDir(m_folder.path()).mkdir(QStringLiteral("test_limits"));
        if (contents == Contents::Shipped) {
            const QDir shipped(QStringLiteral(VT_TEST_LIMITS_SOURCE_DIR));
            for (const QString& name : shipped.entryList({QStringLiteral("*.json")}, QDir::Files))
                QFile::copy(shipped.filePath(name), limitsPath(name));
        }
        QDir::setCurrent(m_folder.path());
        Paths::setTestLimitsFolder(m_folder.path() + QStringLiteral("/test_limits/"));
    }
    ~TestLimitsFolder()
    {
        Paths::setTestLimitsFolder(QString());
        QDir::setCurrent(m_previous);
    }
    TestLimitsFolder(const TestLimitsFolder&) = delete;
    TestLimitsFolder& operator=(const TestLimitsFolder&) = delete;

    QString limitsPath(const QString& fileName) const
    {
        return m_folder.path() + QStringLiteral("/test_limits/") + fileName;
    }

    // Replaces (or creates) one limit file.
    bool write(const QString& fileName, const QByteArray& content) const
    {
        QDir(m_folder.path()).mkpath(QStringLiteral("test_limits"));
        QFile file(limitsPath(fileName));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(content) == content.size();
    }

private:
    QTemporaryDir m_folder;
    QString m_previous;
};
