/*
 * Compares sweep settings, derives their frequency points and step, and loads them from the
 * "Stimulus" settings group. Each field is read through an IniSettings reader, so a missing or
 * refused key keeps the field's current value.
 */
#include "vnacal/Stimulus.h"

#include "vnacal/IniSettings.h"

namespace vnacal {

bool Stimulus::operator==(const Stimulus& other) const
{
    return SweepType == other.SweepType && StartFreq == other.StartFreq &&
           StopFreq == other.StopFreq && CenterFreq == other.CenterFreq && Span == other.Span &&
           SweepPoints == other.SweepPoints && IFBW == other.IFBW &&
           PowerConfig == other.PowerConfig && ManualAtten == other.ManualAtten &&
           ManualPower == other.ManualPower && AvgEnabled == other.AvgEnabled &&
           AvgCount == other.AvgCount;
}

QVector<double> Stimulus::frequencies() const
{
    QVector<double> list;
    if (SweepPoints <= 0)
        return list;
    list.resize(SweepPoints);
    if (SweepPoints == 1) {
        list[0] = StartFreq;
        return list;
    }
    // With the defaults (StartFreq 40e6, Span 39.96e9, 201 points) the step is 199.8e6, and the
    // last point is 40e6 + 200 * 199.8e6 = 40e9.
    const double step = Span / (SweepPoints - 1);
    for (int i = 0; i < SweepPoints; ++i)
        list[i] = StartFreq + step * i;
    return list;
}

double Stimulus::stepSize() const
{
    if (SweepPoints == 1)
        return 0.0;
    return (StopFreq - StartFreq) / (SweepPoints - 1);
}

void Stimulus::read(IniSettings& settings)
{
    settings.beginGroup(QStringLiteral("Stimulus"));
    settings.readInt(QStringLiteral("SweepType"), SweepType);
    settings.readDouble(QStringLiteral("StartFreq"), StartFreq);
    settings.readDouble(QStringLiteral("StopFreq"), StopFreq);
    settings.readDouble(QStringLiteral("CenterFreq"), CenterFreq);
    settings.readDouble(QStringLiteral("Span"), Span);
    // SweepPoints alone is bounded because it sets the length of frequencies() and of the sweep
    // records. The other ints accept any whole number.
    settings.readInt(QStringLiteral("SweepPoints"), SweepPoints, 1, maxSweepPoints);
    settings.readDouble(QStringLiteral("IFBW"), IFBW);
    settings.readInt(QStringLiteral("PowerConfig"), PowerConfig);
    settings.readDouble(QStringLiteral("ManualAtten"), ManualAtten);
    settings.readDouble(QStringLiteral("ManualPower"), ManualPower);
    settings.readBool(QStringLiteral("AvgEnabled"), AvgEnabled);
    settings.readInt(QStringLiteral("AvgCount"), AvgCount);
    settings.endGroup();
}

} // namespace vnacal
