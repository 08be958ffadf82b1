// What a unit or instrument keeps across close, reopen and a new VISA session: written
// corrections and DACs, coarse tune, cal sets, analyzer settings. Keyed by owner (a unit id
// "<family>:<serial>" or a VISA address) and a name. Thread-safe; emptied only when the bench
// is reset or loaded.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vtsim {

class StateStore
{
public:
    void setNumber(const std::string& owner, const std::string& key, double value);
    std::optional<double> number(const std::string& owner, const std::string& key) const;
    double number(const std::string& owner, const std::string& key, double fallback) const;
    // Adds to a number (0 when unset) in one step and returns the sum.
    double add(const std::string& owner, const std::string& key, double delta);

    void setText(const std::string& owner, const std::string& key, const std::string& value);
    std::optional<std::string> text(const std::string& owner, const std::string& key) const;

    // A text that one owner at a time holds: sets it when unset or already this value (true),
    // else leaves it (false). releaseText erases it only when it still holds the value.
    bool claimText(const std::string& owner, const std::string& key, const std::string& value);
    void releaseText(const std::string& owner, const std::string& key, const std::string& value);

    void setBlob(const std::string& owner, const std::string& key,
                 std::vector<unsigned char> value);
    std::optional<std::vector<unsigned char>> blob(const std::string& owner,
                                                   const std::string& key) const;

    void erase(const std::string& owner, const std::string& key);
    void clear();

private:
    struct Entry
    {
        std::optional<double> number;
        std::optional<std::string> text;
        std::optional<std::vector<unsigned char>> blob;
    };
    const Entry* find(const std::string& owner, const std::string& key) const;

    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, Entry> m_entries;
};

} // namespace vtsim
