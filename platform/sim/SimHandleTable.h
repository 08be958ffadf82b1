// The one device table of a library stand-in: opaque integer handles to open units. Handles are
// never reused, so a closed handle stays invalid. Thread-safe: the GUI thread may close or abort a
// handle while a worker is inside a call on it (the worker keeps its shared reference).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vtsim {

template <typename T> class SimHandleTable
{
public:
    // The new handle, or -1 when the unit with this id is open already.
    int add(const std::string& unitId, std::shared_ptr<T> unit)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [handle, entry] : entries_) {
            if (entry.first == unitId)
                return -1;
        }
        const int handle = next_++;
        entries_[handle] = {unitId, std::move(unit)};
        return handle;
    }

    std::shared_ptr<T> find(int handle) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = entries_.find(handle);
        return it != entries_.end() ? it->second.second : nullptr;
    }

    // Takes the unit out of the table; null when the handle names none.
    std::shared_ptr<T> remove(int handle)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = entries_.find(handle);
        if (it == entries_.end())
            return nullptr;
        std::shared_ptr<T> unit = std::move(it->second.second);
        entries_.erase(it);
        return unit;
    }

    int openCount() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(entries_.size());
    }

private:
    mutable std::mutex mutex_;
    std::map<int, std::pair<std::string, std::shared_ptr<T>>> entries_;
    int next_ = 0;
};

} // namespace vtsim
