// Stand-in for the EJ device library of the XKD37A signal generators: the functions the program
// calls, answered by the simulated bench. Handles come from ejOpenDevice. Each output mode puts
// the source "XKD37:<serial>" on the bench at the unit's port, carrying its modulation; the
// carrier is what ejSetFrequencyAmplitude set last.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Every call returns one of these: 0 success, negative an error, positive a warning.
typedef enum EjStatus
{
    ejDeviceRefusedErr = -8,    // the unit refused to be opened
    ejInvalidParameterErr = -7, // an argument is out of range or null
    ejDeviceRemovedErr = -6,    // the unit was unplugged
    ejTimeoutErr = -5,          // the unit did not answer
    ejUsbErr = -4,              // a USB transfer failed
    ejDeviceNotFoundErr = -3,   // no unit to open, or the handle names no open unit
    ejBusyErr = -2,             // the unit is busy or held elsewhere; try again
    ejUnknownErr = -1,
    ejNoError = 0,
    ejSettingClampedWarn = 1, // a setting was limited to the unit's range
} EjStatus;

// The library's version as a constant zero-terminated text.
const char* ejGetAPIVersion(void);
// A constant zero-terminated text for a status; a text for unknown codes too, never null.
const char* ejGetStatusString(int status);

// Opens the first unit not yet open.
int ejOpenDevice(int* handle);
int ejCloseDevice(int handle);
int ejGetSerialNumber(int handle, int* serial);

// The carrier: frequency (Hz) and amplitude (dBm).
int ejSetFrequencyAmplitude(int handle, double frequencyHz, double amplitudeDbm);
// Output modes, each on the carrier.
int ejSetCW(int handle);
// AM: modulating tone (Hz), depth (percent, 0-100), waveform (0 sine).
int ejSetAM(int handle, double rateHz, double depthPercent, int waveform);
// FM: modulating tone (Hz), peak deviation (Hz), waveform (0 sine).
int ejSetFM(int handle, double rateHz, double deviationHz, int waveform);
// Pulse: period and width (seconds), 0 < width < period.
int ejSetPulse(int handle, double periodS, double widthS);
// PSK: symbol rate (Hz), constellation points (2, 4, 8), filter (0 none, 1 root raised cosine)
// with its roll-off, and the data pattern (length entries of 0 or 1) played repeatedly.
int ejSetPSK(int handle, double symbolRateHz, int points, int filter, double rollOff,
             const int* pattern, int length);

#ifdef __cplusplus
}
#endif
