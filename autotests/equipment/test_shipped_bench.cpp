// Every session kind of the "Start New Test" menu on the shipped bench: Connect finds the unit of
// the session's own model, and no test of the session waits for a missing DUT.
#include "../session/CaseName.h"
#include "EquipmentOperator.h"
#include "SimBench.h"
#include "TestLimitsFolder.h"
#include "core/AppSettings.h"
#include "core/Preferences.h"
#include "equipment/EquipmentEntry.h"
#include "instruments/Bench.h"
#include "session/CalNavigation.h"
#include "session/CalTest.h"
#include "session/ModelSession.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using vtsim::SimBench;

// One row per session kind: what names the case, kind picks the session, and serial is what the
// DUT row must show after Connect.
struct ShippedUnit
{
    const char* what;
    DeviceName kind;
    const char* serial; // the DUT row's serial: the bench's unit of that model
};

// The JDLT-7 has no library: the operator types the serial from its label.
constexpr const char* kJdltSerial = "70007";

// Answers the dialogs Connect raises: the TWX port as listed, the JDLT-7's serial, the phase-noise
// system's components as they stand.
int answerConnectDialog(QDialog* dialog)
{
    // Only the dialog carrying the JDLT-7 prompt is filled in; its first line edit receives
    // kJdltSerial, and every other dialog is left as it is.
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Enter DUT information for JDLT-7")))
            dialog->findChild<QLineEdit*>()->setText(QString::fromLatin1(kJdltSerial));
    }
    // Every dialog is accepted, matched or not, so Connect never stops on a cancelled prompt.
    return QDialog::Accepted;
}

class ShippedBench : public ::testing::TestWithParam<ShippedUnit>
{
protected:
    void SetUp() override
    {
        // The simulated bench is a single shared instance, so it is reset both before and after
        // each kind; otherwise one session's connection state would carry into the next.
        SimBench::instance().reset();
        PresetSettings().clear();
        DueDateSettings().clear();
    }
    void TearDown() override { SimBench::instance().reset(); }

    TestLimitsFolder limits;
    Preferences prefs;
};

TEST_P(ShippedBench, ConnectFindsTheSessionsOwnModelAndEveryTestHasItsDut)
{
    const ShippedUnit& c = GetParam();
    // Declared before the session so that it outlives it; the handler must be in place before the
    // click that raises the dialogs.
    EquipmentOperator prompts;
    prompts.dialogHandler = answerConnectDialog;
    CalNavigation session(c.kind, &prefs);
    // Without loaded limits the session's tests are not a fair check, so the test stops here.
    ASSERT_TRUE(session.limitsLoaded());
    EquipmentEntry* page = session.equipmentPage();
    // The button is found by its object name; renaming it makes findChild return null here.
    page->findChild<QPushButton*>(QStringLiteral("connectButton"))->click();

    EXPECT_EQ(page->dutStatusText(), QStringLiteral("Connected"));
    EXPECT_EQ(page->dutModelText(), deviceModelName(c.kind));
    EXPECT_EQ(page->dutSerialText(), QString::fromLatin1(c.serial));
    // Stops an empty test list from passing the loop below with nothing checked.
    ASSERT_FALSE(session.session()->tests.isEmpty());
    for (const CalTest* test : session.session()->tests) {
        // The tab button's tooltip gives the reason a test is held back, and this loop reads it
        // for each test.
        const QString why = session.tabButton(test->tabId)->toolTip();
        EXPECT_FALSE(why.contains(QStringLiteral("Missing DUT")))
            << test->name.toStdString() << ": " << why.toStdString();
    }
}

// The JDLT7 row expects kJdltSerial, the value answerConnectDialog types. The ZD600 and
// PhaseNoiseTestSystem rows expect the same serial.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ShippedBench,
    ::testing::Values(ShippedUnit{"KR80A", DeviceName::KR80A, "80110"},
                      ShippedUnit{"KR80C", DeviceName::KR80C, "80231"},
                      ShippedUnit{"KR80D", DeviceName::KR80D, "80352"},
                      ShippedUnit{"QDX7800", DeviceName::QDX7800, "78001"},
                      ShippedUnit{"ZD600", DeviceName::ZD600, "60021"},
                      ShippedUnit{"PhaseNoiseTestSystem", DeviceName::PhaseNoiseTestSystem,
                                  "60021"},
                      ShippedUnit{"JDLT7", DeviceName::JDLT7, kJdltSerial},
                      ShippedUnit{"TWX3", DeviceName::TWX3, "30030003"},
                      ShippedUnit{"TWX70", DeviceName::TWX70, "70070005"},
                      ShippedUnit{"LT12A", DeviceName::LT12A, "12045"},
                      ShippedUnit{"LT12B", DeviceName::LT12B, "12156"},
                      ShippedUnit{"LT390A", DeviceName::LT390A, "39017"},
                      ShippedUnit{"LT390B", DeviceName::LT390B, "39128"},
                      ShippedUnit{"MZ700A", DeviceName::MZ700A, "70342"},
                      ShippedUnit{"MZ700B", DeviceName::MZ700B, "70453"},
                      ShippedUnit{"MZ700C", DeviceName::MZ700C, "70564"},
                      ShippedUnit{"MZ860B", DeviceName::MZ860B, "86031"},
                      ShippedUnit{"MZ860B_Opt_IF", DeviceName::MZ860BOptIF, "86142"},
                      ShippedUnit{"MZ860C", DeviceName::MZ860C, "86253"},
                      ShippedUnit{"MZ860C_Opt_IF", DeviceName::MZ860COptIF, "86364"},
                      ShippedUnit{"NV290", DeviceName::NV290, "29011"},
                      ShippedUnit{"HW17A", DeviceName::HW17A, "17005"},
                      ShippedUnit{"HW380A", DeviceName::HW380A, "38009"},
                      ShippedUnit{"YLM700", DeviceName::YLM700, "70015"},
                      ShippedUnit{"XKD37A", DeviceName::XKD37A, "37008"},
                      ShippedUnit{"XKD80A", DeviceName::XKD80A, "80080014"},
                      ShippedUnit{"XKD900A", DeviceName::XKD900A, "90080027"},
                      // The chamber lines' DUT is their fixture, which has no serial of its own.
                      ShippedUnit{"VortaForward", DeviceName::VortaForward, "N/A"},
                      ShippedUnit{"VortaReverse", DeviceName::VortaReverse, "N/A"},
                      ShippedUnit{"SP6T_MZ700", DeviceName::SP6TMZ700, "N/A"},
                      ShippedUnit{"Agilent8769M_MZ860", DeviceName::Agilent8769MMZ860, "N/A"},
                      ShippedUnit{"Agilent8769M_MZ700", DeviceName::Agilent8769MMZ700, "N/A"},
                      ShippedUnit{"SP6T_XKD900", DeviceName::SP6TXKD900, "N/A"}),
    caseName<ShippedUnit>);

} // namespace
