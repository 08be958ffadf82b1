// What the tracking-generator tests' equipment checks share: the generator, and an analyzer
// that is either the lab spectrum analyzer or an open MZ700 receiver.
#pragma once

#include "instruments/Bench.h"
#include "session/CalTest.h"

#include <QString>

// Adds "Missing DUT\n" and "Missing Spectrum Analyzer\n" to the test's missingText as they
// apply, and shows the lab analyzer's set-up picture when one is in the bench, else the
// receiver's when the MZ700 is open (else the page keeps its picture). probeDut asks the
// generator now instead of using its open flag.
inline void checkTrackingDutAndAnalyzer(CalTest& test, bool probeDut, const QString& labPicture,
                                        const QString& receiverPicture)
{
    Bench& bench = *test.bench;
    const bool dutThere = probeDut ? bench.hwDevice.isConnected() : bench.hwDevice.isOpen();
    if (!dutThere)
        test.missingText += QStringLiteral("Missing DUT\n");
    const bool labAnalyzer = bench.equipmentForRole(StandardType::SpecAn) != nullptr;
    if (!labAnalyzer && !bench.mzDevice.isOpen())
        test.missingText += QStringLiteral("Missing Spectrum Analyzer\n");
    if (labAnalyzer)
        test.page->setSetupImage(labPicture);
    else if (bench.mzDevice.isOpen())
        test.page->setSetupImage(receiverPicture);
}
