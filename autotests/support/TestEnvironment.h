// Points HOME, the settings store, the program-data folder and the time scale of a test process
// at a fresh temporary folder, before Qt starts, and removes the folder at exit.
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

    static const TestEnvironment& current();
    QString root() const { return QString::fromStdString(m_root); }
    QString home() const { return QString::fromStdString(m_root + "/home"); }
    QString programData() const { return QString::fromStdString(m_root + "/programdata"); }

private:
    std::string m_root;
};
