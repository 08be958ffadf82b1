// What the MZ and NV wrappers share (and the other receiver wrappers can): the library handle,
// the status rule of the family, the sweep sequence into the Trace, the probe sweep, the I/Q
// capture into the wrapper's storage and the phase-noise spectrum procedure. A family gives its
// library as a table of calls (AnalyzerCalls); a call it does not have is null and skipped.
//
// Failed calls: a sweep in which any call returned a negative status leaves an empty Trace (its
// peak reads -1000 dBm), and a capture that failed leaves zeroed samples, never the values of an
// earlier measurement.
#pragma once

#include "instruments/dut/AnalyzerStatus.h"
#include "instruments/dut/Device.h"
#include "instruments/dut/IqBuffer.h"
#include "instruments/dut/PhaseNoiseSpectrum.h"
#include "instruments/dut/Trace.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>

// One family's library: the functions the shared sequences call, each returning its status.
struct AnalyzerCalls
{
    AnalyzerFamily family;
    int32_t (*closeDevice)(int);
    int32_t (*abort)(int);
    int32_t (*setDetector)(int, int, int);
    int32_t (*setScale)(int, int);
    int32_t (*setCentreSpan)(int, double, double);
    int32_t (*setCoupling)(int, double, double, double);
    int32_t (*setWindow)(int, int);
    int32_t (*setSpurReject)(int, int); // null: the family has none
    int32_t (*setRefLevel)(int, double);
    int32_t (*setSweepSpeed)(int, int); // null: the family has none
    int32_t (*configure)(int, int);
    int32_t (*getSweepParameters)(int, double*, double*, double*, double*, int*);
    int32_t (*getSweep)(int, float*, float*, long long*);
    int32_t (*setIqCentre)(int, double);
    int32_t (*setIqRate)(int, int);
    int32_t (*getIq)(int, float*, int, double*, int, long long*, int, int*, int*);
    int32_t (*getGpsState)(int, int*);
    int32_t (*setGpsTimebaseUpdate)(int, unsigned char);
    int32_t (*setAttenuator)(int, int);
    int32_t (*getCoarseTune)(int, unsigned short*);
    int32_t (*setCoarseTune)(int, unsigned short);
    const char* (*errorString)(int);
};

class AnalyzerDevice : public Device
{
public:
    // Sweep settings (frequencies in Hz, levels in dBm; codes passed to the library).
    struct SweepRequest
    {
        double centre = 0.0;
        double span = 0.0;
        double rbw = 0.0;
        double vbw = 0.0;
        double referenceLevel = 0.0;
        int speed = 0;
        int window = 0;
        int detector = 0;
        int videoUnits = 0;
        int scale = 0;
        int spurRejection = 0;
    };

    void close() override;
    bool isConnected() override;
    int32_t serialNumber() override { return serial; }

    bool isOpen() const { return opened; }
    // Set when a call of the current or last measurement reported an ADC overflow.
    bool adcOverflowed() const { return adcOverflow; }
    const Trace& lastTrace() const { return trace; }
    const IqBuffer& lastCapture() const { return iq; }
    const PhaseNoiseSpectrum& spectrumState() const { return spectrum; }
    int sweepPoints() const { return sweepLength; }

    // major.minor.revision of the last open.
    QString firmwareString() const;

    // The pair level (dBm), frequency (Hz) of the sweep's highest bin, in this order.
    std::pair<double, double> sweepPeak(const SweepRequest& request);
    // The Trace's max values (Trace::size of them; none after a failed sweep).
    double* sweepTrace(const SweepRequest& request);
    // The max value of the bin nearest the centre; -1000 when the sweep failed or the centre
    // lies outside it.
    double sweepLevelAtCentre(const SweepRequest& request);

    // Fills the capture storage with n samples and the IqBuffer's bookkeeping.
    void captureIq(int n);
    // The GPS state the library reports; 0 (no fix) when the call fails.
    int gpsState();
    void setGpsTimebaseUpdate(bool enabled);
    void setAttenuator(int code);
    uint16_t coarseTuneValue();
    void setCoarseTuneValue(uint16_t value);

protected:
    explicit AnalyzerDevice(const AnalyzerCalls& calls);
    ~AnalyzerDevice();

    // The family's status rule for a measurement call: overflow flag, close on the statuses that
    // close, and the failure of the running measurement on a negative status.
    int32_t check(int32_t status);
    // The open's non-zero status box; true when the open may go on. A refusal records the
    // library's reason as the open failure.
    bool acceptOpenStatus(int32_t status);
    // After a refused open that left a library handle: release it.
    void releaseHandle();
    // Tells the operator that the library rejected an I/Q set-up ("Warning" with its text).
    void warnRejectedIq(int32_t status);
    // The phase-noise spectrum (see PhaseNoiseSpectrum) after setUp has readied the device's
    // I/Q stream; a pointer to the Trace's max values.
    double* phaseNoiseSpectrum(int order, double centre, double span,
                               const std::function<void()>& setUp);

    const AnalyzerCalls& calls;
    Trace trace;
    IqBuffer iq;
    IqStorage iqStorage;
    PhaseNoiseSpectrum spectrum;
    int32_t sweepLength = 0;
    bool adcOverflow = false;
    bool failed = false; // a negative status in the running measurement
    int handle = -1;
    bool opened = false;
    int32_t serial = 0;
    int32_t firmwareMajor = 0;
    int32_t firmwareMinor = 0;
    int32_t firmwareRevision = 0;

private:
    void sweep(const SweepRequest& request);
};
