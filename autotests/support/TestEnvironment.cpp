#include "TestEnvironment.h"

#include <QDirIterator>
#include <QSettings>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

TestEnvironment* currentEnvironment = nullptr;

// The folders of the private tree; the runtime folder stays as it is, it belongs to the running
// platform plugin rather than to the program.
const char* const kEmptiedFolders[] = {"/home", "/config", "/config-system", "/data",
                                       "/programdata"};

} // namespace

TestEnvironment::TestEnvironment()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vtcal-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder for the test");
    m_root = pattern;
    createFolders();
    std::filesystem::create_directories(m_root + "/runtime");
    std::filesystem::permissions(m_root + "/runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);

    setenv("HOME", (m_root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (m_root + "/runtime").c_str(), 1);
    setenv("VT_PROGRAMDATA", (m_root + "/programdata").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Waits in tests run at a hundredth of real time unless a test run asks otherwise.
    setenv("VT_TIME_SCALE", "0.01", 0);
    currentEnvironment = this;
}

TestEnvironment::~TestEnvironment()
{
    currentEnvironment = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

void TestEnvironment::createFolders() const
{
    for (const char* sub : kEmptiedFolders)
        std::filesystem::create_directories(m_root + sub);
}

void TestEnvironment::applyToQt() const
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(m_root + "/config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope,
                       QString::fromStdString(m_root + "/config-system"));
}

void TestEnvironment::reset() const
{
    // Qt keeps what it read of a settings file after the file is gone; clearing each store
    // through QSettings empties that copy too.
    for (const char* sub : {"/config", "/config-system"}) {
        QDirIterator files(QString::fromStdString(m_root + sub), {QStringLiteral("*.ini")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QSettings store(files.next(), QSettings::IniFormat);
            store.clear();
            store.sync();
        }
    }
    for (const char* sub : kEmptiedFolders) {
        std::error_code ignored;
        std::filesystem::remove_all(m_root + sub, ignored);
    }
    createFolders();
}

const TestEnvironment& TestEnvironment::current()
{
    return *currentEnvironment;
}
