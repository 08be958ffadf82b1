// The report sections and production-limit rules that test classes of every suite share.
#include "core/Preferences.h"
#include "report/ReportDocument.h"
#include "session/CalTest.h"
#include "suites/analyzers/ProductionLimits.h"
#include "suites/analyzers/SharedReports.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A finished test whose report section and limit rule are the shared ones under test.
class SharedTest : public CalTest
{
public:
    using Writer = void (*)(const CalTest&, ReportDocument*);

    // An empty rule makes deriveTestLimit pass the file limit through unchanged. The other
    // overrides do nothing, so only the report writer and limit loading are exercised.
    SharedTest(Preferences* prefs, Writer writer, std::function<double(double)> rule = {})
        : CalTest(nullptr, prefs, QStringLiteral("Shared"), QStringLiteral("key"), 2, false, false,
                  false, true),
          writer(writer), rule(std::move(rule))
    {
    }
    bool checkEquipment(bool) override { return true; }
    void run() override {}
    void writeReport(ReportDocument* document) override { writer(*this, document); }
    // Called by loadLimits for each file limit, as the production-mode test below relies on.
    double deriveTestLimit(double fileLimit) override { return rule ? rule(fileLimit) : fileLimit; }

    Writer writer;
    std::function<double(double)> rule;
};

// Fills only the fields the report writers read; the uses_min and uses_max flags keep their
// defaults.
TestPoint point(double frequency, double actual, double min, double max, bool pass)
{
    TestPoint p;
    p.frequency = frequency;
    p.actual_val = actual;
    p.min_val = min;
    p.max_val = max;
    p.pass = pass;
    return p;
}

// Every row of the document's one table, header first.
QVector<QStringList> tableRows(const ReportDocument& document)
{
    QVector<QStringList> rows;
    // qobject_cast gives null for frames that are not tables, and the inner loop's condition then
    // skips them.
    for (QTextFrame* frame : document.document()->rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        for (int r = 0; table != nullptr && r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c) {
                // The cell's text runs from its first to its last cursor position. selectedText
                // returns a line break inside a cell as QChar::ParagraphSeparator, which is why
                // the expected texts join with `sep`.
                QTextCursor text = table->cellAt(r, c).firstCursorPosition();
                text.setPosition(table->cellAt(r, c).lastPosition(), QTextCursor::KeepAnchor);
                cells.append(text.selectedText());
            }
            // Rows whose cells are all empty are left out, so only the header and real rows are
            // counted.
            if (!cells.join(QString()).isEmpty())
                rows.append(cells);
        }
    }
    return rows;
}

struct WriterCase
{
    SharedTest::Writer writer;
    QStringList header;
    QStringList row; // of the point below, limits {0.15, 5}
};

TEST(SharedReports, EachWriterOneRowPerPointInItsColumns)
{
    // Worked values: 1.5e9 Hz shows as "1.50 GHz" or "1500.00" MHz, −101.234 rounds to "−101.23",
    // and the min of 12.5 Hz is "0.00" MHz as a spur frequency.
    const TestPoint p = point(1.5e9, -101.234, 12.5, -95.0, false);
    const QString sep = QString(QChar::ParagraphSeparator);
    const WriterCase cases[] = {
        {writePhaseNoiseReport,
         {"Frequency Offset", "Amplitude" + sep + "(dBc/Hz)", "Test Limit" + sep + "(dBc/Hz)",
          "Result"},
         {"1.50 GHz", "-101.23", "-95.00", "Fail"}},
        {writeResidualsReport,
         {"Peak Frequency" + sep + "(MHz)", "Peak Amplitude" + sep + "(dBm)",
          "Test Limit" + sep + "(dBm)", "Result"},
         {"1500.00", "-101.23", "-95.00", "Fail"}},
        // The first limit on every row, not the point's bounds.
        {writeTimebaseReport,
         {"Error" + sep + "(ppm)", "Test Limit" + sep + "(ppm)", "Result"},
         {"-101.23", "+/- 0.15", "Fail"}},
        // An intercept's limit is its minimum.
        {writeInterceptReport,
         {"Frequency" + sep + "(MHz)", "Amplitude" + sep + "(dBm)", "Test Limit" + sep + "(dBm)",
          "Result"},
         {"1500.00", "-101.23", "12.50", "Fail"}},
        // Where the spur lay is the point's min_val, in MHz.
        {[](const CalTest& test, ReportDocument* document) {
             // The "\n" in the label becomes a paragraph break in the header cell.
             writeSpurReport(test, document, QStringLiteral("Input Freq\n(MHz)"));
         },
         {"Input Freq" + sep + "(MHz)", "Spur Freq" + sep + "(MHz)", "Spur Ampl" + sep + "(dBc)",
          "Test Limit" + sep + "(dBc)", "Result"},
         {"1500.00", "0.00", "-101.23", "-95.00", "Fail"}},
    };
    for (const WriterCase& c : cases) {
        SharedTest test(nullptr, c.writer);
        // Two points give three rows: the header, the failing point and the passing one.
        test.limits = {0.15, 5.0};
        test.testPoints = {p, point(2e9, 1.0, 0.0, 2.0, true)};
        ReportDocument document;
        test.writeReport(&document);
        const QVector<QStringList> rows = tableRows(document);
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0], c.header);
        EXPECT_EQ(rows[1], c.row);
        EXPECT_EQ(rows[2].last(), QStringLiteral("Pass"));
    }
}

TEST(SharedReports, PhaseNoiseNoteAndOffsetUnits)
{
    SharedTest test(nullptr, writePhaseNoiseReport);
    test.testPoints = {point(100, -80, 0, -75, true)};
    ReportDocument document;
    test.writeReport(&document);
    // The note names 1 GHz whatever the points' frequencies.
    EXPECT_TRUE(
        document.document()->toPlainText().startsWith(QStringLiteral("\nTested at 1 GHz\n")));

    // The unit is chosen before rounding and by magnitude. So 999.999 Hz stays in Hz as "1000.00
    // Hz", 999999.9 Hz stays in kHz as "1000.00 kHz", and −1000 Hz becomes kHz with its sign kept.
    const std::pair<double, const char*> offsets[] = {
        {100, "100.00 Hz"},  {999.999, "1000.00 Hz"}, {1000, "1.00 kHz"},       {1e6, "1.00 MHz"},
        {1e10, "10.00 GHz"}, {-1000, "-1.00 kHz"},    {999999.9, "1000.00 kHz"}};
    for (const auto& [hz, text] : offsets)
        EXPECT_EQ(offsetText(hz), QString::fromLatin1(text)) << hz;

    // Without decimals (the fixture tables).
    const std::pair<double, const char*> whole[] = {
        {10e3, "10 kHz"}, {30e3, "30 kHz"}, {1e6, "1 MHz"}, {2.4e3, "2 kHz"}, {-1600, "-2 kHz"},
        {999.6, "1000 Hz"}, {10, "10 Hz"}, {3e9, "3 GHz"}};
    for (const auto& [hz, text] : whole)
        EXPECT_EQ(offsetText(hz, 0), QString::fromLatin1(text)) << hz;
}

// The line that names what "*" marks: under a test that did not pass only, word for word.
TEST(SharedReports, FailedReadingFootnoteOnlyWhenTheTestFailed)
{
    const QString note = QStringLiteral("* Indicates an out of specification reading");
    for (const bool passed : {true, false}) {
        ReportDocument document;
        // A passed test leaves only whitespace; a failed one leaves exactly the note.
        writeFailedReadingFootnote(&document, passed);
        const QString text = document.document()->toPlainText();
        if (passed)
            EXPECT_TRUE(text.trimmed().isEmpty()) << text.toStdString();
        else
            EXPECT_EQ(text.trimmed(), note);
    }
}

struct RuleCase
{
    const char* name;
    std::function<double(double)> rule;
    double file;
    double production;
};

TEST(ProductionLimits, RulesApplyOnlyInProductionMode)
{
    // The amplitude rules ignore the file value: 2.0 × 0.85 = 1.7 and 1.5 × 0.85 = 1.275. The
    // others shift by ±1 dB or scale by 0.15.
    const RuleCase cases[] = {
        {"amplitude tolerance 2.0", [](double) { return deriveLimitFromAmplitudeSpec(2.0); }, 3.0,
         1.7},
        {"amplitude tolerance 1.5", [](double) { return deriveLimitFromAmplitudeSpec(1.5); }, 3.0,
         1.275},
        {"minus one", deriveLimitMinusOne, -150.0, -151.0},
        {"plus one", deriveLimitPlusOne, 10.0, 11.0},
        {"scaled", deriveLimitScaled15, 1.0, 0.15},
    };
    for (const RuleCase& c : cases) {
        // Outside production mode, every limit must equal the file value.
        for (bool production : {false, true}) {
            Preferences prefs;
            prefs.isProduction = production;
            SharedTest test(&prefs, writeTimebaseReport, c.rule);
            // The entry is named like the key given to SharedTest's constructor. Both of its two
            // limits must go through the rule.
            const QJsonObject entry{{"name", "key"}, {"limits", QJsonArray{c.file, c.file}}};
            ASSERT_TRUE(test.loadLimits(entry)) << c.name;
            for (double limit : test.limits)
                EXPECT_DOUBLE_EQ(limit, production ? c.production : c.file) << c.name;
        }
    }
}

} // namespace
