#include "vnacal/editors/UnitText.h"

#include "core/TextConstants.h"

#include <cmath>

namespace {

// The unit text of a frequency by its size, as the frequency text shows it.
const char* frequencyUnitFor(double hz, double& scale)
{
    const double a = std::fabs(hz);
    if (a < 1e3) {
        scale = 1.0;
        return "Hz";
    }
    if (a < 1e6) {
        scale = 1e-3;
        return "kHz";
    }
    if (a < 1e9) {
        scale = 1e-6;
        return "MHz";
    }
    scale = 1e-9;
    return "GHz";
}

const char* timeUnitFor(double seconds)
{
    const double a = std::fabs(seconds);
    if (a == 0.0 || a >= 1.0)
        return "s";
    if (a >= 1e-3)
        return "ms";
    if (a >= 1e-6)
        return "us";
    if (a >= 1e-9)
        return "ns";
    return "ps";
}

// The typed text without spaces, split into its sign, its number (leading digits and '.') and
// its lower-cased unit suffix; false when nothing is left.
struct TypedNumber
{
    bool negative = false;
    QString number;
    QString suffix;
};

bool splitTypedNumber(const QString& text, bool skipPlus, TypedNumber& typed)
{
    QString rest = text;
    rest.remove(QLatin1Char(' '));
    if (rest.isEmpty())
        return false;
    if (rest.startsWith(QLatin1Char('-'))) {
        typed.negative = true;
        rest.remove(0, 1);
    }
    if (skipPlus && rest.startsWith(QLatin1Char('+')))
        rest.remove(0, 1);
    int digits = 0;
    while (digits < rest.size() && (rest[digits].isDigit() || rest[digits] == QLatin1Char('.')))
        ++digits;
    typed.number = rest.left(digits);
    typed.suffix = rest.mid(digits).toLower();
    return true;
}

QString signedUnitText(double value, int precision, double scale, const char* unit)
{
    return QString::asprintf("%s%.*f %s", value < 0 ? "-" : "", precision, std::fabs(value) * scale,
                             unit);
}

// One unit of a ladder: used from `from` (of the magnitude) up to the previous step's `from`.
struct UnitStep
{
    double from;
    double scale;
    const char* unit;
};

// The first step whose `from` the magnitude reaches; the last step takes everything smaller.
template <size_t N> QString steppedUnitText(double value, int precision, const UnitStep (&steps)[N])
{
    const double a = std::fabs(value);
    for (size_t i = 0; i + 1 < N; ++i) {
        if (a >= steps[i].from)
            return signedUnitText(value, precision, steps[i].scale, steps[i].unit);
    }
    return signedUnitText(value, precision, steps[N - 1].scale, steps[N - 1].unit);
}

} // namespace

QString formatFrequency(double hz)
{
    double scale = 1.0;
    const char* unit = frequencyUnitFor(hz, scale);
    return signedUnitText(hz, 6, scale, unit);
}

QString formatTime(double seconds, int precision)
{
    static const UnitStep steps[] = {{1.0, 1.0, "s"},
                                     {1e-3, 1e3, "ms"},
                                     {1e-6, 1e6, "us"},
                                     {1e-9, 1e9, "ns"},
                                     {0.0, 1e12, "ps"}};
    if (seconds == 0.0)
        return QStringLiteral("0.0 s");
    return steppedUnitText(seconds, precision, steps);
}

QString formatLength(double metres, int precision)
{
    static const UnitStep steps[] = {
        {1.0, 1.0, "m"}, {1e-3, 1e3, "mm"}, {1e-6, 1e6, "um"}, {0.0, 1e9, "nm"}};
    if (metres == 0.0)
        return QStringLiteral("0.0 m");
    return steppedUnitText(metres, precision, steps);
}

bool parseFrequencyText(const QString& text, double& hz)
{
    TypedNumber typed;
    if (!splitTypedNumber(text, true, typed))
        return false;
    if (typed.suffix.isEmpty()) {
        double scale = 1.0;
        typed.suffix = QString::fromLatin1(frequencyUnitFor(hz, scale)).toLower();
    }
    bool ok = false;
    const double number = typed.number.toDouble(&ok);
    if (!ok)
        return false;
    const TextConstants::FrequencySuffix* unit = TextConstants::findFrequencySuffix(typed.suffix);
    // An unknown suffix keeps the current value as it is: negating it would turn "-5x" into the
    // opposite of what the field held.
    if (unit == nullptr)
        return true;
    hz = typed.negative ? -number * unit->multiplier : number * unit->multiplier;
    return true;
}

bool parseTimeText(const QString& text, double& seconds)
{
    const QString defaultUnit = QString::fromLatin1(timeUnitFor(seconds));
    TypedNumber typed;
    if (!splitTypedNumber(text, false, typed))
        return false;
    if (typed.suffix.isEmpty())
        typed.suffix = defaultUnit;
    bool ok = false;
    const double number = typed.number.toDouble(&ok);
    if (!ok)
        return false;
    const TimeUnitSuffix* unit = nullptr;
    for (const QString& suffix : {typed.suffix, defaultUnit}) {
        for (const TimeUnitSuffix& row : timeUnitSuffixes) {
            if (unit == nullptr && suffix == QLatin1String(row.suffix))
                unit = &row;
        }
    }
    const double value = number / unit->divisor;
    seconds = typed.negative ? -value : value;
    return true;
}
