// Entry point of every unit-test program: a private temporary home, the offscreen platform and
// one QApplication for the whole run.
#include "TestEnvironment.h"

#include "app/AppResources.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // as the program does
    environment.applyToQt();
    initAppResources();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
