// One open VISA session to an instrument: the attributes every kind shares and the I/O each kind
// does its own way (a TCP socket, a simulated instrument).
#pragma once

#include "ReplyFraming.h"
#include "visa.h"

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

class VisaSession
{
public:
    virtual ~VisaSession() = default;

    virtual ViStatus write(const unsigned char* data, size_t count, ViUInt32* written) = 0;
    virtual ViStatus read(unsigned char* buffer, size_t count, ViUInt32* got) = 0;
    virtual ViStatus clear() = 0;

    ViStatus setAttribute(ViAttr attribute, ViAttrState value);

    static constexpr ViUInt32 kDefaultTimeoutMs = 2000;

protected:
    ViUInt32 timeoutMs() const { return m_timeoutMs.load(); }
    bool termCharEnabled() const { return m_termCharEnabled.load(); }
    unsigned char termChar() const { return m_termChar.load(); }
    ReplyFraming::Termination termination() const { return {termCharEnabled(), termChar()}; }

    // Moves the front of a received message into the caller's buffer. Returns the completion
    // code when the read ends inside the data (termination character, or buffer full) and
    // nothing when all of it was taken.
    std::optional<ViStatus> take(std::string& data, unsigned char* buffer, size_t count,
                                 ViUInt32* got) const;

private:
    std::atomic<ViUInt32> m_timeoutMs{kDefaultTimeoutMs};
    std::atomic<unsigned char> m_termChar{'\n'};
    std::atomic<bool> m_termCharEnabled{false};
};
