/*
 * Builds the operator's question about writing a timebase reference correction and shows it
 * through the prompt service. The write itself is kept as a callback that runs only when write()
 * is called, so asking and writing stay separate steps for the caller.
 */
#include "suites/analyzers/TimebaseQuestion.h"

#include "core/PromptService.h"

#include <cmath>

namespace {

// Below this error the question says the adjustment is not recommended.
constexpr double kRecommendedFromPpm = 0.25;

} // namespace

TimebaseQuestion::TimebaseQuestion(QString model, double errorPpm, std::function<bool()> write)
    : model(std::move(model)), errorPpm(errorPpm), writer(std::move(write))
{
}

QString TimebaseQuestion::text() const
{
    QString text =
        QStringLiteral("Would You like to adjust the 10MHz reference correction for your %1?\n\n")
            .arg(model);
    // fabs makes -0.1 ppm count like 0.1; at exactly 0.25 ppm the not-recommended sentence is left
    // out.
    if (std::fabs(errorPpm) < kRecommendedFromPpm)
        text += QStringLiteral(
            "Based on your test results(passed), the adjustment is not recommended.\n\n");
    text += QStringLiteral("WARNING: This adjustment should only be made if the timebase on the "
                           "signal generator for this test is better than 1 ppb\n\n");
    text += QStringLiteral("WARNING: If you choose to make the adjustment, the software  must be "
                           "manually restarted to ensure the device is using the updated "
                           "reference corrections.");
    return text;
}

bool TimebaseQuestion::ask(QWidget* parent) const
{
    // The text is rebuilt on each call from model and errorPpm.
    return prompts().confirmUnitWrite(parent, QStringLiteral("Update Correction"), text());
}

bool TimebaseQuestion::write() const
{
    // An empty writer returns false without being called.
    return writer && writer();
}

QString TimebaseQuestion::notWrittenText()
{
    return QStringLiteral("Timebase correction was not written.");
}
