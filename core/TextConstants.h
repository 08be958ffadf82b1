// Program-wide text constants and the frequency-unit suffix table of the entry fields.
#pragma once

#include <QCoreApplication>
#include <QString>

#include <array>

namespace TextConstants {

inline const QString kSoftwareName = QStringLiteral("Veltrace Calibration Software");
inline const QString kProductionSoftwareName =
    QStringLiteral("Veltrace Production Calibration Software");
inline const QString kReportTitle = QStringLiteral("Calibration Report");
inline const QString kProductionReportTitle = QStringLiteral("Production Calibration Report");

// Names of calibration sets stored in the lab network analyzer.
inline const QString kSplitterCalSet = QStringLiteral("ZD600_FC_Splitter_Test");
inline const QString kTwx70CalSet = QStringLiteral("TWX70_FC_Port_Test");
inline const QString kTwx3CalSet = QStringLiteral("TWX3_FC_Port_Test");
inline const QString kMz860VswrCalSet = QStringLiteral("MZ860_FC_VSWR_Test");
inline const QString kCalSetDateFormat = QStringLiteral("M-d-yyyy");
inline const QString kNoCalSet = QStringLiteral("No Cal Set selected");

inline const QString kCalKitSuffix = QStringLiteral(".skt");

// Measurement status of the calibration dialogs.
inline QString completedStatus()
{
    return QStringLiteral("<font color=Green>") +
           QCoreApplication::translate("TextConstants", "Complete") + QStringLiteral("</font>");
}

enum FrequencyUnit : int
{
    Hz = 0,
    KHz = 1,
    MHz = 2,
    GHz = 3
};

struct FrequencySuffix
{
    const char* suffix;
    FrequencyUnit unit;
    double multiplier;
};

// Consulted in order with the lower-cased unit text of an entry; the first equal suffix wins.
inline constexpr std::array<FrequencySuffix, 11> kFrequencySuffixes = {{
    {"h", Hz, 1.0},
    {"hz", Hz, 1.0},
    {"k", KHz, 1e3},
    {"kh", KHz, 1e3},
    {"khz", KHz, 1e3},
    {"m", MHz, 1e6},
    {"mh", MHz, 1e6},
    {"mhz", MHz, 1e6},
    {"g", GHz, 1e9},
    {"gh", GHz, 1e9},
    {"ghz", GHz, 1e9},
}};

// The suffix row for a unit text (compared lower-cased), or null when none matches.
inline const FrequencySuffix* findFrequencySuffix(const QString& unitText)
{
    const QString lower = unitText.toLower();
    for (const FrequencySuffix& s : kFrequencySuffixes) {
        if (lower == QLatin1String(s.suffix))
            return &s;
    }
    return nullptr;
}

} // namespace TextConstants
