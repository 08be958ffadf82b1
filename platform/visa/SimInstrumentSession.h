// A VISA session to a simulated instrument of the bench (GPIB and USB resources). Each write is
// one message to the instrument; each reply waits to be read, and a read with nothing to read
// times out after the session's timeout, in device time.
#pragma once

#include "SimInstrument.h"
#include "VisaSession.h"

#include <deque>
#include <mutex>
#include <string>

class SimInstrumentSession : public VisaSession
{
public:
    explicit SimInstrumentSession(vtsim::LabInstrument instrument);

    ViStatus write(const unsigned char* data, size_t count, ViUInt32* written) override;
    ViStatus read(unsigned char* buffer, size_t count, ViUInt32* got) override;
    ViStatus clear() override;

private:
    std::mutex m_mutex;
    SimInstrument m_instrument;
    std::deque<std::string> m_replies;
};
