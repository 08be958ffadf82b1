#include "vnacal/editors/TouchstoneReader.h"

#include "core/ReadBounds.h"
#include "vnacal/IniSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cmath>

namespace vnacal {

namespace {

QString touchstoneText(const char* text)
{
    return QCoreApplication::translate("Touchstone", text);
}

enum class TouchstoneFormat
{
    MagnitudeAngle,
    DecibelAngle,
    RealImaginary
};

struct TouchstoneOptions
{
    double multiplier = 1e9; // GHz unless the option line says otherwise
    TouchstoneFormat format = TouchstoneFormat::MagnitudeAngle;
};

// Network parameters a Touchstone file may name; only S is read.
bool touchstoneParameterCode(const QString& part, bool& supported)
{
    if (part == QLatin1String("s")) {
        supported = true;
        return true;
    }
    if (part == QLatin1String("y") || part == QLatin1String("z") || part == QLatin1String("h") ||
        part == QLatin1String("g")) {
        supported = false;
        return true;
    }
    return false;
}

bool touchstoneFrequencyUnit(const QString& part, double& multiplier)
{
    static const struct
    {
        const char* unit;
        double multiplier;
    } units[] = {{"ghz", 1e9}, {"mhz", 1e6}, {"khz", 1e3}, {"hz", 1.0}};
    for (const auto& u : units) {
        if (part == QLatin1String(u.unit)) {
            multiplier = u.multiplier;
            return true;
        }
    }
    return false;
}

bool touchstoneDataFormat(const QString& part, TouchstoneFormat& format)
{
    if (part == QLatin1String("ma"))
        format = TouchstoneFormat::MagnitudeAngle;
    else if (part == QLatin1String("db"))
        format = TouchstoneFormat::DecibelAngle;
    else if (part == QLatin1String("ri"))
        format = TouchstoneFormat::RealImaginary;
    else
        return false;
    return true;
}

// The option line, e.g. "# MHZ S DB R 50". The first part is the '#' with whatever is written
// against it, so "#GHZ" loses its unit.
bool parseTouchstoneOptions(const QString& line, TouchstoneOptions& options, QString& error)
{
    const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 1; i < parts.size(); ++i) {
        const QString part = parts[i].toLower();
        bool supported = false;
        if (touchstoneFrequencyUnit(part, options.multiplier))
            continue;
        if (touchstoneParameterCode(part, supported)) {
            if (!supported) {
                error = touchstoneText("Unsupported network parameter, must be S.");
                return false;
            }
            continue;
        }
        if (touchstoneDataFormat(part, options.format))
            continue;
        if (part == QLatin1String("r")) {
            // The reference resistance is checked but never applied: the data are kept as
            // written, without renormalising them to the analyzer's impedance.
            if (i + 1 >= parts.size()) {
                error = touchstoneText("Expected resistance parameter, none found");
                return false;
            }
            bool ok = false;
            parts[++i].toDouble(&ok);
            if (!ok) {
                error = touchstoneText("Unable to parse reference resistance");
                return false;
            }
            continue;
        }
        error = touchstoneText("Invalid value on the option line.");
        return false;
    }
    return true;
}

// A number of a data line; NaN and infinities are refused as well, so that nothing but finite
// values reaches a standard and its kit file.
bool parseTouchstoneNumber(const QStringRef& text, double& value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

std::complex<double> touchstoneValue(double a, double b, TouchstoneFormat format)
{
    if (format == TouchstoneFormat::RealImaginary)
        return {a, b};
    const double magnitude =
        format == TouchstoneFormat::DecibelAngle ? std::pow(10.0, a / 20.0) : a;
    const double radians = b * M_PI / 180.0;
    return {magnitude * std::cos(radians), magnitude * std::sin(radians)};
}

// One data line: the frequency and one pair per S-parameter, in the order S11 (one port) or
// S11, S21, S12, S22. Only the space character separates values.
bool readTouchstoneLine(const QString& line, const TouchstoneOptions& options, bool onePort,
                        QVector<double>& frequencies, SParams& sparams, QString& error)
{
    const QVector<QStringRef> parts = line.splitRef(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != (onePort ? 3 : 9)) {
        error = touchstoneText("Invalid number of points on line");
        return false;
    }
    double frequency = 0.0;
    if (!parseTouchstoneNumber(parts[0], frequency) ||
        !std::isfinite(frequency * options.multiplier)) {
        error = touchstoneText("Unable to parse data value");
        return false;
    }
    frequencies.append(frequency * options.multiplier);

    Trace* const traces[] = {&sparams.S11, &sparams.S21, &sparams.S12, &sparams.S22};
    for (int pair = 0; 1 + 2 * pair < parts.size(); ++pair) {
        double a = 0.0;
        double b = 0.0;
        if (!parseTouchstoneNumber(parts[1 + 2 * pair], a) ||
            !parseTouchstoneNumber(parts[2 + 2 * pair], b)) {
            error = touchstoneText("Unable to parse data value");
            return false;
        }
        const std::complex<double> value = touchstoneValue(a, b, options.format);
        if (!std::isfinite(value.real()) || !std::isfinite(value.imag())) {
            error = touchstoneText("Unable to parse data value");
            return false;
        }
        traces[pair]->append(value);
    }
    if (onePort) {
        const std::complex<double> zero(0.0, 0.0);
        sparams.S21.append(zero);
        sparams.S12.append(zero);
        sparams.S22.append(zero);
    }
    return true;
}

} // namespace

bool readTouchstone(const QString& path, QVector<double>& frequencies, SParams& sparams,
                    bool& onePort, QString& error)
{
    onePort = isOnePortFile(path);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = touchstoneText("Unable to open file.");
        return false;
    }
    QByteArray bytes;
    if (!ReadBounds::readAll(file, touchstoneMaxFileBytes, &bytes)) {
        error = ReadBounds::fileTooLarge(QDir::toNativeSeparators(path), touchstoneMaxFileBytes);
        return false;
    }
    QTextStream stream(bytes);
    const QString endBeforeData = touchstoneText("Unexpected end of file before data");
    int lineNumber = 0;
    QString line;
    const auto readLine = [&] {
        line = stream.readLine();
        ++lineNumber;
        if (line.size() <= touchstoneMaxLineLength)
            return true;
        error = ReadBounds::textTooLong(touchstoneText("Line %1").arg(lineNumber), line.size(),
                                        touchstoneMaxLineLength);
        return false;
    };

    // Header: blank lines, comments, keyword lines and the option line, up to the first data line.
    TouchstoneOptions options;
    bool optionLineSeen = false;
    if (stream.atEnd()) {
        error = endBeforeData;
        return false;
    }
    for (;;) {
        if (!readLine())
            return false;
        line = line.trimmed();
        const bool header = line.isEmpty() || line.startsWith(QLatin1Char('!')) ||
                            line.startsWith(QLatin1Char('[')) || line.startsWith(QLatin1Char('#'));
        if (!header)
            break;
        if (line.startsWith(QLatin1Char('#')) && !optionLineSeen) {
            optionLineSeen = true;
            if (!parseTouchstoneOptions(line, options, error))
                return false;
        }
        if (stream.atEnd()) {
            error = endBeforeData;
            return false;
        }
    }

    // Data: every further line that is not exactly empty is a data line.
    for (;;) {
        if (!readTouchstoneLine(line, options, onePort, frequencies, sparams, error))
            return false;
        do {
            if (stream.atEnd())
                return true;
            if (!readLine())
                return false;
        } while (line.isEmpty());
    }
}

} // namespace vnacal
