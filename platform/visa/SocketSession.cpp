/*
 * Implements the raw socket session: open resolves the host and a numeric port, connects only to
 * loopback addresses with a non-blocking connect bounded by the timeout, and wraps the descriptor
 * in a session. Writes and reads run under one mutex, each with a single deadline for the whole
 * call taken from the session timeout, and every wait polls in short slices so that a cancelled
 * thread stops soon. A read first offers the bytes kept in m_received from earlier arrivals to the
 * reply framing and only then receives more, so bytes past one message are held for the next read;
 * clear drops them.
 */
#include "SocketSession.h"

#include "vt_os.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

bool isLoopback(const sockaddr* address)
{
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) != 0;
    }
    return false;
}

// Milliseconds left until the deadline, clamped to 0 once it has passed; -1 for an infinite
// timeout, which waitFor takes as no deadline at all.
long long remainingMs(Clock::time_point deadline, bool infinite)
{
    if (infinite)
        return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? left : 0;
}

// Connects one address within the time left; the descriptor or -1.
int connectWithin(const addrinfo* a, ViUInt32 timeoutMs)
{
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0)
        return -1;
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        // The connect has finished once the socket turns writable; SO_ERROR then tells a completed
        // connection from a refused one, and a poll timeout also closes the descriptor.
        pollfd p{fd, POLLOUT, 0};
        const int timeout = timeoutMs == VI_TMO_INFINITE ? -1 : static_cast<int>(timeoutMs);
        int error = 0;
        socklen_t length = sizeof error;
        if (::poll(&p, 1, timeout) != 1 ||
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            ::close(fd);
            return -1;
        }
    }
    // Commands go out as they are written, as a VISA socket session sends them by default:
    // with Nagle's algorithm a query written after a command without reply would wait for the
    // instrument's delayed acknowledgement, about 40 ms.
    const int noDelay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    return fd;
}

} // namespace

SocketSession::~SocketSession()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ViStatus SocketSession::open(const std::string& host, const std::string& port, ViUInt32 timeoutMs,
                             std::unique_ptr<VisaSession>& session)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return VI_ERROR_RSRC_NFOUND;
    int fd = -1;
    // Tries the resolved addresses in order, skips non-loopback ones and stops at the first that
    // connects; a host that resolves only to other addresses ends in VI_ERROR_RSRC_NFOUND.
    for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        if (isLoopback(a->ai_addr))
            fd = connectWithin(a, timeoutMs);
    }
    ::freeaddrinfo(found);
    if (fd < 0)
        return VI_ERROR_RSRC_NFOUND;
    session.reset(new SocketSession(fd));
    return VI_SUCCESS;
}

// A negative remaining waits without limit. True only when poll reports the descriptor (ready, or
// with an error or hang-up flag); false on cancellation, the deadline, or a poll failure other
// than EINTR.
bool SocketSession::waitFor(short events, long long remaining) const
{
    // In slices, so that a cancelled wait of the calling thread (an aborted test) ends soon.
    constexpr long long kSliceMs = 20;
    const auto deadline = Clock::now() + std::chrono::milliseconds(remaining < 0 ? 0 : remaining);
    pollfd p{m_fd, events, 0};
    for (;;) {
        if (vtos::cancelled())
            return false;
        long long slice = kSliceMs;
        if (remaining >= 0)
            slice = std::min(slice, remainingMs(deadline, false));
        const int r = ::poll(&p, 1, static_cast<int>(slice));
        if (r < 0 && errno == EINTR)
            continue;
        if (r != 0)
            return r == 1;
        if (remaining >= 0 && Clock::now() >= deadline)
            return false;
    }
}

// Partial sends advance through the data; MSG_NOSIGNAL turns a closed peer into EPIPE instead of a
// signal. The written count holds the bytes sent even when the call fails.
ViStatus SocketSession::write(const unsigned char* data, size_t count, ViUInt32* written)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool infinite = timeoutMs() == VI_TMO_INFINITE;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs());
    size_t sent = 0;
    ViStatus status = VI_SUCCESS;
    while (sent < count) {
        const ssize_t n = ::send(m_fd, data + sent, count - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(POLLOUT, remainingMs(deadline, infinite))) {
                status = VI_ERROR_TMO;
                break;
            }
            continue;
        }
        status = (errno == EPIPE || errno == ECONNRESET) ? VI_ERROR_CONN_LOST : VI_ERROR_IO;
        break;
    }
    if (written != nullptr)
        *written = static_cast<ViUInt32>(sent);
    return status;
}

ViStatus SocketSession::read(unsigned char* buffer, size_t count, ViUInt32* got)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ViUInt32 taken = 0;
    if (got == nullptr)
        got = &taken;
    *got = 0;

    const bool infinite = timeoutMs() == VI_TMO_INFINITE;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs());
    for (;;) {
        // Whatever is already here may end the read.
        if (const auto status =
                ReplyFraming::nextReply(m_received, buffer, count, termination(), got))
            return *status;

        // On timeout the caller still gets whatever was buffered, but the status is always
        // VI_ERROR_TMO.
        if (!waitFor(POLLIN, remainingMs(deadline, infinite))) {
            take(m_received, buffer, count, got);
            return VI_ERROR_TMO;
        }
        char chunk[4096];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            m_received.append(chunk, static_cast<size_t>(n));
            continue;
        }
        // EAGAIN here goes back round to the framing check and another wait.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        // The peer closed: hand out what is left, else report the loss.
        if (!m_received.empty()) {
            // Reached when recv returns 0 or fails otherwise: buffered bytes still count as a
            // successful read.
            take(m_received, buffer, count, got);
            return VI_SUCCESS;
        }
        return VI_ERROR_CONN_LOST;
    }
}

// Discards the buffered bytes and drains what the socket holds right now with non-blocking
// receives, until one would block or the peer has closed; bytes arriving later are kept.
ViStatus SocketSession::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.clear();
    char chunk[4096];
    while (::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT) > 0) {
    }
    return VI_SUCCESS;
}
