// Stand-in for the MZ device library: the functions the program calls, answered by the
// simulated bench.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Every call returns one of these: 0 success, negative an error, positive a warning.
typedef enum MzStatus
{
    mzNetworkErr = -11,      // the network connection to the unit failed
    mzUsbTransferErr = -10,  // a USB transfer failed
    mzConfigurationErr = -9, // the requested configuration cannot be run
    mzTimeoutErr = -8,       // the unit did not answer in time
    mzInvalidParameterErr = -5,
    mzNullPtrErr = -4,
    mzDeviceNotFoundErr = -3,
    mzInvalidDeviceErr = -2, // the handle names no open unit
    mzUnknownErr = -1,
    mzNoError = 0,
    mzSettingClampedWarn = 1,     // a setting was limited to the unit's range
    mzAdcOverflowWarn = 2,        // the input overdrove the converter
    mzNoGpsLockWarn = 3,          // GPS data requested without a fix
    mzUncalibratedDeviceWarn = 9, // the unit's calibration store could not be read
} MzStatus;

// The library's version as a constant zero-terminated text.
const char* mzGetAPIVersion(void);
// A constant zero-terminated text for a status; a text for unknown codes too, never null.
const char* mzGetErrorString(int status);

// Units are reached through handles (a closed handle gives mzInvalidDeviceErr). Outputs are
// written only on success or warning.
MzStatus mzOpenDevice(int* device);
// The networked unit whose address is deviceAddress; hostAddress and port are only passed on.
MzStatus mzOpenNetworkedDevice(int* device, const char* hostAddress, const char* deviceAddress,
                               unsigned short port);
MzStatus mzCloseDevice(int device);
MzStatus mzAbort(int device);
MzStatus mzGetDeviceInfo(int device, int* type, int* serial);
MzStatus mzGetFirmwareVersion(int device, int* major, int* minor, int* revision);
MzStatus mzHasIFOutput(int device, int* hasIfOutput);

// Sweeps: set up, mzConfigure(device, 1), read the parameters, then the sweep.
MzStatus mzSetSweepDetector(int device, int detector, int videoUnits);
MzStatus mzSetSweepScale(int device, int scale);
MzStatus mzSetSweepCenterSpan(int device, double centre, double span);
MzStatus mzSetSweepCoupling(int device, double rbw, double vbw, double sweepTime);
MzStatus mzSetSweepWindow(int device, int window);
MzStatus mzSetSweepSpurReject(int device, int spurReject);
MzStatus mzSetRefLevel(int device, double referenceLevel);
MzStatus mzSetSweepSpeed(int device, int speed);
// Mode 1: sweep; mode 3: I/Q streaming.
MzStatus mzConfigure(int device, int mode);
MzStatus mzGetSweepParameters(int device, double* actualRbw, double* actualVbw, double* start,
                              double* binSize, int* sweepLength);
// min and max hold sweepLength floats each (dBm).
MzStatus mzGetSweep(int device, float* min, float* max, long long* timeStamp);

// I/Q: rate code n gives 50 MHz / n (the MZ700C and MZ860C: 200 MHz / n).
MzStatus mzSetIQCenterFreq(int device, double centre);
MzStatus mzSetIQSampleRate(int device, int rateCode);
MzStatus mzSetIQBandwidth(int device, int softwareFilter, double bandwidth);
// iq holds count interleaved (I, Q) float pairs, |s|^2 in mW.
MzStatus mzGetIQ(int device, float* iq, int count, double* triggers, int triggerCount,
                 long long* timeStamp, int purge, int* sampleLoss, int* samplesRemaining);

MzStatus mzGetGPSState(int device, int* state);
MzStatus mzSetGPSTimebaseUpdate(int device, unsigned char enabled);
MzStatus mzSetAttenuator(int device, int attenuator);
MzStatus mzSetReference(int device, unsigned char reference);
MzStatus mzSetPreselector(int device, unsigned char enabled);
MzStatus mzSetIFOutput(int device, double frequency);

// Administrative calls: timebase tuning, its stored calibration, hardware and memory checks.
MzStatus mzAdminGetCoarseTuneVal(int device, unsigned short* value);
MzStatus mzAdminSetCoarseTuneVal(int device, unsigned short value);
MzStatus mzAdminLoadFlashTimebaseCal(int device);
MzStatus mzAdminWriteNewTimebaseCal(int device, unsigned short value);
MzStatus mzAdmin700GetUsesHMC862(int device, unsigned char* uses);
MzStatus mzAdminFullDDRMemoryCheck(int device, int* passed);

// Of the stand-in only: how many handles are open, for checks that nothing is left open.
int mzSimOpenHandleCount(void);

#ifdef __cplusplus
}
#endif
