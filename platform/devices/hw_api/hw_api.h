// Stand-in for the HW tracking-generator library: the functions the program calls, answered by
// the simulated bench. Units are addressed by their device number, 0 for the first HW unit
// present. What a unit puts out is the bench source "HW:<serial>" at its port: the set frequency
// times the unit's timebase correction (1.0 from the factory, kept by the unit across opens),
// moved by the bench's timebase error of the unit. The fault "refuseAdjust" makes
// hwAdjustTimebase refuse (0).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Every call returns one of these: 0 success, negative an error, positive a warning;
// hwAdjustTimebase alone answers 1 for done and 0 for refused.
typedef enum HwStatus
{
    hwDeviceBusyErr = -7, // the unit is open already
    hwUsbErr = -6,        // a USB transfer failed
    hwInvalidParameterErr = -5,
    hwNullPtrErr = -4,
    hwDeviceNotFoundErr = -3, // no unit with that device number
    hwDeviceNotOpenErr = -2,  // the device number names no open unit
    hwUnknownErr = -1,
    hwNoError = 0,
} HwStatus;

// The library's version as a constant zero-terminated text.
const char* hwGetAPIVersion(void);
// A constant zero-terminated text for a status; a text for unknown codes too, never null.
const char* hwGetErrorString(int status);

int hwOpenDevice(int deviceNumber);
int hwCloseDevice(int deviceNumber);
int hwGetSerialNumber(int deviceNumber, int* serial);
// 1 HW17A, 2 HW380A.
int hwGetDeviceType(int deviceNumber, int* type);
// 0 while the unit answers.
int hwStatusCheck(int deviceNumber);
// A continuous tone at the frequency (Hz) and amplitude (dBm).
int hwSetFreqAmp(int deviceNumber, double frequencyHz, double amplitudeDbm);
// The timebase correction factor the unit applies to every frequency.
int hwGetTimebaseCorrection(int deviceNumber, double* correction);
// Writes a new correction factor (above 0): 1 when done, 0 when the unit refused it, a negative
// status for an error.
int hwAdjustTimebase(int deviceNumber, double correction);

#ifdef __cplusplus
}
#endif
