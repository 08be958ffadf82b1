// The XKD900A's image response test over 40 MHz (eight tones).
#pragma once

#include "suites/generators/XkdImageTest.h"

class TestImageResponseFull_XKD900A : public XkdImageTest
{
    Q_OBJECT

public:
    TestImageResponseFull_XKD900A(Bench* bench, Preferences* prefs, RizovOziData* results)
        : XkdImageTest(bench, prefs, results, "TestImageResponseFull_XKD900A",
                       XkdKind::ImageResponseFull)
    {
    }
};
