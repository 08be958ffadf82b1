// Stands in for a calibration test whose measurement this build does not have yet. It carries the
// real test's title, limits name and count, flags and page texts, so that the session, its tabs,
// its limit file and its session files look as they will, but its run measures nothing: it says
// so in the output and completes without points, which fails.
#pragma once

#include "core/DeviceName.h"
#include "session/CalTest.h"

struct SessionTestEntry;
struct TestClassInfo;

class UnavailableTest : public CalTest
{
    Q_OBJECT

public:
    UnavailableTest(Bench* bench, Preferences* prefs, const SessionTestEntry& entry,
                    DeviceName kind);

    // The catalogue row of the test class this one stands in for.
    const TestClassInfo& testClass() const { return *standsFor; }
    // The resource name of the setup picture its page shows.
    QString setupPicture() const { return setupPictureName; }

    // Only the device under test is required.
    bool checkEquipment(bool probeDut) override;
    // Never called: the test has no points.
    void writeReport(ReportDocument* document) override;
    void run() override;

    static QString notAvailableText();

signals:
    // Emitted by the KR80C spurious pair when a run starts, as the measuring tests do, so that
    // the session page marks the other one not applicable.
    void KR80CSpuriousFinished(bool sfdr);

private:
    const TestClassInfo* standsFor;
    DeviceName kind;
    QString setupPictureName;
};
