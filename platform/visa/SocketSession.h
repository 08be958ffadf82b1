// A raw-socket VISA session: a TCP connection to a port of the local machine. Only loopback
// addresses are opened; the station talks to nothing else over sockets.
#pragma once

#include "VisaSession.h"

#include <memory>
#include <mutex>
#include <string>

class SocketSession : public VisaSession
{
public:
    ~SocketSession() override;

    // Connects within the timeout; VI_ERROR_RSRC_NFOUND when nothing listens, the host is not
    // a loopback address, or the timeout passes.
    static ViStatus open(const std::string& host, const std::string& port, ViUInt32 timeoutMs,
                         std::unique_ptr<VisaSession>& session);

    ViStatus write(const unsigned char* data, size_t count, ViUInt32* written) override;
    // Ends at the termination character when enabled, when the buffer is full, or (without the
    // termination character) with whatever one arrival brought; VI_ERROR_TMO after the timeout
    // with the bytes received so far.
    ViStatus read(unsigned char* buffer, size_t count, ViUInt32* got) override;
    ViStatus clear() override;

private:
    explicit SocketSession(int fd) : m_fd(fd) {}

    // Waits for the socket to be ready; false when the time is up.
    bool waitFor(short events, long long remainingMs) const;

    std::mutex m_mutex;
    int m_fd = -1;
    std::string m_received; // bytes past the end of the last read
};
