// The report sections that test classes of every suite share: a class's writeReport is one of
// these calls. Each writes one table of the test's points at the document's cursor.
#pragma once

#include <QString>

class CalTest;
class ReportDocument;

void writePhaseNoiseReport(const CalTest& test, ReportDocument* document);
// The same table after the classes' own line of where they tested ("\nTested at 10 GHz\n").
void writePhaseNoiseReport(const CalTest& test, ReportDocument* document, const QString& testedAt);
void writeResidualsReport(const CalTest& test, ReportDocument* document);
void writeTimebaseReport(const CalTest& test, ReportDocument* document);
// The timebase table of the classes with a fixed 1 ppm tolerance: "+/- 1.00" on every row.
void writeFixedTimebaseReport(const CalTest& test, ReportDocument* document);
void writeInterceptReport(const CalTest& test, ReportDocument* document);
// The spur table: the tested frequency under the class's own heading ("Freq\n(MHz)"), where the
// worst spur lay (min_val), its level in dBc, the limit and the result.
void writeSpurReport(const CalTest& test, ReportDocument* document,
                     const QString& frequencyHeading);
// The line under a table of a test that did not pass, naming what its "*" marks.
void writeFailedReadingFootnote(ReportDocument* document, bool passed);

// An offset as the phase-noise tables show it: "-1.00 kHz", "100.00 Hz" (2 decimals), "10 kHz"
// (0); the unit is chosen before the value is rounded, so 999.999 Hz reads "1000.00 Hz".
QString offsetText(double offsetHz, int decimals = 2);
