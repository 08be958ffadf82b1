// A simulated lab instrument of the bench: reads the command messages a driver sends and answers
// them from the bench's RF model, in the command set of its kind (SCPI for most, the two-letter
// mnemonics of the older swept analyzers). Sources it drives appear on the bench while on.
#pragma once

#include "SimNetworkAnalyzer.h"
#include "SimRecords.h"

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class SimInstrument
{
public:
    explicit SimInstrument(vtsim::LabInstrument instrument);

    const vtsim::LabInstrument& record() const { return m_record; }

    // Runs one message (commands separated by ';' or line ends); returns its reply, one
    // response message ending in a line feed, or nothing when it asked nothing this
    // instrument knows.
    std::optional<std::string> handle(const std::string& message);

    // Device clear: pending replies and half-done operations are dropped.
    void clear();

private:
    struct Command
    {
        std::string header; // upper case, without a leading ':'
        std::string argument;
    };

    static std::vector<Command> split(const std::string& message);
    // Answers one command; false when the header is unknown to this kind.
    bool run(const Command& command, std::vector<std::string>& replies);
    bool runCommon(const Command& command, std::vector<std::string>& replies);
    bool runSource(const Command& command, std::vector<std::string>& replies);
    bool runPowerMeter(const Command& command, std::vector<std::string>& replies);
    bool runMultimeter(const Command& command, std::vector<std::string>& replies);
    bool runSweptAnalyzer(const Command& command, std::vector<std::string>& replies);
    bool runPhaseNoiseAnalyzer(const Command& command, std::vector<std::string>& replies);
    bool runMicrowaveSwitch(const Command& command);
    void sweep();
    std::string phaseNoiseAt(double offsetHz);

    void reset();
    void publishSource() const;
    // The meter's reading; a fetch may hand back the last result (see there).
    std::string power(double referenceHz, bool fetch);
    std::string property(const std::string& key, const std::string& fallback) const;
    double numberProperty(const std::string& key, double fallback) const;

    vtsim::LabInstrument m_record;
    std::deque<std::string> m_errors;

    // Source state.
    bool m_outputOn = true;
    double m_frequencyHz = 0.0;
    double m_levelDbm = -200.0;

    // Meter and analyzer state.
    double m_meterFrequencyHz = 50e6;
    struct MeterResult
    {
        double referenceHz = 0.0;
        double trueDbm = 0.0;
        double gainDb = 0.0;
        std::string reply;
    };
    std::optional<MeterResult> m_lastResult;
    double m_startHz = 0.0;
    double m_stopHz = 0.0;
    double m_markerHz = 0.0;
    double m_markerDbm = -200.0;
    double m_rbwHz = 1e6;
    double m_peakHz = 0.0; // the highest point of the last sweep
    double m_peakDbm = -200.0;
    bool m_preselectorPeaked = false;
    double m_peakedAtHz = 0.0; // the centre the preselector was peaked at

    static constexpr int kPhaseNoiseMarkers = 6;
    std::array<double, kPhaseNoiseMarkers> m_markerOffsetsHz{};

    SimNetworkAnalyzer m_networkAnalyzer;
};

// Reads a number with an optional unit ("100.000 MHZ", "1000.0000MZ", "-15.0DB", "2.5 V");
// frequencies come back in Hz. Nothing when no number starts the text.
std::optional<double> parseQuantity(const std::string& text);
