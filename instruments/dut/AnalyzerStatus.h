// How the analyzer wrappers treat the statuses of their device libraries: which open statuses
// refuse the unit, the box that tells the operator about a non-zero open status, and what a
// status during a measurement does to the wrapper. One table row per family, so that the
// wrappers share one reading of it.
#pragma once

#include <QString>

#include <cstdint>

enum class AnalyzerFamily
{
    KR,
    LT,
    MZ,
    NV,
    QDX
};

class AnalyzerStatus
{
public:
    // One family's conventions.
    struct Rule
    {
        AnalyzerFamily family;
        // Open: every negative status refuses; besides that this positive status (0: none), or
        // every positive status.
        int32_t refusedOpenWarning;
        bool refusesEveryOpenWarning;
        // The open-error box: title, and the text as a printf form of the status (%d) and the
        // library's text for it (%s); a fixed text when the library has no text function.
        const char* openErrorTitle;
        const char* openErrorFormat;
        const char* (*errorString)(int status);
        // Measurements: the status that marks an ADC overflow (0: the family has no flag) and
        // the debug-log line it writes (null: none).
        int32_t overflowStatus;
        const char* overflowLogLine;
        // Measurements: the statuses from closeFrom to closeTo close the wrapper (an empty
        // range when closeFrom > closeTo).
        int32_t closeFrom;
        int32_t closeTo;
        // Measurements: every non-zero status writes "Warning " and the library's text.
        bool logsEveryStatus;
    };

    // What a status during a measurement asks of the wrapper.
    struct Reaction
    {
        bool setsOverflow = false;
        bool closes = false;
        QString logLine; // empty: nothing to log
    };

    static const Rule& rule(AnalyzerFamily family);

    static bool openRefused(AnalyzerFamily family, int32_t status);
    // The text of the open-error box for a status.
    static QString openErrorText(AnalyzerFamily family, int32_t status);
    // Tells the operator about a non-zero open status (a warning box parented to the active
    // window, also for the warnings after which the open goes on); true when the open may go on.
    static bool acceptOpenStatus(AnalyzerFamily family, int32_t status);

    static Reaction classifyMeasurementStatus(AnalyzerFamily family, int32_t status);
    // classifyMeasurementStatus, with its log line written to the debug log. The wrapper sets
    // its own flag and runs its own close.
    static Reaction measurementStatus(AnalyzerFamily family, int32_t status);
};
