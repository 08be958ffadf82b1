/*
 * Keeps numbers, texts and blobs under (owner, key) pairs, each part of an entry optional and set
 * independently. Every public method takes m_mutex around its access. The locked methods reach
 * m_entries directly or through find, which takes no lock, and the fallback form of number leaves
 * locking to the optional form it calls. Setters create the entry on first use, and erase removes
 * all three parts at once.
 */
#include "StateStore.h"

namespace vtsim {

// Takes no lock: callers must hold m_mutex, and the pointer is only used while it is held.
const StateStore::Entry* StateStore::find(const std::string& owner, const std::string& key) const
{
    const auto it = m_entries.find({owner, key});
    return it != m_entries.end() ? &it->second : nullptr;
}

void StateStore::setNumber(const std::string& owner, const std::string& key, double value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[{owner, key}].number = value;
}

std::optional<double> StateStore::number(const std::string& owner, const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Entry* e = find(owner, key);
    return e != nullptr ? e->number : std::nullopt;
}

double StateStore::number(const std::string& owner, const std::string& key, double fallback) const
{
    // Locks only through the optional overload it calls.
    return number(owner, key).value_or(fallback);
}

double StateStore::add(const std::string& owner, const std::string& key, double delta)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::optional<double>& n = m_entries[{owner, key}].number;
    // A missing number counts as 0: add 2 to a fresh key gives 2, then adding 5 gives 7.
    n = n.value_or(0.0) + delta;
    return *n;
}

void StateStore::setText(const std::string& owner, const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[{owner, key}].text = value;
}

bool StateStore::claimText(const std::string& owner, const std::string& key,
                           const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry& e = m_entries[{owner, key}];
    // The claim fails only when a different text is held; claiming the same value again succeeds.
    if (e.text && *e.text != value)
        return false;
    e.text = value;
    return true;
}

void StateStore::releaseText(const std::string& owner, const std::string& key,
                             const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find({owner, key});
    // Only the holder's value clears the text; the entry's number and blob stay.
    if (it != m_entries.end() && it->second.text == value)
        it->second.text.reset();
}

std::optional<std::string> StateStore::text(const std::string& owner, const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Entry* e = find(owner, key);
    return e != nullptr ? e->text : std::nullopt;
}

void StateStore::setBlob(const std::string& owner, const std::string& key,
                         std::vector<unsigned char> value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[{owner, key}].blob = std::move(value);
}

std::optional<std::vector<unsigned char>> StateStore::blob(const std::string& owner,
                                                           const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Entry* e = find(owner, key);
    return e != nullptr ? e->blob : std::nullopt;
}

void StateStore::erase(const std::string& owner, const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Removes the number, text and blob together.
    m_entries.erase({owner, key});
}

void StateStore::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

} // namespace vtsim
