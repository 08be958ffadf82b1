// A test of a class whose abort is requested from its worker as it writes its nth line (once
// armed), so that the run sees it at its next look wherever the bench's timing would have put
// it; the Abort button then ends the run as the operator's would.
#pragma once

#include "session/CalTest.h"

#include <atomic>

class Bench;
class Preferences;

template <class T> struct AbortedAtLine : T
{
    AbortedAtLine(Bench* bench, Preferences* prefs, int nth) : T(bench, prefs)
    {
        QObject::connect(
            this, &CalTest::addText, this,
            [this, nth] {
                if (armed && ++lines == nth)
                    this->abortRequested = true;
            },
            Qt::DirectConnection);
    }
    std::atomic<bool> armed{false};
    std::atomic<int> lines{0};
};
