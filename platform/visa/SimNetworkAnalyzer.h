// The lab network analyzer's command set on the simulated bench: stimulus, stored calibration
// sets (VnaCalSets, kept by the bench across sessions), measurements and formatted data of
// what the bench cables between the analyzer's two ports.
#pragma once

#include "SimRecords.h"

#include <map>
#include <string>
#include <vector>

class SimNetworkAnalyzer
{
public:
    explicit SimNetworkAnalyzer(const vtsim::LabInstrument& record);

    // Runs one command; false when the header is unknown to the analyzer.
    bool run(const std::string& header, const std::string& argument,
             std::vector<std::string>& replies);

private:
    void preset();
    std::string formattedData() const;
    double formattedValue(const std::string& parameter, double frequencyHz) const;

    const vtsim::LabInstrument m_record;
    bool m_windowOn = true;
    bool m_swr = false;
    std::map<std::string, std::string> m_measurements; // name -> parameter ("s11", "s21")
    std::string m_selected;
};
