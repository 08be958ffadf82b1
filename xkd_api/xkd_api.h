// xkd_api: the device library of the XKD80A and XKD900A USB vector signal generators.
//
// A flat interface: devices are small integer handles (0..7) that xkdOpenDevice or
// xkdOpenDeviceBySerial hand out, and every call returns a status code. The library never calls
// back into its caller, and nothing is allocated on one side and freed on the other.
//
// I/Q samples are interleaved single-precision floats, I then Q, 8 bytes per complex sample; full
// scale is magnitude 1.0. A sample count always counts complex samples.
//
// Every call that takes a handle first checks it: -2 when it is outside 0..7 or names no open
// device, then -3 when a required pointer is null. No exception leaves the library: an allocation
// that fails reports -999, any other internal failure -11.
//
// Threads: open, close and the device lists may be called from any thread (one lock inside
// serialises them). Calls on one handle must not overlap; calls on different handles may run on
// different threads. A handle with a repeating waveform runs one pattern thread of its own.
//
// The plain C calls below are exported under their own names. The calibration station's service
// calls (C++ only, at the end) are exported under decorated names that carry their argument types,
// so that the overloads on the two calibration-image records can coexist.
#pragma once

#if defined(XKD_API_BUILD)
#define XKD_API __attribute__((visibility("default")))
#else
#define XKD_API
#endif

#ifndef __cplusplus
#include <stdbool.h>
#endif

// In C++ the status has int as its fixed underlying type, so that any int a caller holds is a
// valid XkdStatus value (xkdGetErrorString answers unknown ones too).
#ifdef __cplusplus
#define XKD_STATUS_BASE : int
#else
#define XKD_STATUS_BASE
#endif

// Status of every call: 0 and positive values are success or a warning, negative values errors.
typedef enum XkdStatus XKD_STATUS_BASE
{
    xkdNoError = 0,
    xkdNoPendingOperations = 1,
    xkdSettingsAdjusted = 2,
    xkdUnableToOpenDevice = -1,
    xkdInvalidDeviceIndex = -2,
    xkdNullPointer = -3,
    xkdInvalidParameter = -4,
    xkdUsbTransferError = -5,
    xkdWaveformInactive = -9,
    xkdPatternActive = -10,
    xkdInvalidOperation = -11,
    xkdMemoryError = -999,
    xkdFileIoError = -1000
} XkdStatus;

#undef XKD_STATUS_BASE

#ifdef __cplusplus
extern "C" {
#endif

// ---- Library and enumeration ----------------------------------------------------------------

// The library's version as a constant zero-terminated text ("1.1.0").
XKD_API const char* xkdGetAPIVersion(void);

// A constant zero-terminated text for any status; "Unknown status" for values not listed above.
XKD_API const char* xkdGetErrorString(XkdStatus status);

// Serials of the attached generators not open in this process, in enumeration order. *count is
// the capacity on entry and the number written on return. -3 when either pointer is null.
XKD_API XkdStatus xkdGetDeviceList(int* serials, int* count);
// As xkdGetDeviceList, also writing each device type (0 XKD80A, 1 XKD900A). -3 only for a null
// count; a null serials or types array is not written.
XKD_API XkdStatus xkdGetDeviceList2(int* serials, int* types, int* count);
// Whether any generator is attached, open or not.
XKD_API bool xkdDeviceIsPresent(void);
// 1 makes every device's processing thread spin instead of sleeping when idle (lower latency,
// one core kept busy); any other value turns it off.
XKD_API void xkdEnablePowerSavingCpuMode(int flag);
// Writes 1 or 0; does nothing for a null pointer.
XKD_API void xkdIsPowerSavingCpuModeEnabled(int* flag);

// ---- Open, close and whole-device operations -----------------------------------------------

// Opens the first attached generator not open in this process: 0 with *handle set, -1 when there
// is none or it cannot be opened (also when eight devices are open already).
XKD_API XkdStatus xkdOpenDevice(int* handle);
XKD_API XkdStatus xkdOpenDeviceBySerial(int* handle, int serial);
// Stops the output, the device's threads and its USB connection, and frees the handle; the
// generator can be opened again at once.
XKD_API XkdStatus xkdCloseDevice(int handle);
// Resets the generator and closes the handle (waits 3 s for the unit to restart).
XKD_API XkdStatus xkdPreset(int handle);
// Stops a repeating waveform and discards queued I/Q; returns once the stream is drained.
XKD_API XkdStatus xkdAbort(int handle);
// Stops the output, re-reads the temperature and re-applies rate, frequency and level.
XKD_API XkdStatus xkdRecal(int handle);
// -5 once a USB transfer of the device has failed (until it is closed and reopened), else 0.
XKD_API XkdStatus xkdGetUSBStatus(int handle);

// ---- Identity and state ---------------------------------------------------------------------

XKD_API XkdStatus xkdGetSerialNumber(int handle, int* serial);
XKD_API XkdStatus xkdGetDeviceType(int handle, int* type);
XKD_API XkdStatus xkdGetFirmwareVersion(int handle, int* version);
XKD_API XkdStatus xkdGetRFOutputState(int handle, int* on);
XKD_API XkdStatus xkdGetTimebase(int handle, int* timebase);
// The offset in ppm last applied by xkdSetTimebaseOffset (after clamping).
XKD_API XkdStatus xkdGetTimebaseOffset(int handle, double* ppm);
XKD_API XkdStatus xkdGetFrequency(int handle, double* hz);
XKD_API XkdStatus xkdGetSampleRate(int handle, double* samplesPerSecond);
XKD_API XkdStatus xkdGetLevel(int handle, double* dBm);
XKD_API XkdStatus xkdGetIQScale(int handle, double* scale);
XKD_API XkdStatus xkdGetIQOffset(int handle, short* i, short* q);
XKD_API XkdStatus xkdGetDigitalTuning(int handle, int* on);
XKD_API XkdStatus xkdGetTriggerLength(int handle, double* seconds);
XKD_API XkdStatus xkdIsWaveformActive(int handle, int* active);
// Degrees C; also becomes the temperature of the calibration tables.
XKD_API XkdStatus xkdReadTemperature(int handle, float* degreesC);

// ---- Settings (a repeating waveform restarts from its first sample after each) --------------

// Clamped to the model's range (status 2 when clamped).
XKD_API XkdStatus xkdSetFrequency(int handle, double hz);
// -4 outside 12,500..54e6 samples/s; re-tunes at the current frequency.
XKD_API XkdStatus xkdSetSampleRate(int handle, double samplesPerSecond);
// Clamped to -120..+10 dBm without a warning status.
XKD_API XkdStatus xkdSetLevel(int handle, double dBm);
// Gain and attenuator directly, bypassing the level calibration: dB even, -50..+20.
XKD_API XkdStatus xkdSetAtten(int handle, int dB);
// Each clamped to -1024..+1024 (status 2 when clamped).
XKD_API XkdStatus xkdSetIQOffset(int handle, short i, short q);
XKD_API XkdStatus xkdSetDigitalTuning(int handle, int on);
// Clamped to 1e-7..0.1 s (status 2 when clamped).
XKD_API XkdStatus xkdSetTriggerLength(int handle, double seconds);
// Stops the output first; -11 when the stream could not be drained.
XKD_API XkdStatus xkdSetRFOutputState(int handle, int on);
XKD_API XkdStatus xkdSetTimebase(int handle, int timebase);
// Clamped to -2..+2 ppm (status 2 when clamped), relative to the calibrated timebase DAC word.
XKD_API XkdStatus xkdSetTimebaseOffset(int handle, double ppm);

// ---- Output ---------------------------------------------------------------------------------

// Queues samples to the stream (blocks while the sample rings are full).
XKD_API XkdStatus xkdSubmitIQ(int handle, const float* samples, int count);
XKD_API XkdStatus xkdSubmitTrigger(int handle);
// Pushes the interpolation tail out: 1 when nothing was pending; -10 while a pattern repeats.
XKD_API XkdStatus xkdFlush(int handle);
XKD_API XkdStatus xkdFlushAndWait(int handle);
// One burst: submit, flush and wait until it has been sent.
XKD_API XkdStatus xkdOutputWaveform(int handle, const float* samples, int count);
// Plays the samples repeatedly, without gaps, until the next abort, output call or RF change.
XKD_API XkdStatus xkdRepeatWaveform(int handle, const float* samples, int count);
// An unmodulated carrier: the sample 1 + 0j repeated.
XKD_API XkdStatus xkdOutputCW(int handle);

#ifdef __cplusplus
}

// ---- Calibration station services (C++, decorated names) ------------------------------------
//
// Twenty-nine calls: the calibration images, the timebase DAC, flash pages, the USB controller's
// firmware, adjust mode and impairments. xkdGetCalDate is among them: it reads the calibration
// image.

#include "XkdCalData.h"

// The calibration date stamp: the first field of the device's own calibration image.
XKD_API XkdStatus xkdGetCalDate(int handle, int* date);
// The timebase DAC word last written to the device.
XKD_API XkdStatus xkdCalGetDAC(int handle, unsigned short* word);
// Pins (on) the temperature block of the correction tables, or releases it; 2 when the block was
// clamped to 0..5.
XKD_API XkdStatus xkdSetAdjustMode(int handle, bool on, int block);

// The device's in-memory calibration image of that model, copied whole; no flash access and no
// check of the device's model.
XKD_API XkdStatus xkdSetCalData(int handle, const Xkd80CalData& data);
XKD_API XkdStatus xkdSetCalData(int handle, const Xkd900CalData& data);
XKD_API XkdStatus xkdGetCalData(int handle, Xkd80CalData& data);
XKD_API XkdStatus xkdGetCalData(int handle, Xkd900CalData& data);

// Writes a raw word to the timebase trim DAC; -10 while a pattern repeats.
XKD_API XkdStatus xkdCalSetDAC(int handle, unsigned short word);
// Free entries of the DAC history of the device's own image.
XKD_API XkdStatus xkdGetAvailableDACWrites(int handle, int& count);
// Appends the word to the DAC history in flash, making it the word applied at every later open;
// -11 when the history is full, -10 while a pattern repeats. When the word is the one the unit
// runs, the timebase offset reads 0 ppm from then on.
XKD_API XkdStatus xkdWriteNewDACToFlash(int handle, unsigned short word);
// Amplifier gain index and attenuator step directly (scale 0.5, or the scale given); -10 while a
// pattern repeats.
XKD_API XkdStatus xkdCalSetGainAtten(int handle, int gain, int step);
XKD_API XkdStatus xkdCalSetGainAttenScale(int handle, int gain, int step, double scale);

// Flash primitives: pages of 1024 bytes, sectors of 256 pages. Flash access mode (on/off, 2 s
// each) is the caller's business for single pages; -10 while a pattern repeats.
XKD_API XkdStatus xkdMemSetSpiMode(int handle, bool on);
XKD_API XkdStatus xkdMemReadFlashPage(int handle, int page, unsigned char* data);
XKD_API XkdStatus xkdMemWriteFlashPage(int handle, int page, const unsigned char* data);
// Erases one sector (the argument is a sector number, 0..255).
XKD_API XkdStatus xkdMemClearFlashPage(int handle, int sector);

// The calibration image in flash (pages 512 on). The record's size decides the pages; writing
// does not erase: clear first.
XKD_API XkdStatus xkdMemReadAdjustments(int handle, Xkd80CalData& data);
XKD_API XkdStatus xkdMemReadAdjustments(int handle, Xkd900CalData& data);
XKD_API XkdStatus xkdMemWriteAdjustments(int handle, const Xkd80CalData& data);
XKD_API XkdStatus xkdMemWriteAdjustments(int handle, const Xkd900CalData& data);
XKD_API XkdStatus xkdMemClearAdjustments(int handle);
XKD_API XkdStatus xkdMemHasAdjustments(int handle, bool& has);

// The USB controller's firmware in flash (pages 0..511): written from a boot-image file with the
// serial patched in and every page verified (-999 when one reads back differently, -1000 when
// the file cannot be read). Writing does not erase: clear first.
XKD_API XkdStatus xkdMemWriteFX3(int handle, const char* path, int serial);
XKD_API XkdStatus xkdMemClearFX3(int handle);
XKD_API XkdStatus xkdMemHasFX3(int handle, bool& has);
// Loads a firmware file into the first USB controller found running its boot loader; ok tells
// whether one took it. Always returns 0.
XKD_API XkdStatus xkdBootStrapDevice(const char* path, bool& ok);

// Impairment vectors applied to every output sample, cycling: multiplicative and additive.
XKD_API XkdStatus xkdSetImpairMul(int handle, const float* samples, int count);
XKD_API XkdStatus xkdSetImpairAdd(int handle, const float* samples, int count);
XKD_API XkdStatus xkdClearImpair(int handle);

#endif
