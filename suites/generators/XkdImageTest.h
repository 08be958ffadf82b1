// The image response tests of the XKD900A and XKD80A: at each f_k the generator plays four
// tones (20 MHz, the narrow test) or eight (40 MHz, the full test) 2.5 MHz apart above the
// carrier; one 50 MHz MZ700A trace gives each tone and its image mirrored below the carrier as
// the highest level of a 100 kHz window. The point is the worst image relative to its tone, with
// that image's offset (negative Hz) in min_val. The four TestImageResponse classes are this test
// with their model and width.
#pragma once

#include "suites/generators/XkdPurityTest.h"

#include <vector>

class XkdImageTest : public XkdPurityTest
{
    Q_OBJECT

public:
    // kind: ImageResponseNarrow or ImageResponseFull; a run over the points `only` of the
    // plan's f_k (all when empty).
    XkdImageTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className,
                 XkdKind kind, const XkdModel& plan, std::vector<int> only);

    void writeReport(ReportDocument* document) override;
    void run() override;

    // Tones played: 4 for the narrow test, 8 for the full one.
    int tones() const;

protected:
    XkdImageTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className,
                 XkdKind kind);
};
