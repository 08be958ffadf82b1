/*
 * Looks the model text up in a table indexed by the enum's value, so the table's order must follow
 * the enum's numbering; a value outside 0–32 gives an empty string.
 */
#include "core/DeviceName.h"

#include <array>

namespace {

// An initializer list shorter than kDeviceNameCount would leave null pointers at the end; a longer
// one does not compile.
constexpr std::array<const char*, kDeviceNameCount> kModelNames = {
    "KR80A",         "KR80C",
    "KR80D",         "QDX7800",
    "ZD600",         "Phase Noise Test System",
    "JDLT-7",        "TWX3",
    "TWX70",         "LT12A",
    "LT12B",         "LT390A",
    "LT390B",        "MZ700A",
    "MZ700B",        "MZ700C",
    "MZ860B",        "MZ860B",
    "MZ860C",        "MZ860C",
    "NV290",         "HW17A",
    "HW380A",        "YLM700",
    "XKD37A",        "XKD80A",
    "XKD900A",       "VORTA Forward",
    "VORTA Reverse", "SP6T",
    "Agilent 8769M", "Agilent 8769M for MZ700s (<= 20 GHz)",
    "SP6T",
};

} // namespace

QString deviceModelName(DeviceName name)
{
    const int value = static_cast<int>(name);
    if (!isValidDeviceName(value))
        return {};
    return QString::fromUtf8(kModelNames[static_cast<size_t>(value)]);
}
