// A reading of the XKD900A and XKD80A suites that failed on the bench (the analyzer's sweeps
// refused, a silent power meter, Prowl's replies garbled) is printed, reported and stored as
// the failure value: never as the difference of two failure values, a margin from it or NaN.
#include "CaseName.h"
#include "XkdBench.h"

#include "core/MeasurementHelpers.h"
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
constexpr double kSensorNoReading = 1000.0; // what a power reading that failed reads

// What a case expects: an output line (counted from the back when negative) reading as the
// pattern, each "*" of it standing for any text; a report cell (its row counted likewise); the
// value stored at a byte offset of the results file.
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
    int offset;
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
    XkdModelCase model;
    const char* className;
    Failure failure;
    MakeTest make;
    OutputLine line;
    ReportCell cell;
    StoredValue stored;
};

// Every sweep of the analyzer fails: its traces come back empty.
void failSweeps(CalTest*)
{
    vtsim::SimBench::instance().setFault("status:mzGetSweep", kMz, -5.0);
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

// A body of the session's class, with the limits and record hooks the session gave that class.
template <class Body, class... Args>
CalTest* adopt(SuiteRun& run, std::unique_ptr<CalTest>& holder, const char* name, Args&&... args)
{
    CalTest* registered = run.test(name);
    if (registered == nullptr)
        return nullptr;
    auto body = std::make_unique<Body>(registered->bench, registered->prefs, &run.record(), name,
                                       std::forward<Args>(args)...);
    body->limits = registered->limits;
    body->writesResultsRecord = registered->writesResultsRecord;
    body->saveResultsRecord = registered->saveResultsRecord;
    body->dutSerial = registered->dutSerial;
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
     kXkd900A,
     "TestCarrierFeedthrough_XKD900A",
     failSweeps,
     entry51<XkdFeedthroughTest>,
     {0, "freq: 2600.00 MHz val: -1000.00 FAIL"},
     {0, 1, "-1000.00"},
     {64144 + 16 * 51 + 8, kFailedReading}},
    {"XKD80A carrier feedthrough margin",
     kXkd80A,
     "TestCarrierFeedthrough_XKD80A",
     failSweeps,
     entry51<XkdFeedthroughTest>,
     {0, "freq: 2600.00 MHz val: -1000.00 FAIL"},
     {0, 3, ""},
     {21584 + 16 * 51 + 8, kFailedReading}},
    {"XKD80A harmonics",
     kXkd80A,
     "TestHarmonics_XKD80A",
     failSweeps,
     entry51<XkdHarmonicsTest>,
     {0, "freq: 3600.00 MHz (H2 of 1800.00) delta: -1000.00 FAIL"},
     {0, 1, "-1000.00"},
     {15568 + 16 * 51 + 8, kFailedReading}},
    {"XKD80A image response 20 MHz",
     kXkd80A,
     "TestImageResponseNarrow_XKD80A",
     failSweeps,
     imageEntry51<XkdKind::ImageResponseNarrow>,
     {-1, "freq: 2600.00 MHz offset: 10.00 MHz val: -1000.00 dBc FAIL"},
     {0, 2, "-1000.00"},
     {17744 + 16 * 51 + 8, kFailedReading}},
    {"XKD900A image response 40 MHz",
     kXkd900A,
     "TestImageResponseFull_XKD900A",
     failSweeps,
     imageEntry51<XkdKind::ImageResponseFull>,
     {0, "freq: 2600.00 MHz offset: 2.50 MHz val: -1000.00 dBc FAIL"},
     {0, 4, ""},
     {57744 + 16 * 51 + 8, kFailedReading}},
    {"XKD80A spurious",
     kXkd80A,
     "TestSpurious_XKD80A",
     failSweeps,
     spuriousEntry51,
     {0, "freq: 2605.00 MHz spur freq: * MHz spur: -1000.00 dBc FAIL"},
     {0, 2, "-1000.00"},
     {23504 + 16 * 51 + 8, kFailedReading}},
    {"XKD80A phase noise",
     kXkd80A,
     "TestPhaseNoise_XKD80A",
     failSweeps,
     registeredClass,
     {1, "Peak -1000.00 dBm, 100k Offset -1000.00, Delta -1000.00, FAIL"},
     {1, 1, "-1000.00"},
     {25424 + 16 + 8, kFailedReading}},
    {"XKD900A ACPR",
     kXkd900A,
     "TestACPR_XKD900A",
     failSweeps,
     acprPoint3,
     {0, "Freq 200.00 MHz, Ch. Power -1000.00 dBm, Adj Ch. Power -1000.00 dBc, FAIL"},
     {0, 1, "-1000.00"},
     {83392 + 16 * 3 + 8, kFailedReading}},
    {"XKD80A ACPR",
     kXkd80A,
     "TestACPR_XKD80A",
     failSweeps,
     acprPoint3,
     {0, "Freq 200.00 MHz, Ch. Power -1000.00 dBm, Adj Ch. Power -1000.00 dBc, FAIL"},
     {0, 1, "-1000.00"},
     {27392 + 16 * 3 + 8, kFailedReading}},
    // A silent meter reads as the sensor that gives no reading, at every offset and at the
    // carrier; the offsets relative to it are failed readings.
    {"XKD80A IF flatness reading",
     kXkd80A,
     "TestIFFlatness_XKD80A",
     silenceMeter,
     registeredClass,
     {0, "Freq 1.00 GHz, Offset -20.00 MHz, Reading 1000.00"},
     {0, 4, ""},
     {15232 + 16 * 20 + 8, kFailedReading}},
    {"XKD80A IF flatness offset",
     kXkd80A,
     "TestIFFlatness_XKD80A",
     silenceMeter,
     registeredClass,
     {21, "Offset: -20.00 MHz min: * max: * val: -1000.00 FAIL"},
     {0, 3, "-1000.00*"},
     {15232 + 8, kFailedReading}},
    {"XKD80A amplitude sensor level",
     kXkd80A,
     "TestAmplitude_XKD80A",
     silenceMeter,
     amplitudeFirstFrequency,
     {0, "freq: 50.00 MHz min: * max: * val: 1000.00 FAIL"},
     {0, 5, "*"},
     {832 + 4 * 120 * 24 + 16, kSensorNoReading}},
    {"XKD80A amplitude analyzer level",
     kXkd80A,
     "TestAmplitude_XKD80A",
     silenceMeter,
     amplitudeFirstFrequency,
     {-1, "freq: 50.00 MHz differential: -1000.00 min: * max: * val: -1000.00 FAIL"},
     {0, 1, "*"},
     {832 + 16, kFailedReading}},
    {"XKD80A EVM",
     kXkd80A,
     "TestEVM_XKD80A",
     garbleProwlAfterFirstLine,
     registeredClass,
     {-1, "1000.00 MHz, QAM16, EVM Avg -1000.00%, Spec *%, FAIL"},
     {-1, 2, "-1000.00"},
     {27376 + 8, kFailedReading}},
};

class XkdFailedReading : public XkdSuite, public ::testing::WithParamInterface<FailedCase>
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

TEST_P(XkdFailedReading, PrintsReportsAndStoresTheFailureValue)
{
    const FailedCase& c = GetParam();
    SuiteRun run(c.model.kind);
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
    ASSERT_EQ(file.size(), c.model.recordBytes);
    EXPECT_EQ(doubleAt(file, c.stored.offset), c.stored.value);
}

INSTANTIATE_TEST_SUITE_P(Classes, XkdFailedReading, ::testing::ValuesIn(kCases),
                         caseName<FailedCase>);

} // namespace
