// Stand-in for the NV device library: the functions the program calls, answered by the
// simulated bench.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Every call returns one of these: 0 success, negative an error, positive a warning.
typedef enum NvStatus
{
    nvUsbTransferErr = -10,  // a USB transfer failed
    nvConfigurationErr = -9, // the requested configuration cannot be run
    nvTimeoutErr = -8,       // the unit did not answer in time
    nvInvalidParameterErr = -5,
    nvNullPtrErr = -4,
    nvDeviceNotFoundErr = -3,
    nvInvalidDeviceErr = -2, // the handle names no open unit
    nvUnknownErr = -1,
    nvNoError = 0,
    nvSettingClampedWarn = 1,      // a setting was limited to the unit's range
    nvNoGpsLockWarn = 2,           // GPS data requested without a fix
    nvAdcOverflowWarn = 3,         // the input overdrove the converter
    nvFirmwareUnsupportedWarn = 6, // the unit's firmware is older than the library supports
} NvStatus;

// The library's version as a constant zero-terminated text.
const char* nvGetAPIVersion(void);
// A constant zero-terminated text for a status; a text for unknown codes too, never null.
const char* nvGetErrorString(int status);

// Units are reached through handles (a closed handle gives nvInvalidDeviceErr). Outputs are
// written only on success or warning.
NvStatus nvOpenDevice(int* device);
NvStatus nvCloseDevice(int device);
NvStatus nvAbort(int device);
NvStatus nvGetSerialNumber(int device, int* serial);
NvStatus nvGetFirmwareVersion(int device, int* major, int* minor, int* revision);

// Sweeps: set up, nvConfigure(device, 1), read the parameters, then the sweep.
NvStatus nvSetSweepDetector(int device, int detector, int videoUnits);
NvStatus nvSetSweepScale(int device, int scale);
NvStatus nvSetSweepCenterSpan(int device, double centre, double span);
NvStatus nvSetSweepCoupling(int device, double rbw, double vbw, double sweepTime);
NvStatus nvSetSweepWindow(int device, int window);
NvStatus nvSetRefLevel(int device, double referenceLevel);
// Mode 1: sweep; mode 3: I/Q streaming.
NvStatus nvConfigure(int device, int mode);
NvStatus nvGetSweepParameters(int device, double* actualRbw, double* actualVbw, double* start,
                              double* binSize, int* sweepLength);
// min and max hold sweepLength floats each (dBm).
NvStatus nvGetSweep(int device, float* min, float* max, long long* timeStamp);

// I/Q: rate code n gives 50 MHz / n.
NvStatus nvSetIQCenterFreq(int device, double centre);
NvStatus nvSetIQSampleRate(int device, int rateCode);
NvStatus nvSetIQBandwidth(int device, double bandwidth);
// iq holds count interleaved (I, Q) float pairs, |s|^2 in mW.
NvStatus nvGetIQ(int device, float* iq, int count, double* triggers, int triggerCount,
                 long long* timeStamp, int purge, int* sampleLoss, int* samplesRemaining);

NvStatus nvGetGPSState(int device, int* state);
NvStatus nvSetGPSTimebaseUpdate(int device, unsigned char enabled);
NvStatus nvSetAttenuator(int device, int attenuator);
NvStatus nvAdminGetCoarseTuneVal(int device, unsigned short* value);
NvStatus nvAdminSetCoarseTuneVal(int device, unsigned short value);

// Of the stand-in only: how many handles are open, for checks that nothing is left open.
int nvSimOpenHandleCount(void);

#ifdef __cplusplus
}
#endif
