// Stand-in for the QDX device library: the functions the program calls, answered by the
// simulated bench.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Every call returns one of these: 0 success, negative an error, positive a warning.
typedef enum QdxStatus
{
    qdxConnectionLostErr = -11, // the network connection to the unit failed
    qdxTimeoutErr = -8,         // the unit did not answer in time
    qdxConfigurationErr = -7,   // the requested configuration cannot be run
    qdxInvalidParameterErr = -5,
    qdxNullPtrErr = -4,
    qdxDeviceNotFoundErr = -3, // no unit answers at the address and port
    qdxInvalidHandleErr = -2,  // the handle names no open unit
    qdxUnknownErr = -1,
    qdxNoError = 0,
    qdxSettingClampedWarn = 1, // a setting was limited to the unit's range
    qdxSampleLossWarn = 2,     // the stream lost samples
} QdxStatus;

// The port every unit listens on.
#define QDX_PORT 51665

// The library's version as a constant zero-terminated text.
const char* qdxGetAPIVersion(void);
// A constant zero-terminated text for a status; a text for unknown codes too, never null.
const char* qdxGetErrorString(int status);

// Connects to the unit whose address is deviceAddress (the host address is only passed on).
QdxStatus qdxConnectDevice(int* device, const char* hostAddress, const char* deviceAddress,
                           int port);
QdxStatus qdxCloseDevice(int device);
QdxStatus qdxGetSerialNumber(int device, int* serial);
QdxStatus qdxGetFirmwareVersion(int device, int* major, int* minor, int* revision);
QdxStatus qdxGetDeviceDiagnostics(int device, float* voltage, float* current, float* temperature);

// Channels 0-3: enabled[4] flags; sweepChannel the channel sweeps read, -1 for streaming.
QdxStatus qdxSetChannelConfig(int device, const int* enabled, int sweepChannel);
QdxStatus qdxSetChannelShared(int device, int channel, int shared);
// The frequency the shared channels stream at and the generator puts out.
QdxStatus qdxSetSharedFreq(int device, double frequency);

QdxStatus qdxSetSweepDetector(int device, int detector, int videoUnits);
QdxStatus qdxSetSweepScale(int device, int scale);
QdxStatus qdxSetSweepCenterSpan(int device, double centre, double span);
QdxStatus qdxSetSweepCoupling(int device, double rbw, double vbw, double sweepTime);
QdxStatus qdxSetSweepWindow(int device, int window);
QdxStatus qdxSetSweepRefLevel(int device, double level);
QdxStatus qdxSetSweepAtten(int device, int attenuation);
// Starts the configured generator, sweep or stream.
QdxStatus qdxInitiate(int device);
// Stops it; a running generator goes off.
QdxStatus qdxAbort(int device);
QdxStatus qdxSweepGetParameters(int device, double* actualRbw, double* actualVbw, double* start,
                                double* binSize, int* sweepLength);
// sweep holds sweepLength floats (dBm).
QdxStatus qdxGetSweep(int device, float* sweep);

// Streaming: rate code n gives 50 MHz / n.
QdxStatus qdxSetStreamDataType(int device, int type);
QdxStatus qdxSetStreamRefLevel(int device, double level);
QdxStatus qdxSetStreamAtten(int device, int attenuation);
QdxStatus qdxSetStreamSampleRate(int device, int rateCode);
QdxStatus qdxSetStreamBandwidth(int device, double bandwidth);
// Fills the enabled channels' buffers, in channel order from buffers[0], with count interleaved
// (I, Q) float pairs each; the other buffers are left untouched.
QdxStatus qdxStreamRecv(int device, float* const* buffers, int count, long long* timeStamp,
                        int purge, int* sampleLoss, int* samplesRemaining, double* triggers,
                        int triggerCount);

// The built-in generator: a repeated pattern of count samples (type 1: complex floats) at the
// shared frequency and the level, once enabled and initiated.
QdxStatus qdxSetVSGPattern(int device, const float* pattern, int count, int type);
QdxStatus qdxSetVSGLevel(int device, double level);
QdxStatus qdxSetVSGEnabled(int device, int enabled);

QdxStatus qdxGetGPSState(int device, int* state);
QdxStatus qdxSetGPSTimebaseUpdate(int device, unsigned char enabled);

// Of the stand-in only: how many handles are open, for checks that nothing is left open.
int qdxSimOpenHandleCount(void);

#ifdef __cplusplus
}
#endif
