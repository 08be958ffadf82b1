/*
 * Tests a VISA library against two kinds of peers: real TCP sockets on the loopback interface,
 * served one connection at a time by LoopbackServer, and simulated instruments held by the
 * SimBench singleton. Each VisaTest resets the bench and opens a default resource manager before
 * it runs, then closes the manager and resets the bench again, so faults, cabling, supplies and
 * loaded configurations do not carry from one test to the next. Socket tests run a server script
 * in its own thread, which trades lines through receiveLine and sendText while the test drives
 * viWrite and viRead through writeText and readText. The last test checks VisaFormat's formatting
 * and scanning through small variadic wrappers.
 */
#include "visa.h"

#include "SimBench.h"
#include "VisaFormat.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

using vtsim::SimBench;
using Clock = std::chrono::steady_clock;

namespace {

// A one-connection TCP server on the loopback interface that runs a script on the accepted
// socket in its own thread.
class LoopbackServer
{
public:
    explicit LoopbackServer(std::function<void(int)> script)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The value-initialised address leaves port 0, so bind lets the system pick a free port,
        // which getsockname then reads back into m_port.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_listener, 1);
        // The thread captures this; the destructor joins it before any member is closed, so the
        // script never sees a closed descriptor.
        m_thread = std::thread([this, script]() {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd >= 0) {
                // Published through the atomic so the destructor, on the test's thread, can shut
                // down a connection the script is still blocked on.
                m_connection = fd;
                script(fd);
                ::shutdown(fd, SHUT_RDWR); // the client sees the end of the connection
            }
        });
    }

    // Ends a script still waiting for the client (a test that stopped early) too.
    ~LoopbackServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        // Shutting down the accepted socket makes a script blocked in receiveLine see the end of
        // the stream, so the join below can finish.
        if (const int fd = m_connection.load(); fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
        m_thread.join();
        // Closed only after the join, so the script thread is never left holding a closed
        // descriptor.
        if (const int fd = m_connection.load(); fd >= 0)
            ::close(fd);
        ::close(m_listener);
    }

    std::string resource() const
    {
        return "TCPIP0::127.0.0.1::" + std::to_string(m_port) + "::SOCKET";
    }

private:
    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_connection{-1};
    std::thread m_thread;
};

// Reads one byte at a time so it never takes anything past the newline. If the peer closes or recv
// fails, it returns whatever it has, possibly empty and without a newline.
std::string receiveLine(int fd)
{
    std::string line;
    char c = 0;
    while (::recv(fd, &c, 1, 0) == 1) {
        line += c;
        if (c == '\n')
            break;
    }
    return line;
}

// MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE, which
// would end the test process.
void sendText(int fd, const std::string& text)
{
    ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

// The count viWrite reports is dropped; only the status comes back.
ViStatus writeText(ViSession s, const std::string& text)
{
    ViUInt32 n = 0;
    return viWrite(s, reinterpret_cast<ViConstBuf>(text.data()), static_cast<ViUInt32>(text.size()),
                   &n);
}

struct ReadResult
{
    ViStatus status;
    std::string text;
};

// The buffer is trimmed to the count viRead reports, so text holds only what arrived, even on a
// timeout.
ReadResult readText(ViSession s, ViUInt32 count = 255)
{
    std::string buffer(count, '\0');
    ViUInt32 got = 0;
    const ViStatus status = viRead(s, reinterpret_cast<ViBuf>(buffer.data()), count, &got);
    return {status, buffer.substr(0, got)};
}

class VisaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SimBench::instance().reset();
        ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    }
    void TearDown() override
    {
        viClose(rm);
        SimBench::instance().reset();
    }

    ViSession open(const std::string& resource)
    {
        ViSession s = VI_NULL;
        EXPECT_EQ(viOpen(rm, resource.c_str(), VI_NULL, VI_NULL, &s), VI_SUCCESS) << resource;
        return s;
    }

    ViSession rm = VI_NULL;
};

// Passes the address of its own va_list to VisaFormat::scan and returns the number of fields the
// tests expect it to fill.
int scan(const std::string& reply, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int filled = VisaFormat::scan(reply, format, &args);
    va_end(args);
    return filled;
}

std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string out;
    VisaFormat::format(fmt, &args, out);
    va_end(args);
    return out;
}

} // namespace

TEST_F(VisaTest, SocketWritesAndReadsUpToTheTerminationCharacter)
{
    std::string received;
    // The script sends two lines in one send, then holds the connection open until the client's
    // closing line.
    LoopbackServer server([&received](int fd) {
        received = receiveLine(fd);
        sendText(fd, "PONG 1\nSECOND\n");
        receiveLine(fd); // hold the connection until the client is done
    });
    const ViSession s = open(server.resource());
    ASSERT_EQ(viSetAttribute(s, VI_ATTR_TERMCHAR, '\n'), VI_SUCCESS);
    ASSERT_EQ(viSetAttribute(s, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
    ASSERT_EQ(viSetAttribute(s, VI_ATTR_TMO_VALUE, 2000), VI_SUCCESS);

    // Formats to "PING 1\n", which the server script records in received.
    ASSERT_EQ(viPrintf(s, "PING %d\n", 1), VI_SUCCESS);
    const ReadResult first = readText(s);
    EXPECT_EQ(first.status, VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(first.text, "PONG 1\n");
    // What came after the termination character waits for the next read, here in two parts
    // because the buffer is smaller than the line.
    const ReadResult part = readText(s, 4);
    // Four bytes fill the buffer before the terminator, so the read ends on the count: "SECO" with
    // VI_SUCCESS_MAX_CNT, and "ND\n" follows on the next read.
    EXPECT_EQ(part.status, VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(part.text, "SECO");
    EXPECT_EQ(readText(s).text, "ND\n");
    EXPECT_EQ(received, "PING 1\n");
    writeText(s, "BYE\n");
}

TEST_F(VisaTest, SocketReadTimesOutWithWhatArrived)
{
    LoopbackServer server([](int fd) {
        sendText(fd, "PARTIAL");
        receiveLine(fd);
    });
    const ViSession s = open(server.resource());
    // Termination is enabled, but "PARTIAL" has no newline, so the read can end only by the 150 ms
    // timeout, returning the bytes it already has.
    viSetAttribute(s, VI_ATTR_TERMCHAR_EN, VI_TRUE);
    viSetAttribute(s, VI_ATTR_TMO_VALUE, 150);

    const auto start = Clock::now();
    const ReadResult r = readText(s);
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(r.status, VI_ERROR_TMO);
    EXPECT_EQ(r.text, "PARTIAL");
    // 140 ms rather than 150 leaves room for clock granularity; the 3 s bound catches a read that
    // waits far beyond its timeout.
    EXPECT_GE(elapsed, std::chrono::milliseconds(140));
    EXPECT_LT(elapsed, std::chrono::seconds(3));

    // With nothing further sent, a second read times out empty.
    const ReadResult nothing = readText(s);
    EXPECT_EQ(nothing.status, VI_ERROR_TMO);
    EXPECT_TRUE(nothing.text.empty());
    writeText(s, "BYE\n");
}

TEST_F(VisaTest, SocketWithoutTerminationCharacterEndsWithEachArrival)
{
    LoopbackServer server([](int fd) {
        receiveLine(fd);
        sendText(fd, "1,2,3");
        receiveLine(fd);
    });
    // Termination is left off here, so the read ends with VI_SUCCESS as soon as the bytes arrive.
    const ViSession s = open(server.resource());
    writeText(s, "Q?\n");
    const ReadResult r = readText(s);
    EXPECT_EQ(r.status, VI_SUCCESS);
    EXPECT_EQ(r.text, "1,2,3");
    writeText(s, "BYE\n");
}

// A query written right after a command without reply must not wait for the instrument's
// delayed acknowledgement (Nagle's algorithm holds a small send until the previous one is
// acknowledged): the session's socket sends each write at once.
TEST_F(VisaTest, SocketSendsEachWriteAtOnce)
{
    // Written by the server thread and polled here, hence atomic.
    std::atomic<int> clientPort{0};
    LoopbackServer server([&clientPort](int fd) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length);
        clientPort = ntohs(peer.sin_port);
        receiveLine(fd);
    });
    const ViSession s = open(server.resource());
    // The server learns the session's port once it has accepted the connection.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (clientPort.load() == 0 && Clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_NE(clientPort.load(), 0) << "the session never connected";

    // The session's own descriptor: the one of this process bound to the accepted peer's port.
    int noDelay = -1;
    DIR* folder = ::opendir("/proc/self/fd");
    ASSERT_NE(folder, nullptr);
    // The "." and ".." entries are skipped by their first character. The accepted socket's local
    // port is the server's port, not the client's, so only the session's own socket matches. If
    // nothing matches, noDelay stays -1 and the expectation below fails.
    while (const dirent* entry = ::readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (entry->d_name[0] == '.' ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != clientPort.load())
            continue;
        socklen_t size = sizeof noDelay;
        ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size);
    }
    ::closedir(folder);
    EXPECT_GT(noDelay, 0);
    writeText(s, "BYE\n");
}

TEST_F(VisaTest, SocketReportsAClosedPeer)
{
    // The script sends one line and ends, and the server then shuts the socket down, so the second
    // read finds the peer closed.
    LoopbackServer server([](int fd) { sendText(fd, "LAST\n"); });
    const ViSession s = open(server.resource());
    viSetAttribute(s, VI_ATTR_TERMCHAR_EN, VI_TRUE);
    EXPECT_EQ(readText(s).text, "LAST\n");
    EXPECT_EQ(readText(s).status, VI_ERROR_CONN_LOST);
}

TEST_F(VisaTest, SocketOpensOnlyListeningLoopbackPorts)
{
    int port = 0;
    {
        // An empty script: the connection is accepted and shut down at once, and leaving the scope
        // closes the listener, freeing the port.
        LoopbackServer closed([](int) {});
        const std::string r = closed.resource();
        port = std::stoi(r.substr(r.find("1::") + 3));
        ViSession s = VI_NULL;
        ASSERT_EQ(viOpen(rm, r.c_str(), VI_NULL, VI_NULL, &s), VI_SUCCESS);
        viClose(s);
    }
    ViSession s = VI_NULL;
    const std::string nobody = "TCPIP0::127.0.0.1::" + std::to_string(port) + "::SOCKET";
    // The port no longer has a listener, so the open fails and s stays VI_NULL.
    EXPECT_EQ(viOpen(rm, nobody.c_str(), VI_NULL, VI_NULL, &s), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(s, static_cast<ViSession>(VI_NULL));
    // Another machine is never dialled.
    EXPECT_EQ(viOpen(rm, "TCPIP0::192.0.2.1::5025::SOCKET", VI_NULL, VI_NULL, &s),
              VI_ERROR_RSRC_NFOUND);
}

TEST_F(VisaTest, GpibInstrumentAnswersItsIdentityAndCommonCommands)
{
    const ViSession s = open("GPIB0::13::INSTR");
    ASSERT_EQ(writeText(s, "*IDN?"), VI_SUCCESS);
    const ReadResult id = readText(s);
    EXPECT_EQ(id.status, VI_SUCCESS);
    EXPECT_EQ(id.text, "Agilent Technologies,E4418B,GB43312240,A1.08.00\n");

    // The sent text is kept with its terminators, as the command log below shows.
    writeText(s, "*CLS;*RST\r\n");
    writeText(s, "*OPC?");
    EXPECT_EQ(readText(s).text, "1\n");
    writeText(s, "BOGUS:QUERY?");
    writeText(s, "SYST:ERR?");
    // The unknown query leaves this error in the queue, which SYST:ERR? then reads.
    EXPECT_EQ(readText(s).text, "-113,\"Undefined header\"\n");
    EXPECT_EQ(viClear(s), VI_SUCCESS);

    // The bench logs each write to the address in order, exactly as it was sent.
    const auto sent = SimBench::instance().commands("GPIB0::13::INSTR");
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "*IDN?");
    EXPECT_EQ(sent[1], "*CLS;*RST\r\n");
}

TEST_F(VisaTest, AnInstrumentWithoutTheIdentityQueryTimesOut)
{
    // The swept analyzer knows only its own mnemonics.
    const ViSession s = open("GPIB0::18::INSTR");
    viSetAttribute(s, VI_ATTR_TMO_VALUE, 1000);
    writeText(s, "*IDN?");
    EXPECT_EQ(readText(s).status, VI_ERROR_TMO);
    writeText(s, "SER?");
    EXPECT_EQ(readText(s).text, "US43320318\n");
}

TEST_F(VisaTest, ResourceNamesAreMatchedAsTheResourceManagerDoes)
{
    ViSession s = VI_NULL;
    // Lower case, no board number and no INSTR suffix still reach the instrument at address 13,
    // while an address or serial the bench lacks gives VI_ERROR_RSRC_NFOUND.
    EXPECT_EQ(viOpen(rm, "gpib::13", VI_NULL, VI_NULL, &s), VI_SUCCESS);
    EXPECT_EQ(viOpen(rm, "GPIB0::14::INSTR", VI_NULL, VI_NULL, &s), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(viOpen(rm, "USB0::0x2A8D::0x2C18::NOSUCH::0::INSTR", VI_NULL, VI_NULL, &s),
              VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(viOpen(rm, "USB0::0x2A8D::0x2C18::MY55410001::0::INSTR", VI_NULL, VI_NULL, &s),
              VI_SUCCESS);
    EXPECT_EQ(viOpen(rm, "", VI_NULL, VI_NULL, &s), VI_ERROR_INV_RSRC_NAME);
    EXPECT_EQ(viOpen(rm, "nonsense", VI_NULL, VI_NULL, &s), VI_ERROR_INV_RSRC_NAME);
    // 12345 is not an open resource manager, so the call fails on the object, not on the name.
    EXPECT_EQ(viOpen(12345, "GPIB0::13::INSTR", VI_NULL, VI_NULL, &s), VI_ERROR_INV_OBJECT);
}

TEST_F(VisaTest, BenchFaultsMakeAnInstrumentRefuseFallSilentOrGoOffline)
{
    auto& bench = SimBench::instance();
    ViSession s = VI_NULL;
    bench.setFault("refuse", "GPIB0::13::INSTR");
    // "refuse" acts at open time; clearFaults lets the next open go through.
    EXPECT_EQ(viOpen(rm, "GPIB0::13::INSTR", VI_NULL, VI_NULL, &s), VI_ERROR_RSRC_BUSY);
    bench.clearFaults();

    s = open("GPIB0::13::INSTR");
    bench.setFault("silent", "GPIB0::13::INSTR");
    viSetAttribute(s, VI_ATTR_TMO_VALUE, 5000);
    // A silent instrument accepts the write and then never answers.
    EXPECT_EQ(writeText(s, "*IDN?"), VI_SUCCESS);
    const auto start = Clock::now();
    EXPECT_EQ(readText(s).status, VI_ERROR_TMO);
    // 5 s of device time at the tests' time scale.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(40));

    bench.setFault("offline", "GPIB0::13::INSTR");
    EXPECT_LT(writeText(s, "*IDN?"), 0);

    // Cleared first so "offline" does not hide the effect of "garble".
    bench.clearFaults();
    bench.setFault("garble", "GPIB0::13::INSTR");
    writeText(s, "*IDN?");
    EXPECT_EQ(readText(s).text.find(','), std::string::npos);

    // Aimed at the resource manager itself. The rm opened in SetUp is already open, so TearDown
    // can still close it.
    bench.setFault("refuse", "VISA");
    ViSession other = VI_NULL;
    EXPECT_EQ(viOpenDefaultRM(&other), VI_ERROR_SYSTEM_ERROR);
}

TEST_F(VisaTest, GeneratorOutputReachesThePowerMeterThroughTheBench)
{
    auto& bench = SimBench::instance();
    // The two ports are cabled with 0.5 dB of loss, so a -10 dBm setting reads near -10.5 dBm at
    // the meter.
    bench.connect("sigGen", "powMet", 0.5);
    const ViSession gen = open("GPIB0::19::INSTR");
    const ViSession meter = open("GPIB0::13::INSTR");
    viPrintf(gen, "FREQ:CW %.3f MHZ\r\n", 100.0);
    viPrintf(gen, "POW:LEV %.1f DBM\r\n", -10.0);
    const auto source = bench.source("GPIB0::19::INSTR");
    ASSERT_TRUE(source);
    EXPECT_DOUBLE_EQ(source->frequencyHz, 100e6);

    double dbm = 0;
    ASSERT_EQ(viQueryf(meter, "MEAS? %.2f\r\n", "%lf", -10.0, &dbm), VI_SUCCESS);
    // Cabled with 0.5 dB; harmonics add next to nothing.
    EXPECT_NEAR(dbm, -10.5, 0.15);

    // A 3 dB gain error on the meter moves the same -10.5 dBm up to about -7.5 dBm.
    bench.setFault("gainError", "GPIB0::13::INSTR", 3.0);
    ASSERT_EQ(viQueryf(meter, "FETC1:POW:AC?\r\n", "%lf", &dbm), VI_SUCCESS);
    EXPECT_NEAR(dbm, -7.5, 0.15);

    double maxHz = 0;
    viQueryf(gen, "FREQ:CW? MAX;", "%lf", &maxHz);
    EXPECT_DOUBLE_EQ(maxHz, 6e9);
    // Another session to the generator finds its output as it was.
    const ViSession again = open("GPIB0::19::INSTR");
    // Output state belongs to the bench's instrument, not the session, so this session sees the
    // frequency the first one set.
    viPrintf(again, "POW:LEV %.1f DBM\r\n", -20.0);
    EXPECT_DOUBLE_EQ(bench.source("GPIB0::19::INSTR")->frequencyHz, 100e6);
    EXPECT_DOUBLE_EQ(bench.source("GPIB0::19::INSTR")->levelDbm, -20.0);
    viPrintf(gen, "OUTP OFF\n");
    EXPECT_FALSE(bench.source("GPIB0::19::INSTR"));
}

TEST_F(VisaTest, AGeneratorPutsOutNothingOutsideItsFrequencyRange)
{
    // A generator with a lower limit as well, beside the default bench's two.
    ASSERT_TRUE(SimBench::instance().load(R"json({
      "instruments": [
        { "address": "GPIB0::19::INSTR", "kind": "signalGenerator", "model": "N5181A",
          "identity": "Agilent Technologies, N5181A, MY48180415, A.01.80",
          "port": "sigGen", "maxFrequencyHz": 6e9 },
        { "address": "GPIB0::20::INSTR", "kind": "signalGenerator", "model": "83650B",
          "identity": "HEWLETT-PACKARD,83650B,3844A00476,REV 10.0",
          "port": "sigGen2", "maxFrequencyHz": 50e9 },
        { "address": "GPIB0::21::INSTR", "kind": "signalGenerator", "model": "8665B",
          "identity": "HEWLETT-PACKARD,8665B,3438A00123,REV 1.0", "port": "sigGen3",
          "maxFrequencyHz": 6e9, "properties": { "minFrequencyHz": "100e3" } },
        { "address": "GPIB0::13::INSTR", "kind": "powerMeter", "model": "E4418B",
          "identity": "Agilent Technologies,E4418B,GB43312240,A1.08.00", "port": "powMet" }
      ]
    })json"));
    struct Case
    {
        const char* generator;
        const char* port;
        double frequencyHz;
        bool outputs;
    };
    const Case cases[] = {
        {"GPIB0::19::INSTR", "sigGen", 100e6, true},
        {"GPIB0::19::INSTR", "sigGen", 6e9, true},
        {"GPIB0::19::INSTR", "sigGen", 20e9, false},
        {"GPIB0::20::INSTR", "sigGen2", 20e9, true},
        {"GPIB0::20::INSTR", "sigGen2", 51e9, false},
        {"GPIB0::21::INSTR", "sigGen3", 1e6, true},
        {"GPIB0::21::INSTR", "sigGen3", 50e3, false},
    };
    auto& bench = SimBench::instance();
    const ViSession meter = open("GPIB0::13::INSTR");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.generator) + " at " + std::to_string(c.frequencyHz));
        // Disconnected first so that only this case's generator feeds the meter.
        bench.disconnect("powMet");
        bench.connect(c.port, "powMet", 0.0);
        const ViSession gen = open(c.generator);
        viPrintf(gen, "POW:LEV %.1f DBM\r\n", -10.0);
        viPrintf(gen, "FREQ:CW %.1f HZ\r\n", c.frequencyHz);
        viPrintf(gen, "OUTP ON\n");
        double dbm = 0;
        ASSERT_EQ(viQueryf(meter, "MEAS? %.2f\r\n", "%lf", -10.0, &dbm), VI_SUCCESS);
        if (c.outputs)
            EXPECT_NEAR(dbm, -10.0, 0.15);
        else
            EXPECT_LT(dbm, -60.0); // the meter's floor
        // It keeps the frequency it was set to, and puts the tone out again once back in range.
        double setHz = 0;
        viQueryf(gen, "FREQ:CW?\r\n", "%lf", &setHz);
        EXPECT_DOUBLE_EQ(setHz, c.frequencyHz);
        viPrintf(gen, "OUTP OFF\n");
        viClose(gen);
    }
    // Out of range, the output stays off even after OUTP ON. Moving back in range brings the
    // source back with the level set before.
    const ViSession gen = open("GPIB0::19::INSTR");
    viPrintf(gen, "FREQ:CW %.1f HZ\r\n", 20e9);
    viPrintf(gen, "POW:LEV %.1f DBM\r\n", -10.0);
    viPrintf(gen, "OUTP ON\n");
    EXPECT_FALSE(bench.source("GPIB0::19::INSTR"));
    viPrintf(gen, "FREQ:CW %.1f HZ\r\n", 1e9);
    ASSERT_TRUE(bench.source("GPIB0::19::INSTR"));
    EXPECT_DOUBLE_EQ(bench.source("GPIB0::19::INSTR")->levelDbm, -10.0);
}

TEST_F(VisaTest, TheMultimeterReadsTheSupplyNodeItsLeadsAreOn)
{
    auto& bench = SimBench::instance();
    // The node gets 12 V and 0.12 A, which the meter at address 22 reads for the voltage and
    // current queries.
    bench.setSupply("ZD:60021", {12.0, 0.12});
    const ViSession meter = open("GPIB0::22::INSTR");
    const struct
    {
        const char* query;
        double value;
    } cases[] = {{"MEAS:VOLT:DC?\n", 12.0}, {"MEAS:CURR:DC?\n", 0.12}};
    for (const auto& c : cases) {
        double value = 0;
        ASSERT_EQ(viQueryf(meter, c.query, "%lf", &value), VI_SUCCESS);
        // The tolerance is relative: 1e-4 of the expected value.
        EXPECT_NEAR(value, c.value, c.value * 1e-4) << c.query;
    }
    // The meter reads the node's present value, so changing the supply changes the next reading.
    bench.setSupply("ZD:60021", {5.0, 0.05});
    double volts = 0;
    ASSERT_EQ(viQueryf(meter, "MEAS:VOLT:DC?\n", "%lf", &volts), VI_SUCCESS);
    EXPECT_NEAR(volts, 5.0, 5e-4);
}

TEST_F(VisaTest, ClosingTheResourceManagerClosesItsSessions)
{
    const ViSession s = open("GPIB0::13::INSTR");
    // Closing the manager invalidates every session opened through it, so later calls on s fail as
    // invalid objects.
    ASSERT_EQ(viClose(rm), VI_SUCCESS);
    EXPECT_EQ(writeText(s, "*IDN?"), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viClose(s), VI_ERROR_INV_OBJECT);
    // Reopened so that TearDown closes a valid manager.
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
}

TEST(VisaFormat, FormatsAndScansTheDriversFormats)
{
    EXPECT_EQ(format("FREQ %fMHZ; :CONF %fDBM, 1; :READ?\r\n", 1000.0, -31.0),
              "FREQ 1000.000000MHZ; :CONF -31.000000DBM, 1; :READ?\r\n");
    // The width 3 comes from the arguments and pads 7 to "  7"; "%-4s" pads on the right; 2.25 at
    // one decimal prints "2.2"; "%%" gives a literal percent sign.
    EXPECT_EQ(format("%*d|%-4s|%lu|%5.1f%%", 3, 7, "ab", 12ul, 2.25), "  7|ab  |12|  2.2%");

    double values[14] = {};
    std::string reply;
    for (int i = 1; i <= 14; ++i)
        reply += (i > 1 ? "," : "") + std::to_string(i) + ".5";
    // "%,14lf" reads a comma-separated list of up to 14 doubles into the array and counts as a
    // single filled field.
    EXPECT_EQ(scan(reply + "\n", "%,14lf", values), 1);
    EXPECT_DOUBLE_EQ(values[0], 1.5);
    EXPECT_DOUBLE_EQ(values[13], 14.5);

    int opc = 0;
    EXPECT_EQ(scan("+1\n", "%d", &opc), 1);
    EXPECT_EQ(opc, 1);
    char text[256] = {};
    // "%t" takes the whole reply up to its terminator, leaving out the "\r\n".
    EXPECT_EQ(scan("a whole reply\r\n", "%t", text), 1);
    EXPECT_STREQ(text, "a whole reply");
    char bounded[6] = {};
    // The width caps the copy at five characters, so "abcde" plus its null fits the six-byte
    // buffer.
    EXPECT_EQ(scan("abcdefghij\n", "%5t", bounded), 1);
    EXPECT_STREQ(bounded, "abcde");
    // A reply that does not parse fills nothing.
    EXPECT_EQ(scan("garbage", "%d", &opc), 0);
}
