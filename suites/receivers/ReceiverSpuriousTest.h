// The receiver spurious run and report: for each input of the class's table the generator feeds
// one tone, the receiver sweeps its range, the tone (and what the family blanks with it) is
// taken out of a copy of the trace, and the strongest remaining response is judged in dBc
// against the limit of its range (strictly below). The classes are this run over their rows of
// RxSpuriousPlans; the families' detection steps differ and have a function each.
//
// Every end of a run leaves the unit as an operator expects it (the QDX7800's acquisition
// stopped, the MZ700's preselector off). Only a run that ends normally assigns its points and
// stores the record; a run that finds no tone (or gets no trace) ends with no points.
#pragma once

#include "suites/receivers/ReceiverTest.h"
#include "suites/receivers/RxSpuriousPlan.h"

#include <utility>
#include <vector>

// A trace's values as the spurious detection sees them: read in place, with the ranges it has
// taken out reading as -200 dBm. The ranges are few and short, so the trace (a million bins and
// more) is never copied; the values must outlive the view.
class BlankedTrace
{
public:
    static constexpr double kBlankedDbm = -200.0;

    // Views these n values, nothing blanked.
    void reset(const double* values, int n);
    int size() const { return count; }
    double operator[](int i) const;
    // Blanks [from, end).
    void blank(int from, int end);
    // The first of the greatest values of [from, to) as a scan from `from` finds it that moves on
    // each value greater than the one it holds (a NaN at from is kept, other NaNs passed over);
    // from itself when the range holds no other bin.
    int maxIndex(int from, int to) const;
    const std::vector<std::pair<int, int>>& blankedRanges() const { return blanked; }

    // Bins per run of the greatest values kept per run (NaNs passed over).
    static constexpr int kRun = 1024;

private:
    const double* values = nullptr;
    int count = 0;
    std::vector<std::pair<int, int>> blanked; // [from, end), in the order blanked
    // The greatest value of each whole run of kRun bins from bin 0, as the unit returned them:
    // a search reads only the runs that can hold a new maximum.
    std::vector<double> runMaxima;
};

class ReceiverSpuriousTest : public ReceiverTest
{
    Q_OBJECT

public:
    double deriveTestLimit(double fileLimit) override;
    void writeReport(ReportDocument* document) override;
    void run() override;

    // The strongest bin of values in [low, high) (the first of equal maxima), and the bins within
    // span / 2 of it set to -200 (the upper end excluded). Index form: outputs the bin's index
    // and level; frequency form: its frequency (index x bin + start) and level, and true. When
    // the window or the blanked range holds no bin, the outputs stay as they were (false).
    static void findAndBlankSpur(std::vector<double>& values, double start, double bin,
                                 double span, double low, double high, int& index, double& level);
    static bool findAndBlankSpur(std::vector<double>& values, double start, double bin,
                                 double span, double low, double high, double& frequency,
                                 double& level);
    // The same on a view of the trace, which keeps the blanked range.
    static bool findAndBlankSpur(BlankedTrace& values, double start, double bin, double span,
                                 double low, double high, double& frequency, double& level);

protected:
    // argument: the QDX7800's channel, the MZ860's IF-output option (0/1).
    ReceiverSpuriousTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                         const char* className, int argument = 0);

private:
    // What one input gave.
    struct Evaluation
    {
        double spurHz = 0.0;
        double dbc = 0.0;
        double limit = 0.0;
        bool readingFailed = false; // no trace: the point fails whatever its level
        std::vector<double> entry;  // the record entry
    };
    enum class Outcome
    {
        Measured,
        NoInput, // no tone (or no trace): the run ends without points
    };

    Outcome measureQdx7800(double f, Evaluation& e);
    Outcome measureMz700(double f, Evaluation& e);
    Outcome measureNv290(double f, Evaluation& e);
    Outcome measureMz860(double f, Evaluation& e);
    // The trace the detection works on (viewed, not copied); false when it holds no bin.
    bool takeTrace(const Trace& trace);
    // The tone, image and windows of the QDX7800 and MZ700 (after their own tone test).
    void judgeImageAndWindows(double f, Evaluation& e);

    int inputCount() const;
    int entryDoubles() const;
    // The device steps before the first input and at every end of the run.
    void prepareUnit();
    void releaseUnit();

    const RxSpuriousPlan& plan;
    const int argument;
    // The worker's view of the trace: its values, start frequency and bin size.
    BlankedTrace values;
    double start = 0.0;
    double bin = 0.0;
    double toneReferenceDbm = 0.0; // the MZ860's last measured tone
};
