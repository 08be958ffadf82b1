// The equipment table: which standards of the bench are listed, in which order and with which
// texts, and the two forms the report and the certificate give it.
#include "report/EquipmentTable.h"
#include "report/ReportDocument.h"
#include "report/ReportFonts.h"

#include "../session/CaseName.h"
#include "ReportFixture.h"
#include "SimBench.h"

#include "core/AppSettings.h"
#include "instruments/EquipmentRequirement.h"
#include "instruments/lab/CSignalGenerator.h"
#include "instruments/lab/CSpectrumAnalyzer.h"

#include <QTextFrame>
#include <QTextTable>

#include <functional>
#include <vector>

// Declared ahead so that EquipmentCase can hold a callback taking the fixture, which is in turn
// parameterized by EquipmentCase.
class EquipmentRows;

namespace {

// One expected table row; an invalid QDate means an empty Cal Due cell.
struct Row
{
    const char* description;
    const char* model;
    const char* serial;
    QDate due;
};

struct EquipmentCase
{
    const char* what;
    // Fills the bench through the fixture before the rows are read.
    std::function<void(EquipmentRows&)> fill;
    std::vector<Row> rows;
};

// Two due dates reused across the cases.
const QDate due1(2030, 1, 31);
const QDate due2(2031, 7, 4);

} // namespace

// The using declarations make the fixture's put helpers public so the case lambdas can call them,
// and bench() gives the lambdas the session's bench.
class EquipmentRows : public ReportFixture, public ::testing::WithParamInterface<EquipmentCase>
{
public:
    using ReportFixture::putEquipment;
    using ReportFixture::putPassive;
    Bench& bench() { return session->bench; }
};

TEST_P(EquipmentRows, ListsTheStandardsOfTheBench)
{
    makeSession(DeviceName::MZ700A);
    GetParam().fill(*this);
    // equipmentRows reads the bench as it stands, and the rows are compared field by field, in
    // order.
    const QVector<EquipmentRow> rows = equipmentRows(bench());
    ASSERT_EQ(rows.size(), static_cast<int>(GetParam().rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const Row& expected = GetParam().rows[i];
        EXPECT_EQ(rows[i].description, QLatin1String(expected.description)) << "row " << i;
        EXPECT_EQ(rows[i].model, QLatin1String(expected.model)) << "row " << i;
        EXPECT_EQ(rows[i].serial, QLatin1String(expected.serial)) << "row " << i;
        EXPECT_EQ(rows[i].calDue, expected.due) << "row " << i;
    }
}

// Active slots 0 to 9 and passive slots 10 to 21 each map to a fixed description and position,
// whatever order they are filled in. Slot 8 reads Signal Source Analyzer, except for the HA7402
// model, which reads Phase Noise Analyzer.
INSTANTIATE_TEST_SUITE_P(
    Bench, EquipmentRows,
    ::testing::Values(
        EquipmentCase{"empty bench", [](EquipmentRows&) {}, {}},
        EquipmentCase{"every active slot in slot order",
                      [](EquipmentRows& t) {
                          // Filled out of order: the table's order is fixed.
                          for (int role : {9, 3, 0, 8, 6, 1, 7, 2, 5, 4})
                              t.putEquipment(role, QStringLiteral("M%1").arg(role),
                                             QStringLiteral("S%1").arg(role), due1);
                      },
                      {{"Signal Generator", "M0", "S0", due1},
                       {"Signal Generator 2", "M1", "S1", due1},
                       {"Function Generator", "M2", "S2", due1},
                       {"Power Meter", "M3", "S3", due1},
                       {"USB Power Sensor", "M4", "S4", due1},
                       {"USB Power Sensor 2", "M5", "S5", due1},
                       {"Spectrum Analyzer", "M6", "S6", due1},
                       {"Vector Network Analyzer", "M7", "S7", due1},
                       {"Signal Source Analyzer", "M8", "S8", due1},
                       {"Multimeter", "M9", "S9", due1}}},
        EquipmentCase{"the HA7402 is a phase noise analyzer",
                      [](EquipmentRows& t) {
                          t.putEquipment(8, QStringLiteral("HA7402"), QStringLiteral("HW-1"), due2);
                      },
                      {{"Phase Noise Analyzer", "HA7402", "HW-1", due2}}},
        EquipmentCase{"texts trimmed and a missing date left empty",
                      [](EquipmentRows& t) {
                          // Tabs and spaces are trimmed, and an invalid date stays an empty date.
                          t.putEquipment(3, QStringLiteral("  N1913A\t"),
                                         QStringLiteral(" MY5511 "), QDate());
                      },
                      {{"Power Meter", "N1913A", "MY5511", QDate()}}},
        EquipmentCase{"every passive slot with the table's own words",
                      [](EquipmentRows& t) {
                          // Filled from 21 down, yet the rows come out from 10 up. Several slots
                          // share a description, such as the four Power Sensors.
                          for (int role = 21; role >= 10; --role)
                              t.putPassive(role, QStringLiteral("P%1").arg(role),
                                           QStringLiteral(" N%1 ").arg(role), due2);
                      },
                      {{"Power Sensor", "P10", "N10", due2},
                       {"Power Sensor", "P11", "N11", due2},
                       {"Power Sensor", "P12", "N12", due2},
                       {"Power Sensor", "P13", "N13", due2},
                       {"Splitter", "P14", "N14", due2},
                       {"Attenuator", "P15", "N15", due2},
                       {"Phase Noise Standard", "P16", "N16", due2},
                       {"Directional Coupler", "P17", "N17", due2},
                       {"Directional Coupler", "P18", "N18", due2},
                       {"Power Divider", "P19", "N19", due2},
                       {"Calibration Kit", "P20", "N20", due2},
                       {"Connector Gage", "P21", "N21", due2}}},
        EquipmentCase{"a passive item needing no calibration is in use but not listed",
                      [](EquipmentRows& t) {
                          // The trailing true marks an item needing no calibration, so it is left
                          // out while the calibration kit in slot 20 stays.
                          t.putPassive(15, QStringLiteral("8491B"), QStringLiteral("A1"), QDate(),
                                       true);
                          t.putPassive(20, QStringLiteral("85052D"), QStringLiteral("K1"), due1);
                      },
                      {{"Calibration Kit", "85052D", "K1", due1}}},
        EquipmentCase{"flagged DUT-family units after the lab instruments",
                      [](EquipmentRows& t) {
                          t.putEquipment(6, QStringLiteral("N9020A"), QStringLiteral("SA1"), due1);
                          t.putEquipment(2, QStringLiteral("33120A"), QStringLiteral("FG1"), due1);
                          t.putEquipment(0, QStringLiteral("E4438C"), QStringLiteral("SG1"), due1);
                          // Each flagged unit is listed right after the lab instrument of its
                          // kind: the XKD unit as a second Signal Generator, and the KR and MZ
                          // units as further Spectrum Analyzers.
                          t.bench().krDevice.setUsedAsSpectrumAnalyzer(true);
                          t.bench().mzDevice.setUsedAsSpectrumAnalyzer(true);
                          t.bench().xkdDevice.setUsedAsSignalGenerator(true);
                      },
                      // The wrappers have not opened a unit: no model, no serial, no date.
                      {{"Signal Generator", "E4438C", "SG1", due1},
                       {"Signal Generator", "No Device Attached", "", QDate()},
                       {"Function Generator", "33120A", "FG1", due1},
                       {"Spectrum Analyzer", "N9020A", "SA1", due1},
                       {"Spectrum Analyzer", "No Device Attached", "", QDate()},
                       {"Spectrum Analyzer", "No Device Attached", "", QDate()}}},
        EquipmentCase{"a standard without a serial has an empty cell, never 0",
                      [](EquipmentRows& t) {
                          // "0" is the identity's serial of units that keep none.
                          t.putEquipment(2, QStringLiteral("33120A"), QStringLiteral("0"), due1);
                          // A null serial also gives an empty cell.
                          t.putEquipment(9, QStringLiteral("34401A"), QString(), due1);
                          // Spaces are trimmed first, so this also becomes 0 and is blanked. The
                          // 10 in the next slot is kept, which shows only an exact 0 is dropped.
                          t.putPassive(14, QStringLiteral("11667B"), QStringLiteral(" 0 "), due2);
                          t.putPassive(15, QStringLiteral("8491B"), QStringLiteral("10"), due2);
                      },
                      {{"Function Generator", "33120A", "", due1},
                       {"Multimeter", "34401A", "", due1},
                       {"Splitter", "11667B", "", due2},
                       {"Attenuator", "8491B", "10", due2}}},
        EquipmentCase{"the DUT wrappers and components are never listed",
                      [](EquipmentRows& t) {
                          // Components never appear in this table, so the expected list stays
                          // empty.
                          t.bench().dutComponents = {{DeviceName::ZD600, 7}};
                      },
                      {}}),
    caseName<EquipmentCase>);

namespace {

QTextTable* onlyTable(const ReportDocument& document)
{
    // Walks only the root frame's direct children. A second table fails the check, and the last
    // table found is returned, or null if there is none.
    QTextTable* found = nullptr;
    for (QTextFrame* frame : document.document()->rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            EXPECT_EQ(found, nullptr) << "one table only";
            found = table;
        }
    }
    return found;
}

QString cellText(QTextTable* table, int row, int column)
{
    // Selects from the cell's first to its last cursor position to read its whole text.
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

} // namespace

TEST_F(ReportFixture, EquipmentTableOfReportAndCertificateDifferOnlyInForm)
{
    makeSession(DeviceName::MZ700A);
    putEquipment(3, QStringLiteral("N1913A"), QStringLiteral("MY5511"), QDate(2030, 1, 2));
    putPassive(14, QStringLiteral("11667B"), QStringLiteral("SPL-77"), QDate());

    // Both forms are built from the same bench, and the checks below expect them to differ only in
    // padding and font.
    for (const bool forReport : {true, false}) {
        SCOPED_TRACE(forReport ? "report" : "certificate");
        ReportDocument document;
        addEquipmentTable(session.get(), &document, forReport);
        QTextTable* table = onlyTable(document);
        ASSERT_NE(table, nullptr);
        // Header, two rows and the spare row every table ends in.
        ASSERT_EQ(table->rows(), 4);
        ASSERT_EQ(table->columns(), 4);
        EXPECT_EQ(cellText(table, 0, 0), QStringLiteral("Description"));
        EXPECT_EQ(cellText(table, 0, 2), QStringLiteral("Serial #"));
        EXPECT_EQ(cellText(table, 0, 3), QStringLiteral("Cal Due"));
        EXPECT_EQ(cellText(table, 1, 0), QStringLiteral("Power Meter"));
        EXPECT_EQ(cellText(table, 1, 3), QStringLiteral("2030-01-02"));
        EXPECT_EQ(cellText(table, 2, 0), QStringLiteral("Splitter"));
        // The splitter has no due date, so its Cal Due cell is empty.
        EXPECT_EQ(cellText(table, 2, 3), QString());
        EXPECT_EQ(cellText(table, 3, 0), QString());

        const QTextTableFormat format = table->format();
        // Padding is 3 for the report and 0 for the certificate.
        EXPECT_EQ(format.cellPadding(), forReport ? 3 : 0);
        const QVector<QTextLength> widths = format.columnWidthConstraints();
        ASSERT_EQ(widths.size(), 4);
        // Column widths are checked as raw values: 40 for Description and 20 for Cal Due.
        EXPECT_EQ(widths[0].rawValue(), 40);
        EXPECT_EQ(widths[3].rawValue(), 20);
        const QTextCharFormat header = table->cellAt(0, 0).firstCursorPosition().charFormat();
        // The report uses the sans font, the certificate the serif one.
        EXPECT_EQ(header.fontFamily(),
                  forReport ? ReportFonts::sans() : ReportFonts::serif());
    }
}

TEST_F(ReportFixture, EquipmentTableOfAnEmptyBenchIsHeaderAndSpareRow)
{
    makeSession(DeviceName::KR80A);
    ReportDocument document;
    addEquipmentTable(session.get(), &document, true);
    QTextTable* table = onlyTable(document);
    ASSERT_NE(table, nullptr);
    // An empty bench still gets the header and the spare row.
    EXPECT_EQ(table->rows(), 2);
}

// The standards as their drivers read them from the bench: the swept analyzer's serial and model
// without the line end of their replies, the function generator whose serial prompt was closed
// without one (its identity gives "0") with an empty cell.
TEST_F(ReportFixture, EquipmentTableShowsConnectedStandardsAsTheyAreNamed)
{
    // The simulated bench is a single shared instance; resetting it here and at the end keeps
    // other tests unaffected.
    vtsim::SimBench::instance().reset();
    // Due dates are stored under the serials the drivers will report, including the 0 that the
    // cancelled serial prompt leaves.
    storeCalDueDate(QStringLiteral("US43320318"), QDate::currentDate().addYears(1));
    storeCalDueDate(QStringLiteral("0"), QDate::currentDate().addYears(1));
    makeSession(DeviceName::MZ700A);
    // Cancels the function generator's serial prompt, the only prompt the two drivers raise.
    prompts.answerText(QString(), false);
    equipment.push_back(std::make_unique<CSignalGenerator>(
        EquipmentModelId::Agilent33120A, 10, QString(), QStringLiteral("Function Generator")));
    equipment.push_back(
        std::make_unique<CSpectrumAnalyzer>(1, 18, QStringLiteral("Spectrum Analyzer")));
    ASSERT_EQ(prompts.count(), 1) << "the serial prompt only";
    // Slots 2 and 6 give the Function Generator and Spectrum Analyzer rows.
    session->bench.equipment[2] = equipment[0].get();
    session->bench.equipment[6] = equipment[1].get();
    ASSERT_TRUE(equipment[0]->connected);
    ASSERT_TRUE(equipment[1]->connected);

    ReportDocument document;
    addEquipmentTable(session.get(), &document, true);
    QTextTable* table = onlyTable(document);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows(), 4);
    EXPECT_EQ(cellText(table, 1, 0), QStringLiteral("Function Generator"));
    // The identity's serial of 0 shows as an empty cell.
    EXPECT_EQ(cellText(table, 1, 2), QString());
    EXPECT_EQ(cellText(table, 2, 0), QStringLiteral("Spectrum Analyzer"));
    EXPECT_EQ(cellText(table, 2, 1), QStringLiteral("HP8565EC"));
    EXPECT_EQ(cellText(table, 2, 2), QStringLiteral("US43320318"));
    // No NUL character from a driver reply reaches the document.
    EXPECT_FALSE(document.document()->toPlainText().contains(QChar(0)));
    vtsim::SimBench::instance().reset();
}
