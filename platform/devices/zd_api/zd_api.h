// Stand-in for the ZD device library of the ZD600 phase-noise test set: the functions the program
// calls, answered by the simulated bench. A unit is opened by the number n of the serial port its
// USB interface makes: the bench's serial port "COM<n>" with the ZD unit behind it. The unit keeps
// its output switch, supply voltage (Vcc) and tuning voltage (Vtune) while powered; with the
// output on, its supply port drives Vcc into the 100 ohm load of the bench. What its ports carry
// is the bench's DC node "ZD:<serial>" (supply volts and amperes) and "ZD:<serial>.tune", which
// the bench's multimeter reads.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Every call returns one of these: 0 success, negative an error, positive a warning.
typedef enum ZdStatus
{
    zdDeviceBusyErr = -7,    // the unit is held by another handle or program
    zdDeviceRefusedErr = -6, // the unit refused to be opened
    zdInvalidParameterErr = -5,
    zdNullPtrErr = -4,
    zdDeviceNotFoundErr = -3, // no ZD600 on that port
    zdInvalidHandleErr = -2,  // the handle names no open unit
    zdUnknownErr = -1,
    zdNoError = 0,
} ZdStatus;

// The library's version as a constant zero-terminated text.
const char* zdGetAPIVersion(void);
// A constant zero-terminated text for a status; a text for unknown codes too, never null.
const char* zdGetErrorString(int status);

int zdOpenDevice(int comPort, int* handle);
int zdCloseDevice(int handle);
int zdGetSerialAndFirmware(int handle, int* serial, int* firmware);
int zdEnableOutput(int handle, int on);
// Supply voltage 0-16 V, tuning voltage -1 to 30 V.
int zdSetVcc(int handle, double volts);
int zdSetVtune(int handle, double volts);
// Two reserved values (0), the supply voltage (V) and the supply current (mA).
int zdGetDiagnostics(int handle, double* reserved1, double* reserved2, double* supplyVolts,
                     double* supplyMilliamps);

#ifdef __cplusplus
}
#endif
