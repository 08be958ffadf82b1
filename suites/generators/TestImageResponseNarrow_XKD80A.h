// The XKD80A's image response test over 20 MHz (four tones).
#pragma once

#include "suites/generators/XkdImageTest.h"

class TestImageResponseNarrow_XKD80A : public XkdImageTest
{
    Q_OBJECT

public:
    TestImageResponseNarrow_XKD80A(Bench* bench, Preferences* prefs, RizovOziData* results)
        : XkdImageTest(bench, prefs, results, "TestImageResponseNarrow_XKD80A",
                       XkdKind::ImageResponseNarrow)
    {
    }
};
