// Stand-in for the KR device library: the functions the program calls, answered by the
// simulated bench.
#pragma once

#ifdef __cplusplus
#include <cstddef>
extern "C" {
#else
#include <stddef.h>
#endif

// Every call returns one of these: 0 success, negative an error, positive a warning.
typedef enum KrStatus
{
    krDeviceDisconnectedErr = -15, // the unit went away; its handle is dead
    krDeviceNotOpenErr = -14,      // the handle names no open unit
    krTransferTimeoutErr = -13,    // a sweep or capture transfer did not complete in time
    krNoTuningWritesLeftErr = -6,  // the unit's tuning store takes no more writes
    krInvalidParameterErr = -5,
    krNullPtrErr = -4,
    krNoDeviceFoundErr = -3,
    krMaxDevicesOpenErr = -2,
    krUnknownErr = -1,
    krNoError = 0,
    krSettingClampedWarn = 1,     // a setting was outside the unit's range and was limited
    krAdcOverflowWarn = 2,        // the input overdrove the converter
    krUncalibratedDeviceWarn = 9, // the unit's calibration store could not be read
} KrStatus;

// One I/Q transfer: the caller's storage and request in, the capture's bookkeeping out. The
// layout is the library's (48 bytes, 64-bit pointers).
typedef struct KrIqPacket
{
    float* iqData;        // count interleaved (I, Q) float pairs, |s|^2 in mW
    int count;            // samples asked for
    int padding;          // unused
    double* triggers;     // trigger positions (null: none)
    int triggerCount;     // 0
    int purge;            // 1: drop what the unit buffered before this transfer
    int samplesRemaining; // out
    int sampleLoss;       // out: non-zero when samples were lost
    int timeSeconds;      // out
    int timeSubSeconds;   // out
} KrIqPacket;

#ifdef __cplusplus
static_assert(sizeof(KrIqPacket) == 48, "the I/Q packet is 48 bytes");
static_assert(offsetof(KrIqPacket, iqData) == 0, "I/Q packet layout");
static_assert(offsetof(KrIqPacket, count) == 8, "I/Q packet layout");
static_assert(offsetof(KrIqPacket, triggers) == 16, "I/Q packet layout");
static_assert(offsetof(KrIqPacket, triggerCount) == 24, "I/Q packet layout");
static_assert(offsetof(KrIqPacket, purge) == 28, "I/Q packet layout");
static_assert(offsetof(KrIqPacket, samplesRemaining) == 32, "I/Q packet layout");
static_assert(offsetof(KrIqPacket, sampleLoss) == 36, "I/Q packet layout");
static_assert(offsetof(KrIqPacket, timeSeconds) == 40, "I/Q packet layout");
static_assert(offsetof(KrIqPacket, timeSubSeconds) == 44, "I/Q packet layout");
#endif

// The library's version as a constant zero-terminated text.
const char* krGetAPIVersion(void);
// A constant zero-terminated text for a status; a text for unknown codes too, never null.
const char* krGetErrorString(int status);

// Units are reached through handles (a closed handle gives krDeviceNotOpenErr). Outputs are
// written only on success or warning.
KrStatus krOpenDevice(int* device); // the first unit on USB
KrStatus krCloseDevice(int device);
KrStatus krGetSerialNumber(int device, int* serial);
KrStatus krGetFirmwareVersion(int device, int* version); // e.g. 327 for 3.2.7
KrStatus krGetDeviceType(int device, int* type);         // 1 KR80A, 2 KR80C, 3 KR80D

// Sweeps: configure, krInitiate(device, 0, 0), query the trace info, then fetch.
KrStatus krConfigureAcquisition(int device, int detector, int scale); // detector 1: peak
KrStatus krConfigureCenterSpan(int device, double centre, double span);
KrStatus krConfigureSweepCoupling(int device, double rbw, double vbw, double sweepTime, int shape,
                                  int rejection);
KrStatus krConfigureLevel(int device, double referenceLevel, double attenuation); // -1: auto
KrStatus krConfigureGain(int device, int gain);                                   // -1: auto
// I/Q: rate code n gives 40 MHz / n.
KrStatus krConfigureIQ(int device, int rateCode, double bandwidth);
// Mode 0: sweep; mode 4: I/Q streaming.
KrStatus krInitiate(int device, int mode, int flag);
KrStatus krAbort(int device);
KrStatus krQueryTraceInfo(int device, int* traceLength, double* binSize, double* start);
// min and max hold traceLength doubles each (dBm).
KrStatus krFetchTrace(int device, int traceLength, double* min, double* max);
KrStatus krGetIQ(int device, KrIqPacket* packet);

// Administrative calls: timebase correction (KR80C), the live timebase DAC (KR80D), the stored
// tuning value and the hardware revision.
KrStatus krAdminAddTimebaseCorrection(int device, double ppm);
KrStatus krAdmin80DGetTimebase(int device, unsigned short* value);
KrStatus krAdmin80DSetTimebase(int device, unsigned short value);
KrStatus krAdminGetAvailableTuningWrites(int device, int* count);
KrStatus krAdminWriteNewTuningValue(int device, unsigned short value);
KrStatus krAdminGetKR80CRev(int device, int* revision);

// Of the stand-in only: how many handles are open, for checks that nothing is left open.
int krSimOpenHandleCount(void);

#ifdef __cplusplus
}
#endif
