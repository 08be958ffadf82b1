/*
 * Turns a family's library statuses into decisions from one table row per family: openRefused and
 * acceptOpenStatus judge an open, openErrorText builds the box text from the row's printf form and
 * the library's text, and classifyMeasurementStatus maps a measurement status to a Reaction that
 * measurementStatus also logs. rule() picks the row by the enumerator's value, so the rows must
 * stay in AnalyzerFamily's order.
 */
#include "instruments/dut/AnalyzerStatus.h"

#include "core/LogCategories.h"
#include "core/PromptService.h"

#include "kr_api.h"
#include "lt_api.h"
#include "mz_api.h"
#include "nv_api.h"

#include <QApplication>
#include <QDebug>

#include <array>
#include <climits>
#include <cstdio>

namespace {

using Rule = AnalyzerStatus::Rule;

// In the order of AnalyzerFamily.
const std::array<Rule, 5> kRules{{
    {AnalyzerFamily::KR, 9, false, "KR80 Error", "KR80 Open Error %d\n%s", krGetErrorString, 2,
     nullptr, -15, -13, false},
    {AnalyzerFamily::LT, 0, false, "LT Device Error", "LT Device Open Error %d\n%s",
     ltGetErrorString, 2, nullptr, 0, -1, true},
    {AnalyzerFamily::MZ, 9, false, "MZ Device Error", "MZ Device Open Error %d\n%s",
     mzGetErrorString, 2, "MZ ADC OVERFLOW", INT32_MIN, -1, false},
    {AnalyzerFamily::NV, 6, false, "NV290 Device Error", "NV290 Device Open Error %d\n%s",
     nvGetErrorString, 3, "NV290 ADC OVERFLOW", INT32_MIN, -1, false},
    {AnalyzerFamily::QDX, 0, true, "QDX Device Open Error", "Device failed to open", nullptr, 0,
     nullptr, INT32_MIN, -1, false},
}};

// Empty when the row has no text function, as for QDX, or when the function returns null.
QString libraryText(const Rule& r, int32_t status)
{
    const char* text = r.errorString != nullptr ? r.errorString(status) : nullptr;
    return QString::fromLatin1(text != nullptr ? text : "");
}

} // namespace

const AnalyzerStatus::Rule& AnalyzerStatus::rule(AnalyzerFamily family)
{
    // at() throws std::out_of_range for a value beyond the five rows; NV, value 3, gives the NV290
    // row.
    return kRules.at(static_cast<std::size_t>(family));
}

bool AnalyzerStatus::openRefused(AnalyzerFamily family, int32_t status)
{
    const Rule& r = rule(family);
    if (status < 0)
        return true;
    if (status == 0)
        return false;
    // For example, MZ refuses only warning 9 and NV only 6, QDX refuses every positive status, and
    // LT's 0 never matches a positive status, so LT accepts every warning.
    return r.refusesEveryOpenWarning || status == r.refusedOpenWarning;
}

QString AnalyzerStatus::openErrorText(AnalyzerFamily family, int32_t status)
{
    const Rule& r = rule(family);
    if (r.errorString == nullptr)
        return QString::fromLatin1(r.openErrorFormat);
    const QByteArray text = libraryText(r, status).toLatin1();
    // The form is one of the table's own constants, never outside input.
    const int length = std::snprintf(nullptr, 0, r.openErrorFormat, int(status), text.constData());
    QByteArray buffer(length + 1, '\0');
    std::snprintf(buffer.data(), buffer.size(), r.openErrorFormat, int(status), text.constData());
    buffer.truncate(length);
    return QString::fromLatin1(buffer);
}

bool AnalyzerStatus::acceptOpenStatus(AnalyzerFamily family, int32_t status)
{
    if (status == 0)
        return true;
    prompts().warning(QApplication::activeWindow(),
                      QString::fromLatin1(rule(family).openErrorTitle),
                      openErrorText(family, status));
    return !openRefused(family, status);
}

AnalyzerStatus::Reaction AnalyzerStatus::classifyMeasurementStatus(AnalyzerFamily family,
                                                                   int32_t status)
{
    const Rule& r = rule(family);
    Reaction reaction;
    if (status == 0)
        return reaction;
    if (r.overflowStatus != 0 && status == r.overflowStatus) {
        reaction.setsOverflow = true;
        if (r.overflowLogLine != nullptr)
            reaction.logLine = QString::fromLatin1(r.overflowLogLine);
    }
    // For example, KR closes on -15 to -13 only, MZ, NV and QDX close on every negative status,
    // and LT's range is empty.
    reaction.closes = status >= r.closeFrom && status <= r.closeTo;
    if (r.logsEveryStatus)
        reaction.logLine = QStringLiteral("Warning ") + libraryText(r, status);
    return reaction;
}

AnalyzerStatus::Reaction AnalyzerStatus::measurementStatus(AnalyzerFamily family, int32_t status)
{
    Reaction reaction = classifyMeasurementStatus(family, status);
    if (!reaction.logLine.isEmpty())
        qCDebug(lcInstruments).noquote() << reaction.logLine;
    return reaction;
}
