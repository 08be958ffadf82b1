/*
 * Each operation holds the one mutex throughout, so a push on one thread and a pop on another
 * never see the deque half-changed; count is only a snapshot.
 */
#include "CommandQueue.h"

namespace xkd {

void CommandQueue::push(const DeviceCommand& command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.push_back(command);
}

bool CommandQueue::pop(DeviceCommand& command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_commands.empty())
        return false;
    command = m_commands.front();
    m_commands.pop_front();
    return true;
}

int CommandQueue::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_commands.size());
}

void CommandQueue::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.clear();
}

} // namespace xkd
