// A reading that failed on the bench (the analyzer's sweeps refused, a silent power meter or lab
// analyzer, Prowl's replies garbled) is printed, reported and stored as the failure value: never
// as the difference of two failure values, a margin from it or NaN. A row per class of the XKD
// generator suites, and the receivers' ratios of two readings.
#include "CaseName.h"
#include "XkdBench.h"
#include "XkdBodyOnPoints.h"

#include "core/MeasurementHelpers.h"
#include "session/RizovOziData.h"
#include "suites/generators/XkdAcprTest.h"
#include "suites/generators/XkdAmplitudeTest.h"
#include "suites/generators/XkdFeedthroughTest.h"
#include "suites/generators/XkdHarmonicsTest.h"
#include "suites/generators/XkdImageTest.h"
#include "suites/generators/XkdSpuriousTest.h"

#include <QRegularExpression>

#include <memory>
#include <string>

namespace {

using namespace xkd;

constexpr const char* kPowerMeter = "GPIB0::13::INSTR";
constexpr const char* kLabAnalyzer = "GPIB0::18::INSTR";
constexpr double kSensorNoReading = 1000.0; // what a power reading that failed reads

// What a case expects: an output line (counted from the back when negative) reading as the
// pattern, each "*" of it standing for any text; a report cell (its row counted likewise); the
// value a section of the results file holds.
struct OutputLine
{
    int index;
    const char* pattern;
};

struct ReportCell
{
    int row;
    int column;
    const char* text;
};

struct StoredValue
{
    const char* section; // of the results record
    int index;           // of the double within it
    double value;
};

// Builds the test a case runs: the session's registered class, or its body on a few points
// held in `body`.
using MakeTest = CalTest* (*)(SuiteRun& run, std::unique_ptr<CalTest>& body, const char* name);
// Puts the failure on the bench, before the run.
using Failure = void (*)(CalTest* test);

struct FailedCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    Failure failure;
    MakeTest make;
    OutputLine line;
    ReportCell cell;
    StoredValue stored;
};

// Every sweep of the MZ analyzers fails: their traces come back empty.
void failSweeps(CalTest*)
{
    vtsim::SimBench::instance().setFault("status:mzGetSweep", "MZ", -5.0);
}

// The lab spectrum analyzer never answers.
void silenceLabAnalyzer(CalTest*)
{
    vtsim::SimBench::instance().setFault("silent", kLabAnalyzer, 1.0);
}

// The power meter gives no reading.
void silenceMeter(CalTest*)
{
    vtsim::SimBench::instance().setFault("silent", kPowerMeter, 1.0);
}

// Prowl's replies garbled from the first point's line on: the later EVM readings fail.
void garbleProwlAfterFirstLine(CalTest* test)
{
    QObject::connect(
        test, &CalTest::addText, test,
        [](const QString&) { vtsim::SimBench::instance().setFault("garble", "prowl", 1.0); },
        Qt::DirectConnection);
}

// A body of the session's class, with the limits, record hooks and DUT port the session gave that
// class.
template <class Body, class... Args>
CalTest* adopt(SuiteRun& run, std::unique_ptr<CalTest>& holder, const char* name, Args&&... args)
{
    CalTest* registered = run.test(name);
    if (registered == nullptr)
        return nullptr;
    auto body = std::make_unique<Body>(registered->bench, registered->prefs, &run.record(), name,
                                       std::forward<Args>(args)...);
    xkd::hookAsRegistered(body.get(), registered);
    holder = std::move(body);
    return holder.get();
}

const XkdModel& rowOf(const char* name)
{
    return *XkdGeneratorTest::modelOf(name);
}

CalTest* registeredClass(SuiteRun& run, std::unique_ptr<CalTest>&, const char* name)
{
    return run.test(name);
}

// The purity bodies measure entry 51 of their lists.
template <class Body>
CalTest* entry51(SuiteRun& run, std::unique_ptr<CalTest>& body, const char* name)
{
    return adopt<Body>(run, body, name, rowOf(name), std::vector<int>{51});
}

template <XkdKind kind>
CalTest* imageEntry51(SuiteRun& run, std::unique_ptr<CalTest>& body, const char* name)
{
    return adopt<XkdImageTest>(run, body, name, kind, rowOf(name), std::vector<int>{51});
}

// With its sweep narrowed to the points near 3 GHz.
CalTest* spuriousEntry51(SuiteRun& run, std::unique_ptr<CalTest>& body, const char* name)
{
    static XkdModel row;
    row = rowOf(name);
    row.fullBandCentreHz = 3e9;
    row.fullBandSpanHz = 1.2e9;
    return adopt<XkdSpuriousTest>(run, body, name, row, std::vector<int>{51});
}

CalTest* acprPoint3(SuiteRun& run, std::unique_ptr<CalTest>& body, const char* name)
{
    return adopt<XkdAcprTest>(run, body, name, std::vector<int>{3});
}

// Over the first frequency of the list only.
CalTest* amplitudeFirstFrequency(SuiteRun& run, std::unique_ptr<CalTest>& body, const char* name)
{
    static XkdModel row;
    row = rowOf(name);
    row.points = 1;
    return adopt<XkdAmplitudeTest>(run, body, name, row);
}

const FailedCase kCases[] = {
    {"XKD900A carrier feedthrough",
     DeviceName::XKD900A,
     "TestCarrierFeedthrough_XKD900A",
     failSweeps,
     entry51<XkdFeedthroughTest>,
     {0, "freq: 2600.00 MHz val: -1000.00 FAIL"},
     {0, 1, "-1000.00"},
     {"Carrier Feedthrough", 103, kFailedReading}},
    {"XKD80A carrier feedthrough margin",
     DeviceName::XKD80A,
     "TestCarrierFeedthrough_XKD80A",
     failSweeps,
     entry51<XkdFeedthroughTest>,
     {0, "freq: 2600.00 MHz val: -1000.00 FAIL"},
     {0, 3, ""},
     {"Carrier Feedthrough", 103, kFailedReading}},
    {"XKD80A harmonics",
     DeviceName::XKD80A,
     "TestHarmonics_XKD80A",
     failSweeps,
     entry51<XkdHarmonicsTest>,
     {0, "freq: 3600.00 MHz (H2 of 1800.00) delta: -1000.00 FAIL"},
     {0, 1, "-1000.00"},
     {"Harmonics", 103, kFailedReading}},
    {"XKD80A image response 20 MHz",
     DeviceName::XKD80A,
     "TestImageResponseNarrow_XKD80A",
     failSweeps,
     imageEntry51<XkdKind::ImageResponseNarrow>,
     {-1, "freq: 2600.00 MHz offset: 10.00 MHz val: -1000.00 dBc FAIL"},
     {0, 2, "-1000.00"},
     {"Image Response 20 MHz", 103, kFailedReading}},
    {"XKD900A image response 40 MHz",
     DeviceName::XKD900A,
     "TestImageResponseFull_XKD900A",
     failSweeps,
     imageEntry51<XkdKind::ImageResponseFull>,
     {0, "freq: 2600.00 MHz offset: 2.50 MHz val: -1000.00 dBc FAIL"},
     {0, 4, ""},
     {"Image Response 40 MHz", 103, kFailedReading}},
    {"XKD80A spurious",
     DeviceName::XKD80A,
     "TestSpurious_XKD80A",
     failSweeps,
     spuriousEntry51,
     {0, "freq: 2605.00 MHz spur freq: * MHz spur: -1000.00 dBc FAIL"},
     {0, 2, "-1000.00"},
     {"Other Spurious - Mod On", 103, kFailedReading}},
    {"XKD80A phase noise",
     DeviceName::XKD80A,
     "TestPhaseNoise_XKD80A",
     failSweeps,
     registeredClass,
     {1, "Peak -1000.00 dBm, 100k Offset -1000.00, Delta -1000.00, FAIL"},
     {1, 1, "-1000.00"},
     {"Phase Noise", 3, kFailedReading}},
    {"XKD900A ACPR",
     DeviceName::XKD900A,
     "TestACPR_XKD900A",
     failSweeps,
     acprPoint3,
     {0, "Freq 200.00 MHz, Ch. Power -1000.00 dBm, Adj Ch. Power -1000.00 dBc, FAIL"},
     {0, 1, "-1000.00"},
     {"ACPR", 7, kFailedReading}},
    {"XKD80A ACPR",
     DeviceName::XKD80A,
     "TestACPR_XKD80A",
     failSweeps,
     acprPoint3,
     {0, "Freq 200.00 MHz, Ch. Power -1000.00 dBm, Adj Ch. Power -1000.00 dBc, FAIL"},
     {0, 1, "-1000.00"},
     {"ACPR", 7, kFailedReading}},
    // A silent meter reads as the sensor that gives no reading, at every offset and at the
    // carrier; the offsets relative to it are failed readings.
    {"XKD80A IF flatness reading",
     DeviceName::XKD80A,
     "TestIFFlatness_XKD80A",
     silenceMeter,
     registeredClass,
     {0, "Freq 1.00 GHz, Offset -20.00 MHz, Reading 1000.00"},
     {0, 4, ""},
     {"IF Flatness", 41, kFailedReading}},
    {"XKD80A IF flatness offset",
     DeviceName::XKD80A,
     "TestIFFlatness_XKD80A",
     silenceMeter,
     registeredClass,
     {21, "Offset: -20.00 MHz min: * max: * val: -1000.00 FAIL"},
     {0, 3, "-1000.00*"},
     {"IF Flatness", 1, kFailedReading}},
    {"XKD80A amplitude sensor level",
     DeviceName::XKD80A,
     "TestAmplitude_XKD80A",
     silenceMeter,
     amplitudeFirstFrequency,
     {0, "freq: 50.00 MHz min: * max: * val: 1000.00 FAIL"},
     {0, 5, "*"},
     {"Amplitude", 4 * 120 * 3 + 2, kSensorNoReading}},
    {"XKD80A amplitude analyzer level",
     DeviceName::XKD80A,
     "TestAmplitude_XKD80A",
     silenceMeter,
     amplitudeFirstFrequency,
     {-1, "freq: 50.00 MHz differential: -1000.00 min: * max: * val: -1000.00 FAIL"},
     {0, 1, "*"},
     {"Amplitude", 2, kFailedReading}},
    {"XKD80A EVM",
     DeviceName::XKD80A,
     "TestEVM_XKD80A",
     garbleProwlAfterFirstLine,
     registeredClass,
     {-1, "1000.00 MHz, QAM16, EVM Avg -1000.00%, Spec *%, FAIL"},
     {-1, 2, "-1000.00"},
     {"EVM (1 GHz)", 1, kFailedReading}},
    // The receivers' lab analyzer and the QDX7800's generator measured by the MZ.
    {"MZ860B IF output amplitude",
     DeviceName::MZ860BOptIF,
     "TestIFOutputAmplitude_MZ860",
     silenceLabAnalyzer,
     registeredClass,
     {0, "Frequency * MHz Measured -1000.00 dBm Fail"},
     {0, 1, "-1000.00"},
     {"IF Output Amplitude", 1, kFailedReading}},
    {"MZ860B IF output image",
     DeviceName::MZ860BOptIF,
     "TestIFOutputImageResponse_MZ860",
     silenceLabAnalyzer,
     registeredClass,
     {0, "Frequency * MHz Image -1000.00 dBm -1000.00 dBc Fail"},
     {0, 1, "-1000.00"},
     {"IF Output Image Response", 1, kFailedReading}},
    {"QDX7800 VSG IQ imbalance",
     DeviceName::QDX7800,
     "TestVSGIQImbalance_QDX7800",
     failSweeps,
     registeredClass,
     {0, "freq: * MHz image: -1000.00 dbc Threshold * FAIL"},
     {0, 1, "-1000.00*"},
     {"VSG IQ Imbalance", 1, kFailedReading}},
};

class FailedReading : public XkdSuite, public ::testing::WithParamInterface<FailedCase>
{
};

// Whether the whole line reads as the pattern, each "*" of it standing for any text.
bool reads(const QString& line, const char* pattern)
{
    QStringList parts = QString::fromLatin1(pattern).split('*');
    for (QString& part : parts)
        part = QRegularExpression::escape(part);
    return QRegularExpression(QRegularExpression::anchoredPattern(parts.join(QLatin1String(".*"))))
        .match(line)
        .hasMatch();
}

template <class List> const auto& at(const List& list, int index)
{
    return list.at(index < 0 ? list.size() + index : index);
}

TEST_P(FailedReading, PrintsReportsAndStoresTheFailureValue)
{
    const FailedCase& c = GetParam();
    SuiteRun run(c.kind);
    std::unique_ptr<CalTest> body;
    CalTest* test = c.make(run, body, c.className);
    ASSERT_NE(test, nullptr) << c.className;
    c.failure(test);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);

    const QStringList lines = run.output(test);
    const QString all = lines.join('\n');
    ASSERT_LT(std::abs(c.line.index), lines.size() + (c.line.index < 0 ? 1 : 0))
        << all.toStdString();
    EXPECT_TRUE(reads(at(lines, c.line.index), c.line.pattern)) << all.toStdString();
    EXPECT_FALSE(all.contains(QLatin1String("nan"), Qt::CaseInsensitive)) << all.toStdString();

    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_LT(std::abs(c.cell.row), rows.size() + (c.cell.row < 0 ? 1 : 0));
    const QStringList& row = at(rows, c.cell.row);
    ASSERT_LT(c.cell.column, row.size());
    EXPECT_EQ(row.at(c.cell.column), QLatin1String(c.cell.text)) << row.join('|').toStdString();
    for (const QStringList& r : rows)
        EXPECT_FALSE(r.join('|').contains(QLatin1String("nan"), Qt::CaseInsensitive))
            << r.join('|').toStdString();

    const QByteArray file = run.resultsFile();
    ASSERT_EQ(file.size(), run.record().size());
    const RizovOziData& record = run.record();
    const int offset = record.sectionOffset(record.section(c.stored.section));
    ASSERT_GE(offset, 0) << c.stored.section;
    EXPECT_EQ(doubleAt(file, offset + 8 * c.stored.index), c.stored.value);
}

INSTANTIATE_TEST_SUITE_P(Classes, FailedReading, ::testing::ValuesIn(kCases), caseName<FailedCase>);

} // namespace
