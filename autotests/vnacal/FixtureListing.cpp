/*
 * Flattens a Calibration record into key-to-text pairs in the layout of the generator's listing
 * files, reads those files back, and compares two listings. Doubles are written with 17
 * significant digits so their text parses back to the same value. Each trace becomes alternating
 * real and imaginary parts. Array fields get keys such as "measured[3]", and kit standards get
 * keys under "calKit.standards[i].". listingDifferences then compares the two sides token by
 * token.
 */
#include "FixtureListing.h"

#include "vnacal/Calibration.h"

#include <QFile>
#include <QTextStream>

using namespace vnacal;

namespace {

// 17 significant digits in 'g' form are enough for any double to round-trip exactly. Example: 50e9
// prints as "50000000000".
QString number(double value)
{
    return QString::number(value, 'g', 17);
}

QString text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Example: points 1+2j and 3-4j list as "1 2 3 -4".
QString listTrace(const Trace& trace)
{
    QVector<double> values;
    for (const std::complex<double>& point : trace)
        values << point.real() << point.imag();
    return listNumbers(values);
}

// Four numbers per entry: Std, Priority, StartFreq and StopFreq. Example: wholeRange(4) lists as
// "4 0 0 50000000000".
QString listMap(const StdMap& map)
{
    QVector<double> values;
    for (const StdMapEntry& entry : map)
        values << entry.Std << entry.Priority << entry.StartFreq << entry.StopFreq;
    return listNumbers(values);
}

QString listInts(const QList<int>& list)
{
    QStringList texts;
    for (int value : list)
        texts << QString::number(value);
    return texts.join(QLatin1Char(' '));
}

template <size_t N>
void listTraces(Listing& listing, const char* field, const std::array<Trace, N>& traces)
{
    for (size_t i = 0; i < N; ++i)
        listing.insert(QStringLiteral("%1[%2]").arg(QLatin1String(field)).arg(i),
                       listTrace(traces[i]));
}

template <size_t N>
void listMaps(Listing& listing, const char* field, const std::array<StdMap, N>& maps)
{
    for (size_t i = 0; i < N; ++i)
        listing.insert(QStringLiteral("%1[%2]").arg(QLatin1String(field)).arg(i), listMap(maps[i]));
}

// Integers print in decimal, doubles through number, and booleans as true or false. Each
// standard's data traces use the same real-then-imaginary form as the record's traces.
void listStandard(Listing& listing, int index, const CalStandard& s)
{
    const QString prefix = QStringLiteral("calKit.standards[%1].").arg(index);
    const auto put = [&](const char* key, const QString& value) {
        listing.insert(prefix + QLatin1String(key), value);
    };
    put("ID", QString::number(s.ID));
    put("Type", QString::number(s.Type));
    put("Description", s.Description);
    put("Gender", QString::number(s.Gender));
    const std::pair<const char*, double> doubles[] = {
        {"FMin", s.FMin}, {"FMax", s.FMax}, {"Delay", s.Delay}, {"Loss", s.Loss}, {"Z0", s.Z0},
        {"C0", s.C0},     {"C1", s.C1},     {"C2", s.C2},       {"C3", s.C3},     {"L0", s.L0},
        {"L1", s.L1},     {"L2", s.L2},     {"L3", s.L3}};
    for (const auto& [key, value] : doubles)
        put(key, number(value));
    put("DataFileName", s.DataFileName);
    put("DataFreqs", listNumbers(s.DataFreqs));
    put("DataReflectOnly", text(s.DataReflectOnly));
    put("data.S11", listTrace(s.data.S11));
    put("data.S21", listTrace(s.data.S21));
    put("data.S12", listTrace(s.data.S12));
    put("data.S22", listTrace(s.data.S22));
}

} // namespace

// VNA_FIXTURE_DIR must be a string literal from the build, since it is joined to "/" at compile
// time. The file's existence is not checked here.
QString fixturePath(const QString& fileName)
{
    return QStringLiteral(VNA_FIXTURE_DIR "/") + fileName;
}

// An empty vector gives an empty string.
QString listNumbers(const QVector<double>& values)
{
    QStringList texts;
    for (double value : values)
        texts << number(value);
    return texts.join(QLatin1Char(' '));
}

// An unreadable file gives an empty listing. Each line splits at its first " =": the text before
// it is the key and the trimmed rest is the value. Example: "name = abc" gives key "name" and
// value "abc". Lines without " =", or starting with it, are skipped. A repeated key keeps its last
// value.
Listing readListing(const QString& path)
{
    Listing listing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return listing;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const int split = line.indexOf(QLatin1String(" ="));
        if (split > 0)
            listing.insert(line.left(split), line.mid(split + 2).trimmed());
    }
    return listing;
}

// ok and errorText record the outcome of reading the record. Each field is written in the
// generator's text form, so a value read back the same gives the same text.
Listing listRecord(const Calibration& c, bool ok, const QString& errorText)
{
    Listing listing;
    const auto put = [&](const QString& key, const QString& value) { listing.insert(key, value); };
    put(QStringLiteral("ok"), text(ok));
    put(QStringLiteral("error"), errorText);
    put(QStringLiteral("valid"), text(c.valid));
    put(QStringLiteral("correctionOn"), text(c.correctionOn));
    put(QStringLiteral("interpolated"), text(c.interpolated));
    put(QStringLiteral("name"), c.name);

    const Stimulus& s = c.stimulus;
    const std::pair<const char*, QString> stimulus[] = {
        {"SweepType", QString::number(s.SweepType)},
        {"StartFreq", number(s.StartFreq)},
        {"StopFreq", number(s.StopFreq)},
        {"CenterFreq", number(s.CenterFreq)},
        {"Span", number(s.Span)},
        {"SweepPoints", QString::number(s.SweepPoints)},
        {"IFBW", number(s.IFBW)},
        {"PowerConfig", QString::number(s.PowerConfig)},
        {"ManualAtten", number(s.ManualAtten)},
        {"ManualPower", number(s.ManualPower)},
        {"AvgEnabled", text(s.AvgEnabled)},
        {"AvgCount", QString::number(s.AvgCount)}};
    for (const auto& [key, value] : stimulus)
        put(QStringLiteral("stimulus.") + QLatin1String(key), value);

    // The date is written in UTC with milliseconds so the text does not depend on the machine's
    // zone. An invalid date is written as "null".
    put(QStringLiteral("DateOfCal"), c.DateOfCal.isValid()
                                         ? c.DateOfCal.toUTC().toString(Qt::ISODateWithMs)
                                         : QStringLiteral("null"));
    put(QStringLiteral("Temp"), number(c.Temp));
    put(QStringLiteral("CalType"), QString::number(c.CalType));
    put(QStringLiteral("CalPort"), QString::number(c.CalPort));

    const CalKit& kit = c.calKit;
    put(QStringLiteral("calKit.name"), kit.name);
    put(QStringLiteral("calKit.Description"), kit.Description);
    put(QStringLiteral("calKit.Connector"), QString::number(kit.Connector));
    // The standard count is listed so that a record with a different number of standards is
    // reported even when every listed key agrees.
    put(QStringLiteral("calKit.standards"), QString::number(kit.standards.size()));
    for (int i = 0; i < kit.standards.size(); ++i)
        listStandard(listing, i, kit.standards.at(i));
    put(QStringLiteral("calKit.Open"), listInts(kit.Open));
    put(QStringLiteral("calKit.Short"), listInts(kit.Short));
    put(QStringLiteral("calKit.Load"), listInts(kit.Load));
    put(QStringLiteral("calKit.Thru"), listInts(kit.Thru));

    listTraces(listing, "solMeasured", c.solMeasured);
    listTraces(listing, "measured", c.measured);
    listTraces(listing, "measuredHdr", c.measuredHdr);
    listTraces(listing, "solTerms", c.solTerms);
    listTraces(listing, "terms", c.terms);
    listTraces(listing, "hdrTerms", c.hdrTerms);
    listMaps(listing, "solMaps", c.solMaps);
    listMaps(listing, "stdMaps", c.stdMaps);
    put(QStringLiteral("SwitchTermsFwd"), listTrace(c.SwitchTermsFwd));
    put(QStringLiteral("SwitchTermsRev"), listTrace(c.SwitchTermsRev));
    put(QStringLiteral("GammaFwd"), listTrace(c.GammaFwd));
    put(QStringLiteral("GammaRev"), listTrace(c.GammaRev));
    return listing;
}

// Values split on spaces, ignoring empty tokens. Pairs where both tokens parse as doubles compare
// numerically, and all others compare as text. Example: "1e-3" equals "0.001", but "true" differs
// from "True". Messages cut each value at 200 characters. A second pass reports keys found only in
// actual.
QStringList listingDifferences(const Listing& expected, const Listing& actual)
{
    QStringList differences;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (!actual.contains(it.key())) {
            differences << it.key() + QStringLiteral(": not in the record");
            continue;
        }
        const QStringList want = it.value().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QStringList got = actual.value(it.key()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool same = want.size() == got.size();
        for (int i = 0; same && i < want.size(); ++i) {
            bool wantNumber = false;
            bool gotNumber = false;
            const double w = want.at(i).toDouble(&wantNumber);
            const double g = got.at(i).toDouble(&gotNumber);
            same = (wantNumber && gotNumber) ? w == g : want.at(i) == got.at(i);
        }
        if (!same)
            differences << QStringLiteral("%1: expected \"%2\", read \"%3\"")
                               .arg(it.key(), it.value().left(200),
                                    actual.value(it.key()).left(200));
    }
    for (auto it = actual.begin(); it != actual.end(); ++it)
        if (!expected.contains(it.key()))
            differences << it.key() + QStringLiteral(": not in the listing");
    return differences;
}
