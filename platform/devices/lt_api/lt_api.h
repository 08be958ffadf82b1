// Stand-in for the LT device library: the functions the program calls, answered by the
// simulated bench.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Every call returns one of these: 0 success, negative an error, positive a warning.
typedef enum LtStatus
{
    ltTimeoutErr = -8,     // the unit did not answer in time
    ltUsbCommErr = -7,     // a USB transfer failed
    ltInvalidModeErr = -6, // the call does not fit the configured mode
    ltInvalidParameterErr = -5,
    ltNullPtrErr = -4,
    ltDeviceNotFoundErr = -3,
    ltInvalidDeviceErr = -2, // the handle names no open unit
    ltUnknownErr = -1,
    ltNoError = 0,
    ltParameterClampedWarn = 1, // a setting was limited to the unit's range
    ltAdcOverflowWarn = 2,      // the input overdrove the converter
    ltNoCalibrationWarn = 3,    // no calibration data; readings are uncorrected
    ltTemperatureDriftWarn = 4, // the unit's temperature moved since its last alignment
} LtStatus;

// The size of the buffer ltGetFirmwareString writes: the text and its terminating NUL fit in it.
#define LT_FIRMWARE_STRING_SIZE 64

// The library's version as a constant zero-terminated text.
const char* ltGetAPIVersion(void);
// A constant zero-terminated text for a status; a text for unknown codes too, never null.
const char* ltGetErrorString(int status);

// Units are reached through handles (a closed handle gives ltInvalidDeviceErr). Outputs are
// written only on success or warning.
LtStatus ltOpenDevice(int* device); // the first unit on USB
LtStatus ltCloseDevice(int device);
LtStatus ltGetSerialNumber(int device, int* serial);
LtStatus ltGetDeviceType(int device, int* type); // 1-4: LT12A, LT12B, LT390A, LT390B
// buffer holds LT_FIRMWARE_STRING_SIZE bytes.
LtStatus ltGetFirmwareString(int device, char* buffer);

// Sweeps: configure, ltInitiate(device, 0, 0), query the sweep info, then read the sweep.
LtStatus ltConfigAcquisition(int device, int detector, int scale); // detector 1: peak
LtStatus ltConfigCenterSpan(int device, double centre, double span);
LtStatus ltConfigSweepCoupling(int device, double rbw, double vbw, int rejection);
LtStatus ltConfigLevel(int device, double referenceLevel);
// attenuation: setting 0-3 (0, 10, 20, 30 dB), -1 automatic (by the reference level).
LtStatus ltConfigGainAtten(int device, int attenuation, int gain, int preamp);
LtStatus ltConfigProcUnits(int device, int units);
LtStatus ltInitiate(int device, int mode, int flag);
LtStatus ltAbort(int device);
LtStatus ltQuerySweepInfo(int device, int* sweepLength, double* start, double* binSize);
// min and max hold sweepLength doubles each (dBm).
LtStatus ltGetSweep_64f(int device, double* min, double* max);

// The timebase correction c: every frequency the unit reads is multiplied by it (1.0 at first;
// it outlives the handle). A c that is not finite or not above 0 is refused.
LtStatus ltGetTimebaseCorrection(int device, double* correction);
LtStatus ltAdjustTimebase(int device, double correction);

// Of the stand-in only: how many handles are open, for checks that nothing is left open.
int ltSimOpenHandleCount(void);

#ifdef __cplusplus
}
#endif
