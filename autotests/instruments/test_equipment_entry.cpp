// The Equipment page as far as this build has it: the DUT's labels, Connect, and the DUT state
// the session page sets.
#include "app/Preferences.h"
#include "instruments/EquipmentEntry.h"
#include "session/Bench.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(EquipmentPage, StartsWithTheDutNotConnected)
{
    Bench bench;
    Preferences prefs;
    EquipmentEntry kr(&bench, DeviceName::KR80C, &prefs);
    EXPECT_EQ(kr.findChild<QLabel*>(QStringLiteral("dutName"))->text(), QStringLiteral("KR80C"));
    EXPECT_EQ(kr.dutStatusText(), QStringLiteral("Not Connected"));
    EXPECT_EQ(kr.dutSerialText(), QStringLiteral("N/A"));
    // The JDLT-7's serial number is typed by the operator.
    EquipmentEntry jdlt(&bench, DeviceName::JDLT7, &prefs);
    EXPECT_EQ(jdlt.dutStatusText(), QStringLiteral("N/A"));
    EXPECT_EQ(jdlt.dutSerialText(), QStringLiteral("TBD"));
}

TEST(EquipmentPage, ConnectWithoutADutReportsItAndTellsTheSessionPage)
{
    Bench bench;
    Preferences prefs;
    for (DeviceName kind : {DeviceName::KR80A, DeviceName::MZ860BOptIF, DeviceName::VortaForward}) {
        EquipmentEntry page(&bench, kind, &prefs);
        QSignalSpy updated(&page, &EquipmentEntry::equipmentUpdated);
        page.findChild<QPushButton*>(QStringLiteral("connectButton"))->click();
        EXPECT_EQ(updated.count(), 1);
        EXPECT_EQ(page.dutStatusText(), QStringLiteral("Not Connected"));
        EXPECT_EQ(page.dutSerialText(), QStringLiteral("Not Connected"));
    }
    EXPECT_EQ(bench.mzDevice.kind, DeviceName::MZ860BOptIF);
}

TEST(EquipmentPage, DutStateSetByTheSessionPage)
{
    Bench bench;
    Preferences prefs;
    EquipmentEntry page(&bench, DeviceName::NV290, &prefs);
    auto* status = page.findChild<QLabel*>(QStringLiteral("dutStatus"));
    page.setDutConnected(true);
    EXPECT_EQ(status->text(), QStringLiteral("Connected"));
    EXPECT_EQ(status->styleSheet(), QStringLiteral("QLabel { color: rgba(0, 99, 37, 1); }"));
    page.setDutConnected(false);
    EXPECT_EQ(status->text(), QStringLiteral("Not Connected"));
    EXPECT_EQ(page.dutSerialText(), QStringLiteral("Not Connected"));
    EXPECT_EQ(status->styleSheet(), QStringLiteral("QLabel { color: black; }"));
}

TEST(EquipmentPage, DutModelMustReportItsKindsDeviceType)
{
    Bench bench; // every wrapper reports device type 0 while it is not open
    Preferences prefs;
    const struct
    {
        DeviceName kind;
        bool accepted;
    } cases[] = {
        {DeviceName::KR80A, false},     {DeviceName::QDX7800, true}, {DeviceName::TWX3, true},
        {DeviceName::TWX70, false},     {DeviceName::MZ700A, true},  {DeviceName::MZ700B, false},
        {DeviceName::NV290, true},      {DeviceName::XKD80A, true},  {DeviceName::XKD900A, false},
        {DeviceName::SP6TMZ700, false},
    };
    for (const auto& c : cases) {
        EquipmentEntry page(&bench, c.kind, &prefs);
        EXPECT_EQ(page.checkDutModel(bench.krDevice), c.accepted) << static_cast<int>(c.kind);
    }
}
