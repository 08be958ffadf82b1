// Entry point of every unit-test program: a private temporary home, emptied before each test
// case, the offscreen platform and one QApplication for the whole run.
#include "TestEnvironment.h"

#include "app/AppResources.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <clocale>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#define VT_LEAK_CHECK
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VT_LEAK_CHECK
#endif
#endif
#ifdef VT_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Every case starts as if it were the only one the program runs, so a whole program and ctest's
// one case per process agree.
class FreshEnvironmentPerCase : public ::testing::EmptyTestEventListener
{
public:
    FreshEnvironmentPerCase(const TestEnvironment& environment, QString workingFolder)
        : m_environment(environment), m_workingFolder(std::move(workingFolder))
    {
    }

    void OnTestStart(const ::testing::TestInfo&) override
    {
        QDir::setCurrent(m_workingFolder);
        m_environment.reset();
    }

private:
    const TestEnvironment& m_environment;
    const QString m_workingFolder;
};

std::unique_ptr<QApplication> startApplication(int& argc, char** argv)
{
#ifdef VT_LEAK_CHECK
    // The offscreen platform plugin never frees the screen and cursor it creates here.
    __lsan::ScopedDisabler platformStart;
#endif
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace

int main(int argc, char** argv)
{
    TestEnvironment environment;
    const std::unique_ptr<QApplication> app = startApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // as the program does
    environment.applyToQt();
    initAppResources();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new FreshEnvironmentPerCase(environment, QDir::currentPath()));
    return RUN_ALL_TESTS();
}
