/*
 * Builds the calibration cache folder and the file names inside it.
 */
#include "CacheFiles.h"

#include "vt_os.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace xkd {

std::string calFilesFolder()
{
    const std::string programData = vtos::programDataFolder();
    if (programData.empty())
        return {};
    const std::filesystem::path folder =
        std::filesystem::path(programData) / "Veltrace" / "cal_files";
    std::error_code error;
    // The error_code overload reports failure instead of throwing; a folder that already exists is
    // not an error.
    std::filesystem::create_directories(folder, error);
    // This also rejects a path that exists but is a regular file rather than a folder.
    if (error || !std::filesystem::is_directory(folder, error))
        return {};
    return folder.string() + '/';
}

std::string cacheFileName(int serial, bool xkd900)
{
    const std::string folder = calFilesFolder();
    if (folder.empty())
        return {};
    char name[32];
    // For example, serial 1234 on an XKD80A gives "00001234.xkd80a_adjust"; the longest int plus
    // the longer suffix still fits in 32 bytes.
    std::snprintf(name, sizeof name, "%08d%s", serial,
                  xkd900 ? ".xkd900_adjust" : ".xkd80a_adjust");
    return folder + name;
}

} // namespace xkd
