// The XKD900A's image response test over 20 MHz (four tones).
#pragma once

#include "suites/generators/XkdImageTest.h"

class TestImageResponseNarrow_XKD900A : public XkdImageTest
{
    Q_OBJECT

public:
    TestImageResponseNarrow_XKD900A(Bench* bench, Preferences* prefs, RizovOziData* results)
        : XkdImageTest(bench, prefs, results, "TestImageResponseNarrow_XKD900A",
                       XkdKind::ImageResponseNarrow)
    {
    }
};
