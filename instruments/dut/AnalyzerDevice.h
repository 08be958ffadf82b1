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

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>

// One family's library: the functions the shared sequences call, each returning its status.
struct AnalyzerCalls
{
    AnalyzerFamily family = AnalyzerFamily::MZ;
    int32_t (*closeDevice)(int) = nullptr;
    int32_t (*abort)(int) = nullptr;
    int32_t (*setDetector)(int, int, int) = nullptr;
    int32_t (*setScale)(int, int) = nullptr;
    int32_t (*setCentreSpan)(int, double, double) = nullptr;
    int32_t (*setCoupling)(int, double, double, double) = nullptr;
    int32_t (*setWindow)(int, int) = nullptr;
    int32_t (*setSpurReject)(int, int) = nullptr; // null: the family has none
    int32_t (*setRefLevel)(int, double) = nullptr;
    int32_t (*setSweepSpeed)(int, int) = nullptr; // null: the family has none
    int32_t (*configure)(int, int) = nullptr;
    int32_t (*getSweepParameters)(int, double*, double*, double*, double*, int*) = nullptr;
    int32_t (*getSweep)(int, float*, float*, long long*) = nullptr;
    int32_t (*setIqCentre)(int, double) = nullptr;
    int32_t (*setIqRate)(int, int) = nullptr;
    int32_t (*getIq)(int, float*, int, double*, int, long long*, int, int*, int*) = nullptr;
    int32_t (*getGpsState)(int, int*) = nullptr;
    int32_t (*setGpsTimebaseUpdate)(int, unsigned char) = nullptr;
    int32_t (*setAttenuator)(int, int) = nullptr;
    int32_t (*getCoarseTune)(int, unsigned short*) = nullptr;
    int32_t (*setCoarseTune)(int, unsigned short) = nullptr;
    const char* (*errorString)(int) = nullptr;

    // A library whose sweeps and captures its wrapper makes itself: only the close, the abort
    // and the status texts are shared.
    static AnalyzerCalls basic(AnalyzerFamily family, int32_t (*closeDevice)(int),
                               int32_t (*abort)(int), const char* (*errorString)(int))
    {
        AnalyzerCalls calls;
        calls.family = family;
        calls.closeDevice = closeDevice;
        calls.abort = abort;
        calls.errorString = errorString;
        return calls;
    }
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
        // The sweep asks whether the input overflows the reference level: an overflow is noted
        // (adcOverflowed) as the answer, not logged as a warning.
        bool overflowAsked = false;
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
    virtual void captureIq(int n);
    // The GPS state the library reports; 0 (no fix) when the call fails.
    int gpsState();
    void setGpsTimebaseUpdate(bool enabled);
    void setAttenuator(int code);
    uint16_t coarseTuneValue();
    void setCoarseTuneValue(uint16_t value);

    // As the session's lab spectrum analyzer (the families that can serve).
    QDate calDueDate() const { return calDue; }
    bool isUsedAsSpectrumAnalyzer() const { return usedAsSpectrumAnalyzer; }
    void setUsedAsSpectrumAnalyzer(bool used) { usedAsSpectrumAnalyzer = used; }

protected:
    explicit AnalyzerDevice(const AnalyzerCalls& calls);
    ~AnalyzerDevice();

    // The family's status rule for a measurement call: overflow flag, close on the statuses that
    // close, and the failure of the running measurement on a negative status.
    int32_t check(int32_t status);
    // The open's non-zero status box; true when the open may go on. A refusal records the
    // library's reason as the open failure.
    bool acceptOpenStatus(int32_t status);
    // The open's status by acceptOpenStatus: the device's handle is taken, or, when refused,
    // released (a refused warning still left the unit open in the library).
    bool admitOpen(int32_t status, int device);
    // After a refused open that left a library handle: release it.
    void releaseHandle();
    // Tells the operator that the library rejected an I/Q set-up ("Warning" with its text).
    void warnRejectedIq(int32_t status);
    // The sweep steps up to and including the start (configure), then the read of its
    // parameters and bins into the Trace; a measurement with a failed call leaves it empty.
    void configureSweep(const SweepRequest& request);
    void readSweep();
    // Sizes the Trace for a sweep of length bins from start; lengths below 0 count as 0.
    void shapeTrace(int length, double binSize, double start);
    // After the last call of a measurement: a failed one leaves an empty Trace.
    void dropFailedTrace();
    // Zeroes count samples (and the outputs) when the capture call failed.
    void zeroFailedCapture(std::complex<float>* samples, std::size_t count, long long& timeStamp,
                           int& sampleLoss, int& remaining) const;
    // Asks for a calibration due date when the unit serves as lab equipment: the stored one when
    // it is after today, else the operator's, named by family; stores and marks the unit as
    // used on success, else tells "Invalid Date" and releases the handle.
    bool acceptCalDueDate(const QString& family);
    // The phase-noise spectrum (see PhaseNoiseSpectrum) after setUp has readied the device's
    // I/Q stream; a pointer to the Trace's max values. Empty when the calling test is stopped
    // during the capture.
    double* phaseNoiseSpectrum(int order, double centre, double span,
                               const std::function<void()>& setUp);

    const AnalyzerCalls& calls;
    Trace trace;
    IqBuffer iq;
    IqStorage iqStorage;
    PhaseNoiseSpectrum spectrum;
    int32_t sweepLength = 0;
    bool adcOverflow = false;
    bool overflowAsked = false; // the running sweep's SweepRequest::overflowAsked
    bool failed = false; // a negative status in the running measurement
    int handle = -1;
    bool opened = false;
    int32_t serial = 0;
    int32_t firmwareMajor = 0;
    int32_t firmwareMinor = 0;
    int32_t firmwareRevision = 0;
    QDate calDue;
    bool usedAsSpectrumAnalyzer = false;
};
