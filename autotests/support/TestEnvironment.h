// Points HOME, the settings store, the program-data folder and the time scale of a test process
// at a fresh temporary folder, before Qt starts, empties it again before every test case so that
// no case sees what another left behind, and removes it at exit.
#pragma once

#include <QString>

#include <string>

class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    // Call once the QCoreApplication exists.
    void applyToQt() const;

    // Empty settings and empty folders again, as at the start of the process.
    void reset() const;

    static const TestEnvironment& current();
    QString root() const { return QString::fromStdString(m_root); }
    QString home() const { return QString::fromStdString(m_root + "/home"); }
    QString programData() const { return QString::fromStdString(m_root + "/programdata"); }

private:
    void createFolders() const;

    std::string m_root;
};
