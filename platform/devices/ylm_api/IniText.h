// A calibration file as text in the settings store's INI notation: one section of keys in the
// order they are set, byte arrays and date-times in the store's own escaped forms. The unit
// writes its factory calibration with it; nothing of the program's reads or writes it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ylm {

class IniText
{
public:
    explicit IniText(std::string section) : m_section(std::move(section)) {}

    // Keys name their groups with '/', as the store does ("Stimulus/IFBW").
    void setInt(const std::string& key, long long value);
    void setDouble(const std::string& key, double value);
    void setBool(const std::string& key, bool value);
    void setString(const std::string& key, const std::string& value);
    void setBytes(const std::string& key, const std::vector<unsigned char>& value);
    // A UTC date-time, seconds since 1970.
    void setDateTime(const std::string& key, std::int64_t secondsSince1970);

    std::string text() const;

    // A value as the store escapes it: C-like escapes, \x for control and non-ASCII bytes (and
    // for a hex digit right after \0 or \x..), quotes around values with , ; = or outer blanks.
    static std::string escaped(const std::string& value);

private:
    void setRaw(const std::string& key, std::string text);

    std::string m_section;
    std::vector<std::pair<std::string, std::string>> m_lines;
};

} // namespace ylm
