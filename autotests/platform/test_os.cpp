#include "vt_os.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

TEST(OsLayer, SleepsAreScaledByTheTimeScale)
{
    const double saved = vtos::timeScale();
    vtos::setTimeScale(0.001);
    const auto start = std::chrono::steady_clock::now();
    vtos::sleepMs(20000.0); // 20 s of device time, 20 ms here
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_GE(elapsed, std::chrono::milliseconds(15));
    vtos::setTimeScale(saved);
}

TEST(OsLayer, TestsRunAtTheReducedScaleFromTheEnvironment)
{
    EXPECT_DOUBLE_EQ(vtos::timeScale(), 0.01);
}

TEST(OsLayer, ToneObserverHearsEveryTone)
{
    std::vector<std::pair<unsigned, unsigned>> heard;
    vtos::setToneObserver([&heard](unsigned f, unsigned d) { heard.emplace_back(f, d); });
    vtos::beep(800, 200);
    vtos::beep(1000, 300);
    vtos::setToneObserver(nullptr);
    vtos::beep(1200, 100);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], std::make_pair(800u, 200u));
    EXPECT_EQ(heard[1], std::make_pair(1000u, 300u));
}

TEST(OsLayer, ProgramDataFolderComesFromTheEnvironment)
{
    EXPECT_EQ(QString::fromStdString(vtos::programDataFolder()),
              TestEnvironment::current().programData());
}
