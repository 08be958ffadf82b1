/*
 * Tests the vtos layer: sleeps scaled by a global time scale, cancellation of sleeps per thread, a
 * tone observer, a replaceable tick source and the mapping of serial port names. Tests that change
 * the time scale or tick source restore them before they end, because both are process-wide.
 */
#include "vt_os.h"
#include "vt_serial.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(OsLayer, SleepsAreScaledByTheTimeScale)
{
    // The scale is process-wide, so it is saved here and restored at the end.
    const double saved = vtos::timeScale();
    vtos::setTimeScale(0.001);
    const auto start = std::chrono::steady_clock::now();
    // 20000 ms scaled by 0.001 is 20 ms; the bounds allow 15 ms to 5 s.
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
    // The observer is called with each beep's frequency and duration; after it is cleared with
    // nullptr, the 1200 beep is not recorded.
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

TEST(OsLayer, AThreadsCancelEndsItsSleepsAndNoOtherThreads)
{
    const double saved = vtos::timeScale();
    // At scale 1.0 the 60 s sleep would really last a minute, so finishing within a second shows
    // that cancellation ended it.
    vtos::setTimeScale(1.0);
    std::atomic<bool> stop{false};
    std::atomic<bool> slept{true};
    std::chrono::steady_clock::duration took{};
    std::thread worker([&] {
        // The predicate is registered for this thread only; sleepMs returns false when the sleep
        // is cut short.
        const vtos::ThreadCancelScope scope([&stop] { return stop.load(); });
        const auto start = std::chrono::steady_clock::now();
        slept = vtos::sleepMs(60000.0);
        took = std::chrono::steady_clock::now() - start;
        // Once cancelled, a further wait does not start.
        EXPECT_FALSE(vtos::sleepMs(60000.0));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    worker.join();
    EXPECT_FALSE(slept);
    EXPECT_LT(took, std::chrono::seconds(1));
    // This thread registered nothing: its waits run whole.
    EXPECT_FALSE(vtos::cancelled());
    EXPECT_TRUE(vtos::sleepMs(1.0));
    vtos::setTimeScale(saved);
}

TEST(OsLayer, TheTickCountCanBeReplacedByATestClock)
{
    uint32_t now = 0xFFFFFFF0u;
    vtos::setTickSource([&now] { return now; });
    EXPECT_EQ(vtos::tickMs(), 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 wraps modulo 2^32 to 0x10, and tickMs passes the wrapped value through.
    now += 0x20u; // wraps
    EXPECT_EQ(vtos::tickMs(), 0x10u);
    // An empty function puts the real clock back; the unsigned difference stays correct even if
    // the clock wraps between the two reads.
    vtos::setTickSource({});
    const uint32_t a = vtos::tickMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(uint32_t(vtos::tickMs() - a), 15u);
}

TEST(SerialPorts, ComNamesMapToTheMachinesTtySAndOthersStayUnderDev)
{
    const struct
    {
        const char* name;
        const char* path;
    } cases[] = {{"COM1", "/dev/ttyS0"},     {"COM12", "/dev/ttyS11"}, {"COM255", "/dev/ttyS254"},
                 {"COM0", "/dev/COM0"},      {"COMx", "/dev/COMx"},    {"ttyUSB0", "/dev/ttyUSB0"},
                 {"COM1234", "/dev/COM1234"}};
    // COMn becomes /dev/ttyS(n-1) for n from 1 to 255. COM0, COM1234 and names that are not
    // numbered stay as given under /dev.
    for (const auto& c : cases)
        EXPECT_EQ(vtos::serialDevicePath(c.name), c.path) << c.name;
    // Names that would reach outside /dev are refused before anything is opened.
    EXPECT_EQ(vtos::serialOpen("../tmp/x"), -1);
    // An empty name also fails with -1, and closing handle -1 returns false.
    EXPECT_EQ(vtos::serialOpen(""), -1);
    EXPECT_FALSE(vtos::serialClose(-1));
}
