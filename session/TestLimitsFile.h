// The model's test-limit file: one JSON array of {"name", "limits"} entries, read once when a
// session page is built, handing each limited test the first entry of its limits name.
#pragma once

#include "core/DeviceName.h"

#include <QList>
#include <QString>

class CalTest;

class TestLimitsFile
{
public:
    // "<model>.json" in the test-limits folder beside the program (Paths::testLimitsFolder).
    static QString path(DeviceName kind);

    // The number of distinct limits names among the tests that take limits.
    static int limitedTestCount(const QList<CalTest*>& tests);

    // Loads every limited test from the kind's file. True when all of them took their entry, or
    // when none needs any (then no file is opened). On false the reason is in the warning log;
    // tests handled before the failing one keep what they took. An entry with a limit that is
    // not a number within largestLimit of 0 is refused; a file larger than largestFile, or an
    // entry whose "name" or "meaning" is longer than longestText, is refused before any test
    // takes its limits.
    static bool load(const QList<CalTest*>& tests, DeviceName kind);

    // Limits are levels and ratios in dB, dBm or dBc/Hz (the shipped ones from -165 to 60),
    // percentages, millivolts and frequency offsets in Hz (at most 1000): a million in any of
    // these units is far beyond a real limit, while 1.7e308 would print as 309 digits in a
    // report and overflow every margin computed from it.
    static constexpr double largestLimit = 1e6;

    // The shipped files are under 2 kB, their longest "meaning" 143 characters and their longest
    // name 29: a file of 256 kB or a text of 4,096 characters is far beyond any model's limits,
    // and still read in a few milliseconds.
    static constexpr qint64 largestFile = 256 * 1024;
    static constexpr int longestText = 4096;
};
