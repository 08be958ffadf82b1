// The Prowl analysis application as the bench runs it: a SCPI server on the loopback interface
// (port 5025, or VT_PROWL_PORT) that connects the bench's MZ analyzers by serial, switches
// measurement modes and demodulates what the bench's sources put into the connected analyzer:
// a spread carrier near the demodulation centre whose width is the symbol rate set, within 10 %.
// Its commands are one table (kCommands in ProwlServer.cpp): suites that need more add rows.
//
// Faults on "prowl": "missing" (nothing listens), "refuse" (it connects no analyzer),
// "inactive" (a connected analyzer never becomes active), "garble" (replies do not parse).
// The bench file's "prowl" section may set "activeAfterPolls" (default 3), and "identity" or
// "instReply" to answer "*IDN?" or ":INST?" with a fixed text.
//
// One thread serves every client in turn; the state (the analyzer held, the mode, the
// demodulation centre) is the application's and outlives a client.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vtsim {

class ProwlServer
{
public:
    ProwlServer() = default;
    ~ProwlServer();
    ProwlServer(const ProwlServer&) = delete;
    ProwlServer& operator=(const ProwlServer&) = delete;

    // Listens on 127.0.0.1 at the port (0: a free one); false when it cannot be bound.
    bool start(int port);
    // Ends the thread and closes every socket, within a fraction of a second.
    void stop();
    // The port it listens on; 0 when not started.
    int port() const { return m_port; }

    // VT_PROWL_PORT when set to a port number, else 5025.
    static int defaultPort();
    // The program's server at the default port, started once; false when the port was taken.
    static bool startDefault();

    // One command line as the application answers it (without the line end); empty when it
    // gives no reply. Public for the tests of its command table.
    std::string answer(const std::string& line);

    // Every command line received, for the tests.
    std::vector<std::string> received() const;

    struct State
    {
        long long heldSerial = 0; // the MZ analyzer connected, 0: none
        int activePolls = 0;      // ACTive? polls since it was connected
        bool active = false;      // it has come up: the identity carries it
        std::string mode = "SA";
        double ddemodCentreHz = 1e9;
        double ddemodSymbolRateHz = 0.0; // 0: none set, any symbol rate is taken
    };

private:
    void serve();
    bool listenOn(int port);
    void closeListener();

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    int m_listenFd = -1;
    int m_wakeFds[2] = {-1, -1};
    int m_port = 0;
    mutable std::mutex m_stateMutex;
    State m_state;
    std::vector<std::string> m_received;
};

} // namespace vtsim
