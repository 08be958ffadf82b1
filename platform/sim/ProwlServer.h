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
// Phase-noise mode reads the ZD600 (the bench's first "ZD" unit) and a second MZ analyzer as one
// cross-correlating system: "PN:VCO:ACTIVE?" takes the ZD600 for Prowl while no other program
// holds it (1), else 0; "SYSTEM:CLOSE" lets it go. The progress poll k after a set-up or a
// centre reads min(F, k x max(1, F / 10)), F the correlation factor. A marker reads the
// strongest carrier at the ZD600's input (its phase noise at the marker's offset) over the
// system's floor: the ZD600's "phaseNoiseDbcHz" (at 100 MHz) + 20 log10(centre / 100 MHz)
// - 5 log10 F. Faults on "prowl": "noSecondDevice" (no second analyzer), "stuck" (progress
// stays 0), "phaseNoise" (dB, with a range of offsets: markers read this much higher there).
//
// One thread serves every client in turn; the state (the analyzer held, the mode, the
// demodulation centre) is the application's and outlives a client. It answers clients of its
// own process only: a connection from another program, another station's included, is closed
// at once.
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
    // The program's server, started once: at the default port, or, when another program holds
    // that port, at a free one, which VT_PROWL_PORT names for this process from then on. The
    // port it listens on; 0 when it could not listen at all.
    static int startDefault();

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
        // Phase-noise mode: the correlation factor, progress polls since the last set-up or
        // centre, the centre and the marker's offset.
        int pnFactor = 1;
        int pnPolls = 0;
        double pnCentreHz = 1e9;
        double pnMarkerHz = 1e3;
    };

private:
    void serve();
    bool listenOn(int port);
    // Starts the serving thread over the listening socket.
    bool startServing();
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
