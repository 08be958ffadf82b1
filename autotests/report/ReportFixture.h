// What the report tests share: a session of a chosen kind whose tests are ReportedTest doubles,
// the Information page's record as an operator fills it, lab equipment and passive items owned
// by the fixture (the bench only points to them), and a scripted save dialog.
#pragma once

#include "ReportedTest.h"
#include "ScriptedPrompts.h"

#include "core/Preferences.h"
#include "instruments/PassiveDevice.h"
#include "instruments/lab/CTestEquipment.h"
#include "report/EquipmentTable.h"
#include "session/CalibrationSession.h"
#include "session/FacilityInfo.h"

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

class ReportFixture : public ::testing::Test
{
protected:
    void makeSession(DeviceName kind, std::initializer_list<ReportedTest::Profile> tests = {})
    {
        session = std::make_unique<CalibrationSession>(kind, &prefs);
        for (const ReportedTest::Profile& profile : tests)
            addTest(profile);
    }

    ReportedTest* addTest(const ReportedTest::Profile& profile)
    {
        auto* test = new ReportedTest(&session->bench, &prefs, profile);
        test->tabId = session->tests.size();
        session->tests.append(test);
        return test;
    }

    CTestEquipment* putEquipment(int role, const QString& model, const QString& serial,
                                 const QDate& due)
    {
        equipment.push_back(std::make_unique<CTestEquipment>(QStringLiteral("Role %1").arg(role)));
        CTestEquipment* item = equipment.back().get();
        item->model = model;
        item->serial = serial;
        item->calDueDate = due;
        session->bench.equipment[role] = item;
        return item;
    }

    PassiveDevice* putPassive(int role, const QString& model, const QString& serial,
                              const QDate& due, bool noCalRequired = false)
    {
        passive.push_back(std::make_unique<PassiveDevice>(
            PassiveDevice{model, serial, due, noCalRequired, QString()}));
        session->bench.passiveDevices[role - 10] = passive.back().get();
        return passive.back().get();
    }

    // A certificate states the unit was compared "using the listed standards": one standard for
    // a session that has none, so that its certificate asks nothing about them.
    void listAStandard()
    {
        if (equipmentRows(session->bench).isEmpty())
            putEquipment(0, QStringLiteral("E4438C"), QStringLiteral("MY4321"), QDate(2031, 5, 17));
    }

    static FacilityInfo sampleInfo()
    {
        FacilityInfo info;
        info.reportNumber = QStringLiteral("R-17");
        info.calibrationDueDate = QDate(2027, 3, 9);
        info.conditionReceived = QStringLiteral("In Tolerance");
        info.deviceOptions = QStringLiteral("1,8");
        info.customerName = QStringLiteral("Northfield Test Range");
        info.customerAddress = QStringLiteral("12 Harbor Road");
        info.customerCityStateZip = QStringLiteral("Portland, ME 04101");
        info.customerEmail = QStringLiteral("lab@northfield.example");
        info.customerPhone = QStringLiteral("207-555-0188");
        info.operatorName = QStringLiteral("Dana Whitlock");
        info.facilityName = QStringLiteral("Veltrace Service Lab");
        info.labAddress = QStringLiteral("4100 Meridian Park Drive");
        info.labCity = QStringLiteral("Beaverton");
        info.labState = QStringLiteral("OR");
        info.labZip = QStringLiteral("97006");
        info.labCountry = QStringLiteral("USA");
        info.labEmail = QStringLiteral("service@veltrace.example");
        info.labPhone = QStringLiteral("503-555-0142");
        info.temperature = QStringLiteral("23.1");
        info.relativeHumidity = QStringLiteral("41");
        info.notes = QStringLiteral("Returned with the original adapter set.");
        return info;
    }

    // The unit the session's results were measured on, as a run on a connected unit names it.
    void nameUnit(const QString& model = QStringLiteral("MZ700A"),
                  const QString& serial = QStringLiteral("70342"),
                  const QString& firmware = QStringLiteral("5.3.0"))
    {
        session->measuredUnit = {model, serial, firmware};
    }

    // The save dialog answers with this file in the fixture's folder.
    QString answerSaveWith(const QString& fileName)
    {
        const QString path = folder.filePath(fileName);
        prompts.answerText(path);
        return path;
    }

    void TearDown() override
    {
        // The session deletes its tests; the bench never deletes what its slots point to.
        session.reset();
    }

    ScriptedPrompts prompts;
    QTemporaryDir folder;
    Preferences prefs;
    std::unique_ptr<CalibrationSession> session;
    std::vector<std::unique_ptr<CTestEquipment>> equipment;
    std::vector<std::unique_ptr<PassiveDevice>> passive;
};
