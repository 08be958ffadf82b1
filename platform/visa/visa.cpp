// The VISA calls over one table of open sessions. A resource manager's session owns the
// instrument sessions opened through it and closes them with itself.
#include "visa.h"

#include "BenchFile.h"
#include "SimBench.h"
#include "SimInstrumentSession.h"
#include "SocketSession.h"
#include "VisaFormat.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// A null io marks a resource manager; managers have owner VI_NULL.
struct Entry
{
    std::shared_ptr<VisaSession> io; // null for a resource manager
    ViSession owner = VI_NULL;       // the resource manager it was opened through
};

// Maps session ids to entries under one mutex. Ids start at 1 and only grow, so a closed id is
// never handed out again. Lookups hand out shared_ptr copies, so a call already running keeps its
// session alive after viClose.
class SessionTable
{
public:
    ViSession add(Entry entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const ViSession id = m_next++;
        m_entries.emplace(id, std::move(entry));
        return id;
    }

    bool isManager(ViSession id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_entries.find(id);
        return it != m_entries.end() && !it->second.io;
    }

    std::shared_ptr<VisaSession> io(ViSession id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_entries.find(id);
        return it != m_entries.end() ? it->second.io : nullptr;
    }

    // Removes the session (and, for a manager, every session it owns); the I/O objects are
    // released after the lock, when no call uses them any more.
    bool remove(ViSession id)
    {
        // Declared before the lock guard, so it is destroyed after the mutex is released and the
        // sessions' destructors, which close sockets, run outside the lock.
        std::vector<std::shared_ptr<VisaSession>> released;
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_entries.find(id);
        if (it == m_entries.end())
            return false;
        if (!it->second.io) {
            // Only a manager's close cascades: every entry it owns is released with it.
            for (auto e = m_entries.begin(); e != m_entries.end();) {
                if (e->second.owner == id) {
                    released.push_back(e->second.io);
                    e = m_entries.erase(e);
                } else {
                    ++e;
                }
            }
        }
        released.push_back(it->second.io);
        m_entries.erase(id);
        return true;
    }

private:
    std::mutex m_mutex;
    std::map<ViSession, Entry> m_entries;
    ViSession m_next = 1;
};

// Built once on first use and never destroyed, so no exit-time destruction order can remove it
// under a call still running.
SessionTable& sessions()
{
    // Leaked like the bench: sessions may be used until the process exits.
    static SessionTable* table = new SessionTable;
    return *table;
}

// Splits on "::" and keeps empty parts; "TCPIP0::host::5025::SOCKET" gives four parts, and a name
// without "::" gives one.
std::vector<std::string> splitResource(const std::string& resource)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = resource.find("::", start);
        parts.push_back(resource.substr(start, at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 2;
    }
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

ViStatus openResource(const std::string& resource, ViUInt32 openTimeout,
                      std::unique_ptr<VisaSession>& io)
{
    const std::string name = vtsim::normaliseResourceName(resource);
    const std::vector<std::string> parts = splitResource(name);
    // A socket resource needs exactly four parts with "SOCKET" last; its port comes from the third
    // part.
    if (startsWith(name, "TCPIP") && parts.size() == 4 && parts[3] == "SOCKET") {
        // The host keeps its case for the resolver.
        const std::vector<std::string> original = splitResource(resource);
        // An open timeout of 0 falls back to the 2000 ms session default.
        return SocketSession::open(original[1], parts[2],
                                   openTimeout > 0 ? openTimeout : VisaSession::kDefaultTimeoutMs,
                                   io);
    }
    // Every other accepted prefix is looked up on the simulated bench; any other prefix is an
    // invalid name.
    if (!startsWith(name, "GPIB") && !startsWith(name, "USB") && !startsWith(name, "TCPIP") &&
        !startsWith(name, "ASRL"))
        return VI_ERROR_INV_RSRC_NAME;

    auto& bench = vtsim::SimBench::instance();
    const std::optional<vtsim::LabInstrument> instrument = bench.instrument(name);
    if (!instrument)
        return VI_ERROR_RSRC_NFOUND;
    // A "refuse" fault set on the instrument's address makes it report busy.
    if (bench.hasFault("refuse", instrument->address))
        return VI_ERROR_RSRC_BUSY;
    io = std::make_unique<SimInstrumentSession>(*instrument);
    return VI_SUCCESS;
}

// Goes through viWrite, so the session lookup applies; the written count is discarded.
ViStatus writeText(ViSession session, const std::string& text)
{
    ViUInt32 written = 0;
    return viWrite(session, reinterpret_cast<const unsigned char*>(text.data()),
                   static_cast<ViUInt32>(text.size()), &written);
}

} // namespace

extern "C" {

ViStatus viOpenDefaultRM(ViSession* resourceManager)
{
    if (resourceManager == nullptr)
        return VI_ERROR_INV_PARAMETER;
    *resourceManager = VI_NULL;
    // A "refuse" fault on "VISA" makes the resource manager itself fail to open.
    if (vtsim::SimBench::instance().hasFault("refuse", "VISA"))
        return VI_ERROR_SYSTEM_ERROR;
    *resourceManager = sessions().add(Entry{});
    return VI_SUCCESS;
}

ViStatus viOpen(ViSession resourceManager, ViConstRsrc resource, ViAccessMode, ViUInt32 openTimeout,
                ViSession* session)
{
    if (session == nullptr)
        return VI_ERROR_INV_PARAMETER;
    *session = VI_NULL;
    // Only manager sessions can open instruments.
    if (!sessions().isManager(resourceManager))
        return VI_ERROR_INV_OBJECT;
    if (resource == nullptr || *resource == '\0')
        return VI_ERROR_INV_RSRC_NAME;
    std::unique_ptr<VisaSession> io;
    const ViStatus status = openResource(resource, openTimeout, io);
    if (status != VI_SUCCESS)
        return status;
    *session = sessions().add(Entry{std::shared_ptr<VisaSession>(std::move(io)), resourceManager});
    return VI_SUCCESS;
}

ViStatus viClose(ViSession session)
{
    // An unknown or already closed id gives VI_ERROR_INV_OBJECT.
    return sessions().remove(session) ? VI_SUCCESS : VI_ERROR_INV_OBJECT;
}

ViStatus viSetAttribute(ViSession session, ViAttr attribute, ViAttrState value)
{
    const auto io = sessions().io(session);
    if (!io)
        return sessions().isManager(session) ? VI_ERROR_NSUP_ATTR : VI_ERROR_INV_OBJECT;
    return io->setAttribute(attribute, value);
}

ViStatus viRead(ViSession session, ViBuf buffer, ViUInt32 count, ViUInt32* returnCount)
{
    // Zeroed first so the count reads 0 on every early error.
    if (returnCount != nullptr)
        *returnCount = 0;
    const auto io = sessions().io(session);
    if (!io)
        return VI_ERROR_INV_OBJECT;
    // A null buffer is allowed only with a count of 0.
    if (buffer == nullptr && count > 0)
        return VI_ERROR_INV_PARAMETER;
    return io->read(buffer, count, returnCount);
}

ViStatus viWrite(ViSession session, ViConstBuf buffer, ViUInt32 count, ViUInt32* returnCount)
{
    if (returnCount != nullptr)
        *returnCount = 0;
    const auto io = sessions().io(session);
    if (!io)
        return VI_ERROR_INV_OBJECT;
    if (buffer == nullptr && count > 0)
        return VI_ERROR_INV_PARAMETER;
    return io->write(buffer, count, returnCount);
}

ViStatus viClear(ViSession session)
{
    const auto io = sessions().io(session);
    return io ? io->clear() : VI_ERROR_INV_OBJECT;
}

ViStatus viPrintf(ViSession session, ViConstString writeFormat, ...)
{
    va_list args;
    va_start(args, writeFormat);
    std::string text;
    const bool ok = VisaFormat::format(writeFormat, &args, text);
    va_end(args);
    if (!ok)
        return VI_ERROR_INV_FMT;
    return writeText(session, text);
}

ViStatus viQueryf(ViSession session, ViConstString writeFormat, ViConstString readFormat, ...)
{
    va_list args;
    // The list holds the write values followed by the read pointers; format consumes exactly the
    // write ones, so scan starts at the first read pointer.
    va_start(args, readFormat);
    std::string text;
    if (!VisaFormat::format(writeFormat, &args, text)) {
        va_end(args);
        return VI_ERROR_INV_FMT;
    }
    ViStatus status = writeText(session, text);
    // Only negative statuses are errors; warnings and successes go on to the read.
    if (status < 0) {
        va_end(args);
        return status;
    }

    // One response message: read until it ends (not merely until the buffer is full).
    std::string reply;
    for (;;) {
        unsigned char chunk[4096];
        ViUInt32 got = 0;
        status = viRead(session, chunk, sizeof chunk, &got);
        reply.append(reinterpret_cast<const char*>(chunk), got);
        // VI_SUCCESS_MAX_CNT means the chunk filled before the message ended, so reading goes on:
        // a 10000-byte reply arrives as 4096, 4096 and 1808. Reading also stops once more than 1
        // MiB (1048576 bytes) has gathered.
        if (status != VI_SUCCESS_MAX_CNT || reply.size() > (1u << 20))
            break;
    }
    if (status < 0) {
        va_end(args);
        return status;
    }
    const int filled = VisaFormat::scan(reply, readFormat, &args);
    va_end(args);
    // A scan that matches only part of the format still returns VI_SUCCESS; only a malformed read
    // format is reported.
    return filled < 0 ? VI_ERROR_INV_FMT : VI_SUCCESS;
}

} // extern "C"
