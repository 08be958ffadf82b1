#include "instruments/lab/Prowl.h"

#include "BenchFile.h"
#include "ProwlServer.h"
#include "ScriptedPrompts.h"
#include "SimBench.h"
#include "vt_os.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

using vtsim::ProwlServer;
using vtsim::SimBench;

namespace {

constexpr int kMzSerial = 70342; // the default bench's MZ unit

// A Prowl of the bench on a free port, which the client is pointed at.
class ProwlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SimBench::instance().reset();
        ASSERT_TRUE(server.start(0));
        qputenv("VT_PROWL_PORT", QByteArray::number(server.port()));
    }
    void TearDown() override
    {
        server.stop();
        qunsetenv("VT_PROWL_PORT");
        SimBench::instance().reset();
    }

    // The default bench with this "prowl" section.
    static void useProwlSection(const nlohmann::json& section)
    {
        nlohmann::json bench = nlohmann::json::parse(vtsim::BenchFile::builtInText());
        bench["prowl"] = section;
        ASSERT_TRUE(SimBench::instance().load(bench.dump()));
    }

    // Faults that change whether Prowl listens are seen by its thread within a poll.
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

    // Writes reach Prowl on its own thread: the count once the line has come (or 1 s passed).
    int countOnceArrived(const std::string& line) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (count(line) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return count(line);
    }

    int count(const std::string& line) const
    {
        const auto lines = server.received();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    ProwlServer server;
    ScriptedPrompts prompts;
};

} // namespace

TEST_F(ProwlTest, ConnectsTheWantedAnalyzerAndReleasesItOnClose)
{
    Prowl prowl;
    ASSERT_TRUE(prowl.open());
    EXPECT_TRUE(prowl.connected);
    EXPECT_EQ(Prowl::resourceName(),
              "TCPIP0::localhost::" + QByteArray::number(server.port()) + "::SOCKET");
    // Prowl holds no analyzer: the identity does not carry the serial, the release answers 0
    // (and is read, so the replies stay in step), and the analyzer is active on the 3rd poll.
    EXPECT_FALSE(prowl.identify(kMzSerial));
    EXPECT_TRUE(prowl.connectDevice(kMzSerial));
    EXPECT_EQ(prowl.manufacturer, "Veltrace");
    EXPECT_EQ(prowl.serial, kMzSerial);
    EXPECT_EQ(count("SYSTEM:DEVICE:DISCONNECT?"), 1);
    EXPECT_EQ(count(":SYSTem:DEVice:ACTive?"), 3);
    // Already connected: nothing more is asked.
    EXPECT_TRUE(prowl.connectDevice(kMzSerial));
    EXPECT_EQ(count("SYSTEM:DEVICE:CONNECT? 70342"), 1);

    prowl.setContinuous(false);
    EXPECT_EQ(countOnceArrived("INIT:CONT OFF"), 1);
    EXPECT_EQ(prowl.queryInt(QStringLiteral("*OPC?")), 1);
    EXPECT_TRUE(prowl.queryBool(QStringLiteral("*OPC?")));
    EXPECT_DOUBLE_EQ(prowl.queryDouble(QStringLiteral("*OPC?")), 1.0);

    prowl.close();
    EXPECT_EQ(countOnceArrived("SYSTEM:CLOSE"), 1);
    EXPECT_EQ(server.answer("SYST:DEV:DISC?"), "0"); // released
    EXPECT_EQ(prowl.session, 0u);
    // A new session connects again.
    ASSERT_TRUE(prowl.open());
    EXPECT_TRUE(prowl.connectDevice(kMzSerial));
    EXPECT_EQ(server.answer("SYST:DEV:DISC?"), "1");
}

TEST_F(ProwlTest, AnAnalyzerActiveOnlyAfterThe22ndPollIsNotConnected)
{
    for (const int polls : {22, 23}) {
        SCOPED_TRACE(polls);
        useProwlSection({{"activeAfterPolls", polls}});
        const int before = count(":SYSTem:DEVice:ACTive?");
        Prowl prowl;
        ASSERT_TRUE(prowl.open());
        EXPECT_EQ(prowl.connectDevice(kMzSerial), polls == 22);
        EXPECT_EQ(count(":SYSTem:DEVice:ACTive?") - before, 22);
        prowl.close();
    }
}

TEST_F(ProwlTest, IdentitiesOfAnotherMakerOrWithFewFieldsAreRefused)
{
    struct Case
    {
        const char* identity;
        QString manufacturer; // what the client keeps
        int serial;
    };
    const Case cases[] = {
        {"VELTRACE,MZ700,70342,5.3.0", "VELTRACE", kMzSerial},
        {"Veltrace,MZ700,70342", "", 0},
        {"Veltrace,MZ700,70343,5.3.0", "Veltrace", 70343},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identity);
        useProwlSection({{"identity", c.identity}});
        Prowl prowl;
        ASSERT_TRUE(prowl.open());
        EXPECT_FALSE(prowl.identify(kMzSerial));
        EXPECT_EQ(prowl.manufacturer, c.manufacturer);
        EXPECT_EQ(prowl.serial, c.serial);
    }
}

TEST_F(ProwlTest, ModesAreTakenOnlyWhenProwlAnswersTheirLowerCaseName)
{
    Prowl prowl;
    ASSERT_TRUE(prowl.open());
    EXPECT_TRUE(prowl.setMode(ProwlModeHarmonics));
    EXPECT_EQ(server.received().back(), ":INST HARMonics; :INST?");
    EXPECT_TRUE(prowl.setMode(ProwlModeDDEMOD));
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(Prowl::modeKeyword(11), QString());

    useProwlSection({{"instReply", "Harmonics"}});
    EXPECT_FALSE(prowl.setMode(ProwlModeHarmonics));
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().title, "Error");
    EXPECT_EQ(prompts.last().text, "Prowl could not switch to required mode.");
}

TEST_F(ProwlTest, DemodulationGivesTheEvmOfAModulatedCarrierAtTheCentre)
{
    SimBench::instance().useSetup("direct-single", {{"dut", "@MZ"}});
    vtsim::Source carrier;
    carrier.id = "GPIB0::19::INSTR";
    carrier.port = "sigGen";
    carrier.frequencyHz = 1e9;
    carrier.levelDbm = -10.0;
    carrier.modulation.kind = "QAM";
    carrier.modulation.order = 16;
    carrier.modulation.symbolRateHz = 1e6;
    SimBench::instance().setSource(carrier);

    Prowl prowl;
    ASSERT_TRUE(prowl.open());
    ASSERT_TRUE(prowl.connectDevice(kMzSerial));
    struct Case
    {
        double centreHz;
        double evm;
    };
    for (const Case c : {Case{1e9, 1.2}, Case{1e9 + 0.9e6, 1.2}, Case{1.1e9, 99.0}}) {
        SCOPED_TRACE(c.centreHz);
        prowl.write(QString::asprintf("DDEMOD:FREQ:CENTER %f", c.centreHz));
        double results[14];
        prowl.fetchDdemod(results);
        EXPECT_DOUBLE_EQ(results[0], c.evm);
        EXPECT_FALSE(std::isnan(results[13]));
    }
    EXPECT_EQ(count(":INIT; *OPC?"), 6);

    SimBench::instance().setFault("garble", "prowl");
    double results[14];
    prowl.fetchDdemod(results);
    for (const double v : results)
        EXPECT_TRUE(std::isnan(v));
}

// The symbol rate written is kept (across a release of the analyzer too): only a carrier
// spread over that rate, within 10 %, is demodulated; any other reads as noise.
TEST_F(ProwlTest, DemodulationTakesOnlyACarrierOfTheSymbolRateSet)
{
    SimBench::instance().useSetup("direct-single", {{"dut", "@MZ"}});
    vtsim::Source carrier;
    carrier.id = "GPIB0::19::INSTR";
    carrier.port = "sigGen";
    carrier.frequencyHz = 1e9;
    carrier.levelDbm = -10.0;
    carrier.modulation.kind = "QAM";
    carrier.modulation.symbolRateHz = 1e6;
    carrier.modulation.evmPercent = 1.7;
    SimBench::instance().setSource(carrier);
    ASSERT_EQ(server.answer("SYSTEM:DEVICE:CONNECT? 70342"), "1");
    ASSERT_EQ(server.answer("DDEMOD:FREQ:CENTER 1000000000.000000"), "");
    auto evm = [this] { return std::atof(server.answer(":FETCH:DDEMOD? 1,2,3").c_str()); };
    struct Case
    {
        const char* rate;
        double evm;
    };
    for (const Case c : {Case{"1MHz", 1.7}, Case{"1.09 MHz", 1.7}, Case{"950kHz", 1.7},
                         Case{"1e6", 1.7}, Case{"4MHz", 99.0}, Case{"1.12MHz", 99.0},
                         Case{"0.89mhz", 99.0}, Case{"1MHz", 1.7}}) {
        SCOPED_TRACE(c.rate);
        server.answer(std::string("DDEMOD:SRATE ") + c.rate);
        EXPECT_DOUBLE_EQ(evm(), c.evm);
    }
    // A rate that is none leaves the one set.
    for (const char* text : {"fast", "", "-1MHz", "4 parsecs"}) {
        server.answer(std::string("DDEMOD:SRATE ") + text);
        EXPECT_DOUBLE_EQ(evm(), 1.7) << text;
    }
    server.answer("DDEMOD:SRATE 4MHz");
    server.answer("SYSTEM:DEVICE:DISCONNECT?");
    ASSERT_EQ(server.answer("SYSTEM:DEVICE:CONNECT? 70342"), "1");
    EXPECT_DOUBLE_EQ(evm(), 99.0);
}

TEST_F(ProwlTest, FaultsOfTheApplicationFailTheirStep)
{
    auto& bench = SimBench::instance();
    {
        bench.setFault("missing", "prowl");
        settle();
        Prowl prowl;
        EXPECT_FALSE(prowl.open());
        EXPECT_FALSE(prowl.connected);
        bench.clearFaults();
        settle();
        EXPECT_TRUE(prowl.open());
    }
    {
        bench.setFault("refuse", "prowl");
        Prowl prowl;
        ASSERT_TRUE(prowl.open());
        EXPECT_FALSE(prowl.connectDevice(kMzSerial));
        EXPECT_EQ(count(":SYSTem:DEVice:ACTive?"), 0);
        bench.clearFaults();
        // An analyzer the bench does not have is refused as well.
        EXPECT_FALSE(prowl.connectDevice(12345));
    }
    {
        bench.setFault("inactive", "prowl");
        Prowl prowl;
        ASSERT_TRUE(prowl.open());
        EXPECT_FALSE(prowl.connectDevice(kMzSerial));
        bench.clearFaults();
    }
    // An unknown query gets no reply: the read times out empty.
    Prowl prowl;
    ASSERT_TRUE(prowl.open());
    EXPECT_EQ(prowl.query(QStringLiteral("NO:SUCH?")), QString());
    EXPECT_EQ(prowl.queryInt(QStringLiteral("*OPC?")), 1);
}

TEST_F(ProwlTest, AnAbortEndsTheWaitForAnActiveAnalyzerAndTheServerStopsAtOnce)
{
    SimBench::instance().setFault("inactive", "prowl");
    const double scale = vtos::timeScale();
    vtos::setTimeScale(1.0);
    std::atomic<bool> abort{false};
    bool connected = true;
    std::chrono::steady_clock::time_point returned;
    std::thread worker([&] {
        const vtos::ThreadCancelScope cancel([&abort] { return abort.load(); });
        Prowl prowl;
        if (prowl.open())
            connected = prowl.connectDevice(kMzSerial);
        returned = std::chrono::steady_clock::now();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto aborted = std::chrono::steady_clock::now();
    abort = true;
    worker.join();
    vtos::setTimeScale(scale);
    EXPECT_LT(returned - aborted, std::chrono::seconds(1));
    EXPECT_FALSE(connected);

    // A client still connected does not hold the server up.
    Prowl idle;
    ASSERT_TRUE(idle.open());
    const auto start = std::chrono::steady_clock::now();
    server.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(ProwlTest, PhaseNoiseModeTakesTheTestSetOnlyWhileNoProgramHoldsIt)
{
    auto& state = SimBench::instance().state();
    EXPECT_EQ(server.answer("PN:VCO:ACTIVE?"), "1");
    EXPECT_EQ(state.text("ZD:60021", "heldBy").value_or(""), "prowl");
    EXPECT_EQ(server.answer("PN:VCO:ACTIVE?"), "1"); // still Prowl's
    server.answer("SYSTEM:CLOSE");
    EXPECT_FALSE(state.text("ZD:60021", "heldBy").has_value());

    state.setText("ZD:60021", "heldBy", "zd_api");
    EXPECT_EQ(server.answer("PN:VCO:ACTIVE?"), "0");
    server.answer("SYSTEM:CLOSE"); // lets go only of what Prowl holds
    EXPECT_EQ(state.text("ZD:60021", "heldBy").value_or(""), "zd_api");

    EXPECT_EQ(server.answer("PN:XCORR:DEVICE:ACTIVE?"), "1");
    SimBench::instance().setFault("noSecondDevice", "prowl");
    EXPECT_EQ(server.answer("PN:XCORR:DEVICE:ACTIVE?"), "0");
}

TEST_F(ProwlTest, CorrelationProgressRisesInTenthsOfTheFactorAndRestartsWithACentre)
{
    const struct
    {
        int factor;
        std::vector<int> polls;
    } cases[] = {
        {1, {1, 1}},
        {100, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100}},
        {5, {1, 2, 3, 4, 5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        server.answer("PN:XCORR:FACTOR " + std::to_string(c.factor));
        for (const int expected : c.polls)
            EXPECT_EQ(server.answer("PN:XCORR:MEAS:PROGRESS?"), std::to_string(expected));
        server.answer("PN:FREQ:CENTER 1000MHZ");
        EXPECT_EQ(server.answer("PN:XCORR:MEAS:PROGRESS?"), std::to_string(c.polls.front()));
    }
    SimBench::instance().setFault("stuck", "prowl");
    server.answer("PN:FREQ:CENTER 100MHZ");
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(server.answer("PN:XCORR:MEAS:PROGRESS?"), "0");
}

TEST_F(ProwlTest, MarkersReadTheCarrierAtTheTestSetOverTheCorrelatedFloor)
{
    const auto marker = [this](double offsetHz) {
        server.answer("CALC:PN:MARK:X " + std::to_string(offsetHz) + "Hz");
        return std::stod(server.answer("CALC:PN:MARK:Y?"));
    };
    // Nothing at the input: the floor, the test set's profile at 100 MHz lowered by the factor.
    server.answer("PN:XCORR:FACTOR 100");
    server.answer("PN:FREQ:CENTER 100MHZ");
    const std::pair<double, double> floorAt100MHz[] = {
        {1e3, -138}, {1e4, -158}, {1e5, -168}, {1e6, -172}, {1e7, -172}};
    for (const auto& [offset, dbcHz] : floorAt100MHz)
        EXPECT_NEAR(marker(offset), dbcHz, 0.1) << offset;
    // The floor rises with the centre.
    server.answer("PN:FREQ:CENTER 1GHZ");
    EXPECT_NEAR(marker(1e4), -138.0, 0.1);

    // A carrier at the test set's input: its phase noise over the floor.
    vtsim::Source carrier;
    carrier.id = "test";
    carrier.port = "zd";
    carrier.frequencyHz = 1e9;
    carrier.levelDbm = -2;
    carrier.phaseNoiseDbcHz = -100.0;
    SimBench::instance().setSource(carrier);
    server.answer("PN:XCORR:FACTOR 1");
    for (const char* centre : {"PN:FREQ:CENTER 100MHZ", "PN:FREQ:CENTER 3000MHZ"}) {
        SCOPED_TRACE(centre);
        server.answer(centre);
        for (const double offset : {1e4, 3e4, 1e5, 3e5, 1e6, 3e6, 1e7})
            EXPECT_NEAR(marker(offset), -100.0, 0.1) << offset;
    }
    // A marker fault raises the readings in its range of offsets only.
    vtsim::Fault raised;
    raised.name = "phaseNoise";
    raised.target = "prowl";
    raised.value = 20.0;
    raised.minHz = 0.9e6;
    raised.maxHz = 1.1e6;
    SimBench::instance().setFault(raised);
    EXPECT_NEAR(marker(1e6), -80.0, 0.1);
    EXPECT_NEAR(marker(3e5), -100.0, 0.1);
}

// Two stations on one machine: the fixture's server holds the port VT_PROWL_PORT names, as the
// first station's does. The second station's own analysis application takes a free port, which
// its client then reaches; the first one's bench never hears of it.
TEST_F(ProwlTest, AStationWhosePortIsHeldListensOnAFreeOneAndReachesItsOwnBench)
{
    const int held = server.port();
    const int own = ProwlServer::startDefault();
    ASSERT_GT(own, 0);
    EXPECT_NE(own, held);
    EXPECT_EQ(ProwlServer::defaultPort(), own);
    EXPECT_EQ(ProwlServer::startDefault(), own); // started once

    Prowl prowl;
    ASSERT_TRUE(prowl.open());
    EXPECT_EQ(Prowl::resourceName(), "TCPIP0::localhost::" + QByteArray::number(own) + "::SOCKET");
    EXPECT_TRUE(prowl.query(QStringLiteral("*IDN?")).startsWith(QStringLiteral("Veltrace")));
    prowl.close();
    EXPECT_TRUE(server.received().empty());
}

// Another program (another station, here a child process) that reaches a station's port gets its
// connection closed without an answer; the station's own client is answered.
TEST_F(ProwlTest, AClientOfAnotherProcessIsNeverAnswered)
{
    const int port = server.port();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(2);
        const char line[] = "*IDN?\n";
        ::send(fd, line, sizeof line - 1, MSG_NOSIGNAL);
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 5000) != 1)
            ::_exit(3); // neither an answer nor a closed connection
        char reply[64];
        ::_exit(::recv(fd, reply, sizeof reply, 0) > 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 2: not connected, 3: left waiting";
    EXPECT_EQ(count("*IDN?"), 0);

    Prowl prowl;
    ASSERT_TRUE(prowl.open());
    EXPECT_TRUE(prowl.query(QStringLiteral("*IDN?")).startsWith(QStringLiteral("Veltrace")));
    prowl.close();
}
