// Stand-in for the YLM device library: the functions the program calls, answered by the
// simulated bench (each unit's VnaModel). Handles are small integers from ylmOpenDevice. Every
// call is logged on the bench under the unit's id ("YLM700:<serial>").
//
// Sweeps: settings take effect at ylmReconfigure. Data type 0 fills traces 0-3 with the raw
// S11, S21, S12, S22 (the test wave over the driving port's reference wave) and 4-7 with the
// same from the HDR receivers; data type 1 fills traces 0-3 with the waves a1, b1, b2, a2 of the
// driving port's sweep (port 1 when both are enabled) and 4-7 from the HDR receivers. Traces
// 8-15 hold the frequency of each point in their real part. A null buffer is skipped; only
// the configured points are written. A sweep takes points x (1 / IFBW + 20 us) times the bench
// time scale. ylmFinishSweep, ylmAbortSweep and ylmCloseDevice end a running sweep from any
// thread (a blocking one too) at once; once they return, nothing writes into its buffers.
// The unit fault "sweepStall" (n) stops a background sweep's count after n points until it is
// finished or aborted (ylmFinishSweep then reports ylmSweepAbortedErr).
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Every call returns one of these: 0 success, negative an error, positive a warning.
typedef enum YlmStatus
{
    ylmFactoryCalMissingErr = -12, // the unit holds no factory calibration
    ylmBufferTooSmallErr = -11,    // the buffer cannot take the factory calibration
    ylmSweepAbortedErr = -10,      // the sweep was ended before it completed
    ylmTimeoutErr = -8,            // the unit did not answer
    ylmDeviceRefusedErr = -6,      // the unit refused to be opened
    ylmInvalidParameterErr = -5,
    ylmNullPtrErr = -4,
    ylmDeviceNotFoundErr = -3,
    ylmInvalidHandleErr = -2, // the handle names no open unit
    ylmUnknownErr = -1,
    ylmNoError = 0,
    ylmSettingClampedWarn = 1, // a setting was limited to the unit's range
} YlmStatus;

// The library's version as a constant zero-terminated text.
const char* ylmGetAPIVersion(void);
// A constant zero-terminated text for a status; a text for unknown codes too, never null.
const char* ylmGetErrorString(int status);

// Opens the first unit not yet open.
int ylmOpenDevice(int* handle);
int ylmCloseDevice(int handle);
int ylmGetSerial(int handle, int* serial);
int ylmGetFirmwareVersion(int handle, int* firmware);
// Supply voltage (V), temperature (degrees C), supply current (A), fan speed (rpm).
int ylmGetDiagnostics(int handle, double* voltage, double* temperature, double* current,
                      double* fan);

// Whether a factory calibration is stored, and its date in seconds since 1970 (UTC).
int ylmFactoryCalGetDate(int handle, bool* present, int64_t* date);
// The stored image: words 0, 0, the digest length H and the payload length P (32-bit
// little-endian), the SHA3-256 digest of the payload, then the payload (a calibration file,
// compressed behind its big-endian length). The rest of the buffer is left as it was.
int ylmFactoryCalRead(int handle, unsigned char* buffer, int64_t size);

// A continuous tone at port 0 or 1 at an attenuation (dB); the estimate of its level (dBm).
int ylmSetGenerator(int handle, int port, double frequencyHz, int attenuationDb);
int ylmEstimatePowerFromAtten(int handle, int port, double frequencyHz, int attenuationDb,
                              float* powerDbm);

// Sweep settings, applied by ylmReconfigure.
int ylmSetDataType(int handle, int dataType);
int ylmSweepSetPorts(int handle, bool port1, bool port2);
int ylmSweepSetFreqLinear(int handle, int linear);
int ylmSweepSetPoints(int handle, int points);
int ylmSweepGetPoints(int handle, int* points);
int ylmSweepSetStartStop(int handle, double startHz, double stopHz);
int ylmSweepSetIFBandwidth(int handle, double ifbwHz);
int ylmSweepSetRFEnabled(int handle, bool enabled);
int ylmSweepSetLevel(int handle, double levelDbm);
int ylmSweepSetAtten(int handle, int attenuationDb);
int ylmSweepSetHDR(int handle, bool port1, bool port2);
int ylmSweepSetSOLRModel(int handle, bool enabled);
int ylmReconfigure(int handle);

// traces: 16 pointers, each null or room for the configured points of complex doubles
// (interleaved real and imaginary parts). ylmGetSweep returns when they are filled;
// ylmBeginSweep returns at once and fills them while the unit sweeps.
int ylmGetSweep(int handle, double* const* traces);
int ylmBeginSweep(int handle, double* const* traces);
// Points done so far with port 1 and with port 2 driving, and the percentage of the sweep.
int ylmGetSweepStatus(int handle, int* done1, int* done2, double* percent);
int ylmFinishSweep(int handle);
int ylmAbortSweep(int handle);

#ifdef __cplusplus
}
#endif
