/*
 * Checks how the analyzer status rules react to each library's status codes. For opening, it
 * checks whether a status is refused and what warning box is shown. For measurements, it checks
 * the Reaction of overflow flag, close and log line, and which of those lines reach the debug log.
 * It also checks that each vendor library names its codes with distinct texts. The tables pair a
 * family and a status with the expected outcome, and SCOPED_TRACE labels each failure with both.
 */
#include "instruments/dut/AnalyzerStatus.h"

#include "ScriptedPrompts.h"
#include "WarningLog.h"

#include "kr_api.h"
#include "lt_api.h"
#include "mz_api.h"
#include "nv_api.h"
#include "qdx_api.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using Family = AnalyzerFamily;

// Labels traces only; the "?" return covers an enum value outside the five named cases.
const char* familyName(Family f)
{
    switch (f) {
    case Family::KR:
        return "KR";
    case Family::LT:
        return "LT";
    case Family::MZ:
        return "MZ";
    case Family::NV:
        return "NV";
    case Family::QDX:
        return "QDX";
    }
    return "?";
}

} // namespace

// acceptOpenStatus must agree with openRefused, so for example KR 9 is refused. A status can be
// accepted and still show a box, as KR 1 and LT 9 do. The box wording differs by family: QDX uses
// one fixed text for every failing code, while the others put the code and its text under a family
// title.
TEST(AnalyzerStatusTest, OpenStatusesRefuseAndShowTheFamilysBox)
{
    struct Case
    {
        Family family;
        int32_t status;
        bool accepted;
        const char* title; // null: no box
        const char* text;
    };
    const std::vector<Case> cases{
        {Family::KR, 0, true, nullptr, nullptr},
        {Family::KR, 1, true, "KR80 Error",
         "KR80 Open Error 1\nSetting limited to the device's range"},
        {Family::KR, 9, false, "KR80 Error",
         "KR80 Open Error 9\nCalibration data could not be read from the device"},
        {Family::KR, -3, false, "KR80 Error", "KR80 Open Error -3\nNo KR80 device found"},
        {Family::LT, 0, true, nullptr, nullptr},
        {Family::LT, 9, true, "LT Device Error",
         "LT Device Open Error 9\nUnrecognised status code"},
        {Family::LT, 2, true, "LT Device Error", "LT Device Open Error 2\nADC overflow"},
        {Family::LT, -1, false, "LT Device Error", "LT Device Open Error -1\nUnspecified error"},
        {Family::MZ, 1, true, "MZ Device Error",
         "MZ Device Open Error 1\nSetting limited to the device's range"},
        {Family::MZ, 9, false, "MZ Device Error",
         "MZ Device Open Error 9\nCalibration data could not be read from the device"},
        {Family::MZ, -11, false, "MZ Device Error",
         "MZ Device Open Error -11\nNetwork connection to the device failed"},
        {Family::NV, 6, false, "NV290 Device Error",
         "NV290 Device Open Error 6\nDevice firmware is not supported by this library version"},
        {Family::NV, 9, true, "NV290 Device Error",
         "NV290 Device Open Error 9\nUnrecognised status code"},
        {Family::NV, -3, false, "NV290 Device Error",
         "NV290 Device Open Error -3\nNo NV290 device found"},
        {Family::QDX, 0, true, nullptr, nullptr},
        {Family::QDX, 1, false, "QDX Device Open Error", "Device failed to open"},
        {Family::QDX, -7, false, "QDX Device Open Error", "Device failed to open"},
    };

    // The box's parent is compared with the active window below, so a shown window has to be made
    // active before any case runs.
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(familyName(c.family)) + " " + std::to_string(c.status));
        EXPECT_EQ(AnalyzerStatus::openRefused(c.family, c.status), !c.accepted);
        // A fresh recorder for each case keeps one case's box out of the next case's count, and it
        // is created after openRefused so only acceptOpenStatus is measured.
        ScriptedPrompts prompts;
        EXPECT_EQ(AnalyzerStatus::acceptOpenStatus(c.family, c.status), c.accepted);
        if (c.title == nullptr) {
            EXPECT_EQ(prompts.count(), 0);
            continue;
        }
        // ASSERT rather than EXPECT, because last() is only meaningful when a box was recorded.
        ASSERT_EQ(prompts.count(), 1);
        const ScriptedPrompts::Prompt& box = prompts.last();
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(box.title, QString::fromLatin1(c.title));
        EXPECT_EQ(box.text, QString::fromLatin1(c.text));
        EXPECT_EQ(box.parent, QApplication::activeWindow());
        EXPECT_EQ(box.parent, &window);
    }
}

// Each family has its own overflow code: 2 for KR, LT and MZ, 3 for NV and none for QDX. Close
// triggers also differ. KR closes only on -13 to -15, so -12 and -16 do not close. MZ closes on
// any negative value down to INT32_MIN. NV closes on -10 and QDX on -1. Only LT logs every nonzero
// status, as "Warning " followed by the library text.
TEST(AnalyzerStatusTest, MeasurementStatusesSetTheOverflowFlagCloseOrLogByFamily)
{
    struct Case
    {
        Family family;
        int32_t status;
        bool overflow;
        bool closes;
        const char* log;
    };
    const std::vector<Case> cases{
        {Family::KR, 0, false, false, ""},
        {Family::KR, 2, true, false, ""},
        {Family::KR, 9, false, false, ""},
        {Family::KR, -12, false, false, ""},
        {Family::KR, -13, false, true, ""},
        {Family::KR, -14, false, true, ""},
        {Family::KR, -15, false, true, ""},
        {Family::KR, -16, false, false, ""},
        {Family::LT, 0, false, false, ""},
        {Family::LT, 2, true, false, "Warning ADC overflow"},
        {Family::LT, 4, false, false, "Warning Device temperature has drifted since alignment"},
        {Family::LT, -7, false, false, "Warning USB communication error"},
        {Family::LT, 99, false, false, "Warning Unrecognised status code"},
        {Family::MZ, 2, true, false, "MZ ADC OVERFLOW"},
        {Family::MZ, 3, false, false, ""},
        {Family::MZ, 9, false, false, ""},
        {Family::MZ, -1, false, true, ""},
        {Family::MZ, INT32_MIN, false, true, ""},
        {Family::NV, 2, false, false, ""},
        {Family::NV, 3, true, false, "NV290 ADC OVERFLOW"},
        {Family::NV, -10, false, true, ""},
        {Family::QDX, 0, false, false, ""},
        {Family::QDX, 2, false, false, ""},
        {Family::QDX, 5, false, false, ""},
        {Family::QDX, -1, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(familyName(c.family)) + " " + std::to_string(c.status));
        const AnalyzerStatus::Reaction r =
            AnalyzerStatus::classifyMeasurementStatus(c.family, c.status);
        EXPECT_EQ(r.setsOverflow, c.overflow);
        EXPECT_EQ(r.closes, c.closes);
        EXPECT_EQ(r.logLine, QString::fromLatin1(c.log));
    }
}

// Only non-empty reaction lines reach the log. MZ -1 and KR 2 have empty lines, so four calls give
// two lines: the MZ overflow line and LT -3's "Warning No LT device found".
TEST(AnalyzerStatusTest, TheMeasurementRuleWritesItsLineToTheDebugLog)
{
    // Captures messages at debug level, which measurementStatus is expected to use.
    WarningLog log(QtDebugMsg);
    AnalyzerStatus::measurementStatus(Family::MZ, 2);
    AnalyzerStatus::measurementStatus(Family::MZ, -1);
    AnalyzerStatus::measurementStatus(Family::LT, -3);
    AnalyzerStatus::measurementStatus(Family::KR, 2);
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("MZ ADC OVERFLOW"),
                                      QStringLiteral("Warning No LT device found")}));
}

// Every library names each of its codes with a text of its own, and answers unknown codes too.
TEST(AnalyzerStatusTest, EachLibraryHasADistinctTextForEveryStatus)
{
    struct Library
    {
        const char* name;
        // All five error-string functions share this signature, so one loop can check them all.
        const char* (*text)(int);
        std::vector<int> codes;
    };
    const std::vector<Library> libraries{
        {"kr_api", krGetErrorString, {-15, -14, -13, -6, -5, -4, -3, -2, -1, 0, 1, 2, 9}},
        {"lt_api", ltGetErrorString, {-8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4}},
        {"mz_api", mzGetErrorString, {-11, -10, -9, -8, -5, -4, -3, -2, -1, 0, 1, 2, 3, 9}},
        {"nv_api", nvGetErrorString, {-10, -9, -8, -5, -4, -3, -2, -1, 0, 1, 2, 3, 6}},
        {"qdx_api", qdxGetErrorString, {-11, -8, -7, -5, -4, -3, -2, -1, 0, 1, 2}},
    };
    for (const Library& lib : libraries) {
        SCOPED_TRACE(lib.name);
        // 12345 serves as a code no library knows. Its text is the library's fallback, and INT_MIN
        // must give the same fallback.
        const std::string unknown = lib.text(12345);
        EXPECT_FALSE(unknown.empty());
        EXPECT_EQ(lib.text(INT_MIN), unknown);
        std::set<std::string> seen;
        for (int code : lib.codes) {
            SCOPED_TRACE(code);
            const char* text = lib.text(code);
            ASSERT_NE(text, nullptr);
            EXPECT_GT(std::strlen(text), 0u);
            // Compared by content with the fallback string, so a known code may not reuse the
            // unknown-code text.
            EXPECT_NE(text, unknown);
            // insert's second member is false when the text is already in the set, which catches
            // two codes sharing a text.
            EXPECT_TRUE(seen.insert(text).second) << "text used twice: " << text;
        }
    }
}
