// The XKD80A's image response test over 40 MHz (eight tones).
#pragma once

#include "suites/generators/XkdImageTest.h"

class TestImageResponseFull_XKD80A : public XkdImageTest
{
    Q_OBJECT

public:
    TestImageResponseFull_XKD80A(Bench* bench, Preferences* prefs, RizovOziData* results)
        : XkdImageTest(bench, prefs, results, "TestImageResponseFull_XKD80A",
                       XkdKind::ImageResponseFull)
    {
    }
};
