/*
 * Maps each status code to its fixed message by a linear search of a table, falling back to a
 * generic text for any value not listed.
 */
#include "StatusTexts.h"

namespace xkd {
namespace {

struct StatusRow
{
    XkdStatus status;
    const char* text;
};

// The memory-error text ends with a blank: callers compare these texts as they stand.
constexpr StatusRow statusRows[] = {
    {xkdNoError, "Function returned successfully. No error."},
    {xkdNoPendingOperations, "There are no pending operations."},
    {xkdSettingsAdjusted, "One or more of the provided settings were adjusted."},
    {xkdUnableToOpenDevice, "Unable to open device."},
    {xkdInvalidDeviceIndex, "User specified invalid device index."},
    {xkdNullPointer, "One or more required pointer parameters were null."},
    {xkdInvalidParameter, "Required parameter found to have invalid value."},
    {xkdUsbTransferError, "There was a problem during USB data transfer."},
    {xkdWaveformInactive, "The waveform is already inactive."},
    {xkdPatternActive, "The auto pattern output is already active."},
    {xkdInvalidOperation, "Internal invalid operation error."},
    {xkdMemoryError, "Internal memory error. "},
    {xkdFileIoError, "Internal file I/O error."},
};

} // namespace

// The texts are string literals, so the returned pointer stays valid for the whole program and
// must not be freed.
const char* statusText(XkdStatus status)
{
    for (const StatusRow& row : statusRows) {
        if (row.status == status)
            return row.text;
    }
    // Also reached for a value cast from an integer that matches no row.
    return "Unknown status";
}

} // namespace xkd
