// A first-in first-out queue of device commands between two threads, under one mutex.
#pragma once

#include "DeviceCommand.h"

#include <deque>
#include <mutex>

namespace xkd {

class CommandQueue
{
public:
    void push(const DeviceCommand& command);
    // Takes the oldest command; false when the queue is empty.
    bool pop(DeviceCommand& command);
    int count() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::deque<DeviceCommand> m_commands;
};

} // namespace xkd
