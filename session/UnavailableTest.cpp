/*
 * Builds a placeholder test from a session catalogue entry. The constructor copies the entry's
 * title, limits, flags and page texts into the CalTest base and its page. checkEquipment asks only
 * for the device under test. run writes the not-available line, empties the points and reports the
 * run finished.
 */
#include "session/UnavailableTest.h"

#include "instruments/Bench.h"
#include "instruments/DutWrapper.h"
#include "session/SessionCatalogue.h"

#include "instruments/dut/Device.h"

UnavailableTest::UnavailableTest(Bench* bench, Preferences* prefs, const SessionTestEntry& entry,
                                 DeviceName kind)
    : CalTest(bench, prefs, entry.title, entry.limitsKey, entry.limitCount, entry.isInternal,
              entry.reviewOnFail, entry.isFrequencyLimited, entry.required),
      standsFor(entry.testClass), kind(kind), setupPictureName(entry.setupPicture)
{
    frequencyLimit = entry.frequencyLimit;
    // The page shows the entry's own description, then a blank line, then the notice.
    page->setDescription(entry.description + QStringLiteral("\n\n") + notAvailableText());
    page->setEstimatedTime(entry.estimatedTime);
    // An entry with no test class falls back to input 1 for the setup picture.
    page->setSetupImage(entry.setupPicture,
                        entry.testClass != nullptr
                            ? TestCatalogue::setupInput(*entry.testClass, entry.argument)
                            : 1);
}

QString UnavailableTest::notAvailableText()
{
    return tr("This measurement is not available in this build.");
}

bool UnavailableTest::checkEquipment(bool probeDut)
{
    // Cleared first so that lines from an earlier check do not pile up; the result is true only
    // when nothing was added.
    missingText.clear();
    const bool dutPresent = probeDut ? isDutConnected(*bench, kind) : isDutOpen(*bench, kind);
    if (!dutPresent)
        missingText += QStringLiteral("Missing DUT\n");
    return missingText.isEmpty();
}

void UnavailableTest::writeReport(ReportDocument*) {}

void UnavailableTest::run()
{
    const QLatin1String className(standsFor->className);
    if (className == QLatin1String("TestSFDR_KR80C"))
        emit KR80CSpuriousFinished(false);
    else if (className == QLatin1String("TestTOI_KR80C"))
        emit KR80CSpuriousFinished(true);

    emit addText(notAvailableText());
    testPoints.clear();
    emit testJustFinished();
}
