// Calibration and kit files: every field of checked-in fixtures written by an independent
// generator, the value encodings, writing a kit, and damaged files.
#include "../session/CaseName.h"
#include "FixtureListing.h"
#include "WarningLog.h"

#include "vnacal/Calibration.h"
#include "vnacal/IniSettings.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace vnacal;

namespace {

using cd = std::complex<double>;

// ---- Calibration fixtures -------------------------------------------------------------------

struct FixtureCase
{
    // Case label only: PrintTo writes it, so a failing run names the case by this text instead of
    // printing the struct's raw bytes.
    const char* what;
    const char* file;
};

void PrintTo(const FixtureCase& c, std::ostream* os)
{
    *os << c.what;
}

// Each instantiation runs both tests below against one fixture pair, both files found through
// fixturePath.
class CalibrationFixture : public ::testing::TestWithParam<FixtureCase>
{
protected:
    QString iniPath() const { return fixturePath(QLatin1String(GetParam().file) + ".cal.ini"); }
    Listing expected() const
    {
        return readListing(fixturePath(QLatin1String(GetParam().file) + ".expected.txt"));
    }
};

// Uses read() with out-parameters and compares the listing of the result, ok and error included,
// with the checked-in one; an empty list of differences means every listed field matched.
TEST_P(CalibrationFixture, ReadsWhatItsListingSays)
{
    const Listing listing = expected();
    // An empty listing would make the comparison pass with nothing compared, so an absent or
    // unreadable expectation file fails here instead.
    ASSERT_FALSE(listing.isEmpty());
    IniSettings settings(iniPath());
    Calibration c;
    bool ok = false;
    // Pre-filled so that a read which leaves the text alone lists "stale" and differs from the
    // expectation, rather than passing as an empty error.
    QString error = QStringLiteral("stale");
    c.read(settings, ok, error);
    EXPECT_EQ(listingDifferences(listing, listRecord(c, ok, error)), QStringList());
}

TEST_P(CalibrationFixture, LoadReturnsTheResultAndLogsTheError)
{
    const Listing listing = expected();
    // The expected outcome comes from the listing's ok and error entries, so load is held to the
    // same answer as read.
    const bool ok = listing.value(QStringLiteral("ok")) == QLatin1String("true");
    const QString error = listing.value(QStringLiteral("error"));

    WarningLog log;
    IniSettings settings(iniPath());
    Calibration c;
    // Same sentinel as above: load must replace it with exactly the listing's error text.
    QString loadError = QStringLiteral("stale");
    EXPECT_EQ(c.load(settings, &loadError), ok);
    EXPECT_EQ(loadError, error);
    EXPECT_EQ(listingDifferences(listing, listRecord(c, ok, loadError)), QStringList());
    // A successful load logs nothing; a failed one logs a line containing the returned error text,
    // as captured by WarningLog.
    if (ok) {
        EXPECT_EQ(log.lines, QStringList());
    } else {
        EXPECT_TRUE(log.lines.join(QLatin1Char('\n')).contains(error)) << log.lines;
    }

    // A caller that does not ask for the text gets the same result.
    IniSettings again(iniPath());
    // A fresh settings object and calibration, so the second load sees no state left by the first.
    Calibration quiet;
    // The overload without an error text must return the same result.
    EXPECT_EQ(quiet.load(again), ok);
}

// The first string of each entry is the displayed case name, the second the fixture stem; every
// stem needs both a .cal.ini and an .expected.txt file.
INSTANTIATE_TEST_SUITE_P(Files, CalibrationFixture,
                         ::testing::Values(FixtureCase{"solt", "solt"}, FixtureCase{"sol", "sol"},
                                           FixtureCase{"version 2", "version2"},
                                           FixtureCase{"empty map 3", "emptymap3"},
                                           FixtureCase{"cal type 7", "caltype7"},
                                           FixtureCase{"kit version 2", "kitversion2"},
                                           FixtureCase{"huge counts", "hugecounts"}),
                         caseName<FixtureCase>);

// Without a file nothing tells which standards were used: the missing maps are reported.
TEST(CalibrationFile, AMissingFileReadsTheDefaultsAndReportsTheMaps)
{
    // The directory exists but the file is never created, so the settings open on a path with no
    // file behind it.
    QTemporaryDir dir;
    IniSettings settings(dir.filePath(QStringLiteral("none.cal.ini")));
    Calibration c;
    QString error;
    // load reports failure, yet the checks that follow show the calibration still valid and
    // holding defaults.
    EXPECT_FALSE(c.load(settings, &error));
    EXPECT_EQ(error, QStringLiteral("Unable to find standard ID mapping"));
    EXPECT_TRUE(c.valid);
    // The name comes from the path alone, with ".cal.ini" stripped, even though nothing was read.
    EXPECT_EQ(c.name, QStringLiteral("none"));
    // Equal to a default-constructed Stimulus: nothing was laid over the defaults.
    EXPECT_TRUE(c.stimulus == Stimulus());
}

// A value that is no finite number, or a count out of range, refuses the file: load says so,
// naming the key, and the field keeps what it had.
TEST(CalibrationFile, ARefusedValueNamesItsKeyAndKeepsTheField)
{
    // The intact solt fixture; each case below damages one line of a copy of it.
    QFile good(fixturePath(QStringLiteral("solt.cal.ini")));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray solt = good.readAll();
    const struct
    {
        // Label given to SCOPED_TRACE so a failure names its case.
        const char* what;
        const char* line;        // the line it replaces
        const char* replacement; // what it says instead
        // The exact text load must return for this damage.
        const char* error;
    } cases[] = {
        {"a start frequency that is no number", "Stimulus\\StartFreq=10000000",
         "Stimulus\\StartFreq=nan",
         "Invalid value: Calibration/Stimulus/StartFreq is not a finite number"},
        {"an infinite span", "Stimulus\\SweepPoints=201",
         "Stimulus\\SweepPoints=201\nStimulus\\Span=-inf",
         "Invalid value: Calibration/Stimulus/Span is not a finite number"},
        {"a point count beyond an int", "Stimulus\\SweepPoints=201",
         "Stimulus\\SweepPoints=2147483648",
         "Invalid value: Calibration/Stimulus/SweepPoints is not a whole number from 1 to 100001"},
        {"no points", "Stimulus\\SweepPoints=201", "Stimulus\\SweepPoints=0",
         "Invalid value: Calibration/Stimulus/SweepPoints is not a whole number from 1 to 100001"},
        {"a delay that is no number", "CalKit\\Standards\\1\\Delay=31.785",
         "CalKit\\Standards\\1\\Delay=nan",
         "Invalid value: Calibration/CalKit/Standards/1/Delay is not a finite number"},
        {"a cut exponent", "CalKit\\Standards\\1\\Delay=31.785",
         "CalKit\\Standards\\1\\Delay=31.785e",
         "Invalid value: Calibration/CalKit/Standards/1/Delay is not a finite number"},
        {"a kit count beyond an int", "CalKit\\Standards\\size=7",
         "CalKit\\Standards\\size=2147483648",
         "Invalid value: Calibration/CalKit/Standards/size is not a count from 0 to 65536"},
        {"a map count beyond the most entries", "MeasuredStandards\\StdMap0\\Mapping\\size=1",
         "MeasuredStandards\\StdMap0\\Mapping\\size=65537",
         "Invalid value: Calibration/MeasuredStandards/StdMap0/Mapping/size is not a count from 0 "
         "to 65536"},
        {"a measured point that is no number", "MeasuredStandards\\StdMap0\\Mapping\\size=1",
         "MeasuredStandards\\StdMap0\\Mapping\\size=1\nMeasuredStandards\\MS_HDR0=@ByteArray("
         "\\0\\0\\x80?\\0\\0\\xc0\\x7f)",
         "Invalid value: Calibration/MeasuredStandards/MS_HDR0 holds a value that is not a finite "
         "number"},
    };
    // Every case rewrites the same damaged.cal.ini in this directory, truncating it first.
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = solt;
        // Guards the fixture: if the line were not present, replace would change nothing and the
        // case would quietly load the intact file.
        ASSERT_TRUE(bytes.contains(c.line));
        // A replacement of two lines adds a key rather than only altering one: the Span case keeps
        // SweepPoints=201 and appends Span=-inf after it.
        bytes.replace(c.line, c.replacement);
        const QString path = dir.filePath(QStringLiteral("damaged.cal.ini"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        WarningLog log;
        IniSettings settings(path);
        Calibration read;
        QString error;
        EXPECT_FALSE(read.load(settings, &error));
        EXPECT_EQ(error, QLatin1String(c.error));
        // The logged warning must name the file's path, not only the key.
        EXPECT_TRUE(log.lines.join(QLatin1Char('\n')).contains(path)) << log.lines;
        // What was refused kept its default; a refused kit is not taken at all.
        const QByteArray replacement(c.replacement);
        // Only the StartFreq case damages that field, and there it must keep the Stimulus default;
        // every other case still reads the fixture's 10000000, so loading goes on past the refused
        // key.
        EXPECT_EQ(read.stimulus.StartFreq,
                  replacement.contains("StartFreq") ? Stimulus().StartFreq : 10e6);
        // Any case whose replacement mentions CalKit must leave the kit empty, not holding the
        // standards that did read; all other cases read the fixture's 7 standards.
        EXPECT_EQ(read.calKit.standards.size(), replacement.contains("CalKit") ? 0 : 7);
    }

    // The file as written reads.
    IniSettings settings(fixturePath(QStringLiteral("solt.cal.ini")));
    // Control: the unmodified fixture loads through the same path.
    Calibration whole;
    EXPECT_TRUE(whole.load(settings));
    // refusalCount must be 0, so the intact fixture triggers no refusal at all.
    EXPECT_EQ(settings.refusalCount(), 0);
}

// ---- Single values --------------------------------------------------------------------------

QString listTraceValues(const Trace& trace)
{
    // Flattens each point to its real then imaginary part, so a two-point trace becomes four
    // numbers for listNumbers.
    QVector<double> values;
    for (const cd& point : trace)
        values << point.real() << point.imag();
    return listNumbers(values);
}

// What one reader gives for one key, or "unchanged" when it kept what it had.
QString readerResult(IniSettings& settings, const QString& reader, const QString& key)
{
    const QString unchanged = QStringLiteral("unchanged");
    if (reader == QLatin1String("complex")) {
        // Every reader starts from a sentinel, and a sentinel that survives is reported as
        // unchanged; a key holding exactly the sentinel value would read as unchanged too.
        const Trace sentinel{cd(9.25, -9.25)};
        Trace v = sentinel;
        settings.readComplexVector(key, v);
        return v == sentinel ? unchanged : listTraceValues(v);
    }
    if (reader == QLatin1String("real")) {
        const QVector<double> sentinel{9.25};
        QVector<double> v = sentinel;
        settings.readDoubleVector(key, v);
        return v == sentinel ? unchanged : listNumbers(v);
    }
    if (reader == QLatin1String("double")) {
        double v = 9.25;
        settings.readDouble(key, v);
        return v == 9.25 ? unchanged : listNumbers({v});
    }
    if (reader == QLatin1String("int")) {
        int v = 925;
        settings.readInt(key, v);
        return v == 925 ? unchanged : QString::number(v);
    }
    if (reader == QLatin1String("bool")) {
        // A bool has no spare value to act as a sentinel, so the key is read twice from opposite
        // starts: only if true stays true and false stays false was it unchanged. A key read as
        // false turns fromTrue false and the result is "false".
        bool fromTrue = true;
        bool fromFalse = false;
        settings.readBool(key, fromTrue);
        settings.readBool(key, fromFalse);
        if (fromTrue && !fromFalse)
            return unchanged;
        return fromTrue ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (reader == QLatin1String("string")) {
        QString v = QStringLiteral("sentinel");
        settings.readString(key, v);
        return v == QLatin1String("sentinel") ? unchanged : v;
    }
    if (reader == QLatin1String("datetime")) {
        // The result is printed in UTC with milliseconds, so the listing does not depend on the
        // machine's time zone; a result left invalid prints as "null".
        const QDateTime sentinel(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
        QDateTime v = sentinel;
        settings.readDateTime(key, v);
        if (v == sentinel)
            return unchanged;
        return v.isValid() ? v.toUTC().toString(Qt::ISODateWithMs) : QStringLiteral("null");
    }
    if (reader == QLatin1String("intlist")) {
        // No unchanged case here: the list starts as {99}, so a reader that keeps it prints "99".
        QList<int> list{99};
        settings.readIntList(key, list);
        QStringList texts;
        for (int value : list)
            texts << QString::number(value);
        return texts.join(QLatin1Char(' '));
    }
    // A listing key naming an unknown reader yields this text, which differs from the expectation
    // and so fails the test.
    return QStringLiteral("no reader ") + reader;
}

TEST(IniValues, EachReaderGivesWhatTheListingSays)
{
    // Each listing key is "<reader> <key>"; a key "int A" would run readInt on A and record what
    // it gives.
    const Listing expected = readListing(fixturePath(QStringLiteral("values.expected.txt")));
    ASSERT_FALSE(expected.isEmpty());
    IniSettings settings(fixturePath(QStringLiteral("values.ini")));
    // Keys are looked up relative to the Values group of values.ini.
    settings.beginGroup(QStringLiteral("Values"));
    Listing actual;
    // section(' ', 0, 0) is the first word and section(' ', 1) everything after the first space,
    // so the key name itself may contain spaces.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        actual.insert(it.key(), readerResult(settings, it.key().section(QLatin1Char(' '), 0, 0),
                                             it.key().section(QLatin1Char(' '), 1)));
    EXPECT_EQ(listingDifferences(expected, actual), QStringList());
}

TEST(IniValues, FileNames)
{
    // The directory does not exist; baseName works from the path alone and strips the whole
    // ".cal.ini", not only the last suffix.
    EXPECT_EQ(IniSettings(QStringLiteral("/tmp/none/fact.cal.ini")).baseName(),
              QStringLiteral("fact"));
    // The cases show the extension matched without regard to case (.S1P), only as the final
    // suffix, and a bare "s1p" without a dot or an empty path rejected.
    const std::pair<const char*, bool> onePort[] = {{"a/b.S1P", true}, {"b.s1p", true},
                                                    {"b.s2p", false},  {"b.s1p.bak", false},
                                                    {"s1p", false},    {"", false}};
    for (const auto& [path, expected] : onePort)
        EXPECT_EQ(isOnePortFile(QLatin1String(path)), expected) << path;
}

// ---- Kit files ------------------------------------------------------------------------------

CalKit sampleKit()
{
    // Four standards: two with only scalar fields, and two Data standards, one reflect-only and
    // one carrying all four parameters.
    CalKit kit;
    kit.name = QStringLiteral("Lab kit");
    // A comma and a semicolon are characters QSettings' INI format must quote or escape, so the
    // description checks they survive writing and reading.
    kit.Description = QStringLiteral("Lab kit, 2.4 mm; spare");
    kit.Connector = 6;

    CalStandard shortStd;
    shortStd.ID = 3;
    shortStd.Description = QStringLiteral("Offset short");
    shortStd.Delay = 31.5;
    shortStd.Loss = 2.25;
    shortStd.L0 = 2.1;
    // Negative and fractional values check that sign and decimals round-trip exactly.
    shortStd.L1 = -108.5;
    shortStd.L2 = 2.17;
    shortStd.L3 = -0.01;
    CalStandard thru;
    thru.ID = 4;
    thru.Type = CalStandard::Thru;
    thru.Gender = 1;
    thru.FMin = 1e6;
    thru.FMax = 40e9;
    thru.Z0 = 49.5;
    CalStandard reflect;
    reflect.ID = 8;
    reflect.Type = CalStandard::Data;
    reflect.DataFileName = QStringLiteral("short.s1p");
    reflect.DataFreqs = {1e9, 2e9};
    reflect.data.S11 = {cd(-0.99, 0.1), cd(-0.97, 0.2)};
    // Stale transmission data of a reflect-only standard is neither written nor read.
    reflect.data.S21 = {cd(1, 1), cd(1, 1)};
    // Copies reflect, so Type Data and DataFileName carry over; only the fields set below differ.
    CalStandard full = reflect;
    full.ID = 9;
    full.DataReflectOnly = false;
    full.DataFreqs = {1e9, 2e9, 3e9};
    full.data.S11 = {cd(0.1, 0.2), cd(0.3, 0.4), cd(0.5, 0.6)};
    full.data.S21 = {cd(0.9, -0.1), cd(0.8, -0.2), cd(0.7, -0.3)};
    full.data.S12 = {cd(0.91, -0.1), cd(0.81, -0.2), cd(0.71, -0.3)};
    full.data.S22 = {cd(0.11, 0.2), cd(0.31, 0.4), cd(0.51, 0.6)};
    // The class lists are stored as given: Load names ID 5, which no standard here has, Open is
    // empty, and 4 appears twice in Thru; the tests expect these back exactly, order and
    // duplicates included.
    kit.standards = {shortStd, thru, reflect, full};
    kit.Open = {};
    kit.Short = {3, 8};
    kit.Load = {5};
    kit.Thru = {4, 9, 4};
    return kit;
}

// Decodes little-endian float32 pairs, real then imaginary, 8 bytes per point; trailing bytes
// short of a full pair are ignored.
Trace floatPairs(const QByteArray& bytes)
{
    Trace trace;
    for (int at = 0; at + 8 <= bytes.size(); at += 8) {
        float re = 0;
        float im = 0;
        // Loads the bits as an integer in little-endian order and copies them into a float, so
        // decoding does not depend on the host's byte order.
        const quint32 reWord = qFromLittleEndian<quint32>(bytes.constData() + at);
        const quint32 imWord = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        std::memcpy(&re, &reWord, 4);
        std::memcpy(&im, &imWord, 4);
        trace << cd(re, im);
    }
    return trace;
}

// Same for float64 values, 8 bytes each; used for DataFreqs.
QVector<double> doubles(const QByteArray& bytes)
{
    QVector<double> values;
    for (int at = 0; at + 8 <= bytes.size(); at += 8) {
        const quint64 word = qFromLittleEndian<quint64>(bytes.constData() + at);
        double value = 0;
        std::memcpy(&value, &word, 8);
        values << value;
    }
    return values;
}

// Rounded to single precision through memory: GCC 12 drops the rounding of a real and
// imaginary pair converted together (vectorised float casts folded away).
double single(double value)
{
    // The volatile store makes the value pass through a 32-bit float, e.g. 0.1 returns as
    // 0.100000001490116119384765625.
    volatile float rounded = float(value);
    return rounded;
}

// What a trace stored in single precision reads back as: each component rounded on its own through
// single.
Trace asFloats(const Trace& trace)
{
    Trace rounded;
    for (const cd& point : trace)
        rounded << cd(single(point.real()), single(point.imag()));
    return rounded;
}

// Keys the writer must produce for one standard, sorted so they compare with childKeys in any
// order: 17 common keys, four more for Data, and three more unless reflect-only, so 21 for reflect
// and 24 for full.
QStringList standardKeys(const CalStandard& s)
{
    QStringList keys = {"ID",    "Type", "Description", "Gender", "FMin", "FMax",
                        "Delay", "Loss", "Z0",          "C0",     "C1",   "C2",
                        "C3",    "L0",   "L1",          "L2",     "L3"};
    if (s.Type == CalStandard::Data) {
        keys << "DataFileName"
             << "DataFreqs"
             << "DataReflectOnly"
             << "DataS11";
        if (!s.DataReflectOnly)
            keys << "DataS21"
                 << "DataS12"
                 << "DataS22";
    }
    keys.sort();
    return keys;
}

// Compares the identity fields and the 13 double fields through member pointers; EXPECT_EQ on
// doubles demands exact equality, so these values must round-trip without loss.
void expectSameScalars(const CalStandard& a, const CalStandard& b)
{
    EXPECT_EQ(a.ID, b.ID);
    EXPECT_EQ(a.Type, b.Type);
    EXPECT_EQ(a.Description, b.Description);
    EXPECT_EQ(a.Gender, b.Gender);
    const double CalStandard::*fields[] = {
        &CalStandard::FMin, &CalStandard::FMax, &CalStandard::Delay, &CalStandard::Loss,
        &CalStandard::Z0,   &CalStandard::C0,   &CalStandard::C1,    &CalStandard::C2,
        &CalStandard::C3,   &CalStandard::L0,   &CalStandard::L1,    &CalStandard::L2,
        &CalStandard::L3};
    for (const auto field : fields)
        EXPECT_EQ(a.*field, b.*field) << "standard " << a.ID;
}

// Each test gets a fresh temporary directory holding sampleKit written to "Lab kit.skt".
class KitFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        IniSettings settings(path());
        kit.write(settings);
        // sync flushes to disk before status is read, so a failed write shows here rather than in
        // a later test step.
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    QString path() const { return dir.filePath(QStringLiteral("Lab kit.skt")); }

    QTemporaryDir dir;
    // The reference the written file is compared against.
    const CalKit kit = sampleKit();
};

TEST_F(KitFile, HoldsTheKeysOfEachStandardInTheirEncodings)
{
    // Read with plain QSettings, not IniSettings, so the on-disk layout is checked apart from the
    // reader under test.
    QSettings plain(path(), QSettings::IniFormat);
    // The file has exactly one top-level group, CalKit.
    EXPECT_EQ(plain.childGroups(), QStringList{QStringLiteral("CalKit")});
    plain.beginGroup(QStringLiteral("CalKit"));
    EXPECT_EQ(plain.value(QStringLiteral("Version")).toInt(), 1);
    EXPECT_EQ(plain.value(QStringLiteral("Description")).toString(), kit.Description);
    EXPECT_EQ(plain.value(QStringLiteral("Connector")).toInt(), kit.Connector);
    // No stored value may equal the kit's name; the name is not written, and the read-back test
    // expects it empty.
    for (const QString& key : plain.allKeys())
        EXPECT_NE(plain.value(key).toString(), kit.name) << key << ": the name is not stored";

    // beginReadArray returns the stored array size, which must match the standard count before any
    // index is used.
    ASSERT_EQ(plain.beginReadArray(QStringLiteral("Standards")), kit.standards.size());
    for (int i = 0; i < kit.standards.size(); ++i) {
        plain.setArrayIndex(i);
        const CalStandard& s = kit.standards.at(i);
        // Exactly the expected keys, none absent and none extra, so the stale S21 of the
        // reflect-only standard must not be written.
        QStringList keys = plain.childKeys();
        keys.sort();
        EXPECT_EQ(keys, standardKeys(s)) << "standard " << s.ID;
        CalStandard decoded;
        // Decoded with plain QVariant conversions, so scalars must be stored as plain values any
        // INI reader can take.
        decoded.ID = plain.value(QStringLiteral("ID")).toInt();
        decoded.Type = plain.value(QStringLiteral("Type")).toInt();
        decoded.Description = plain.value(QStringLiteral("Description")).toString();
        decoded.Gender = plain.value(QStringLiteral("Gender")).toInt();
        const std::pair<const char*, double CalStandard::*> fields[] = {
            {"FMin", &CalStandard::FMin},   {"FMax", &CalStandard::FMax},
            {"Delay", &CalStandard::Delay}, {"Loss", &CalStandard::Loss},
            {"Z0", &CalStandard::Z0},       {"C0", &CalStandard::C0},
            {"C1", &CalStandard::C1},       {"C2", &CalStandard::C2},
            {"C3", &CalStandard::C3},       {"L0", &CalStandard::L0},
            {"L1", &CalStandard::L1},       {"L2", &CalStandard::L2},
            {"L3", &CalStandard::L3}};
        for (const auto& [key, field] : fields)
            decoded.*field = plain.value(QLatin1String(key)).toDouble();
        expectSameScalars(decoded, s);
        if (s.Type != CalStandard::Data)
            continue;
        EXPECT_EQ(plain.value(QStringLiteral("DataFileName")).toString(), s.DataFileName);
        // Frequencies are stored as a byte array of doubles, so they compare exactly.
        EXPECT_EQ(doubles(plain.value(QStringLiteral("DataFreqs")).toByteArray()), s.DataFreqs);
        EXPECT_EQ(plain.value(QStringLiteral("DataReflectOnly")).toBool(), s.DataReflectOnly);
        // S-parameters are stored as float32 pairs, so the expectation is rounded through
        // asFloats.
        EXPECT_EQ(floatPairs(plain.value(QStringLiteral("DataS11")).toByteArray()),
                  asFloats(s.data.S11));
        if (!s.DataReflectOnly) {
            EXPECT_EQ(floatPairs(plain.value(QStringLiteral("DataS21")).toByteArray()),
                      asFloats(s.data.S21));
            EXPECT_EQ(floatPairs(plain.value(QStringLiteral("DataS12")).toByteArray()),
                      asFloats(s.data.S12));
            EXPECT_EQ(floatPairs(plain.value(QStringLiteral("DataS22")).toByteArray()),
                      asFloats(s.data.S22));
        }
    }
    plain.endArray();

    const std::pair<const char*, QList<int>> classes[] = {
        {"Open", kit.Open}, {"Short", kit.Short}, {"Load", kit.Load}, {"Thru", kit.Thru}};
    for (const auto& [name, list] : classes) {
        QList<int> stored;
        // Each class is an array under KitClasses/SOLT/<name>; element i holds its value under a
        // key named by its zero-based index i.
        const int n = plain.beginReadArray(QStringLiteral("KitClasses/SOLT/") + name);
        for (int i = 0; i < n; ++i) {
            plain.setArrayIndex(i);
            stored << plain.value(QString::number(i)).toInt();
        }
        plain.endArray();
        EXPECT_EQ(stored, list) << name;
    }
}

TEST_F(KitFile, ReadsBackAsWrittenWithSinglePrecisionData)
{
    IniSettings settings(path());
    CalKit back;
    ASSERT_TRUE(back.read(settings));
    // The file holds no name, so a fresh kit keeps an empty one.
    EXPECT_TRUE(back.name.isEmpty());
    EXPECT_EQ(back.Description, kit.Description);
    EXPECT_EQ(back.Connector, kit.Connector);
    EXPECT_EQ(back.Open, kit.Open);
    EXPECT_EQ(back.Short, kit.Short);
    EXPECT_EQ(back.Load, kit.Load);
    EXPECT_EQ(back.Thru, kit.Thru);
    ASSERT_EQ(back.standards.size(), kit.standards.size());
    for (int i = 0; i < kit.standards.size(); ++i) {
        const CalStandard& s = kit.standards.at(i);
        const CalStandard& r = back.standards.at(i);
        expectSameScalars(r, s);
        EXPECT_EQ(r.DataFileName, s.DataFileName);
        // Frequencies round-trip exactly; only S-parameter data lose precision.
        EXPECT_EQ(r.DataFreqs, s.DataFreqs);
        EXPECT_EQ(r.DataReflectOnly, s.DataReflectOnly);
        EXPECT_EQ(r.data.S11, asFloats(s.data.S11)) << "standard " << s.ID;
        // A reflect-only standard comes back with S21, S12 and S22 as zero traces as long as its
        // S11 (two points here), not the (1, 1) written into sampleKit.
        if (s.Type == CalStandard::Data && s.DataReflectOnly) {
            const Trace zeros(s.data.S11.size());
            EXPECT_EQ(r.data.S21, zeros);
            EXPECT_EQ(r.data.S12, zeros);
            EXPECT_EQ(r.data.S22, zeros);
        } else {
            EXPECT_EQ(r.data.S21, asFloats(s.data.S21));
            EXPECT_EQ(r.data.S12, asFloats(s.data.S12));
            EXPECT_EQ(r.data.S22, asFloats(s.data.S22));
        }
    }

    // Reading appends standards: a kit read twice holds them twice.
    IniSettings again(path());
    // back is read again without clearing: its 4 standards become 8.
    ASSERT_TRUE(back.read(again));
    EXPECT_EQ(back.standards.size(), 2 * kit.standards.size());
}

// ---- Damaged files --------------------------------------------------------------------------

long statusKb(const char* field)
{
    // Returns the number on a "<field> <number> kB" line of Linux's /proc/self/status, or -1 where
    // the file or the field cannot be found.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// Resets the process's peak resident size to its current one; false where the system cannot.
bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // True only if the file opens and its single byte is written.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Named damaged copies of a good calibration file: truncations, altered counts, garbled bytes,
// dropped lines and pure noise.
std::vector<std::pair<QString, QByteArray>> damagedFiles(const QByteArray& good)
{
    std::vector<std::pair<QString, QByteArray>> files;
    // The step grows with the length (1 + length / 6): 0, 1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 18, 22,
    // ..., so short prefixes are tried byte by byte; the whole file is never among them.
    for (int length = 0; length < good.size(); length += 1 + length / 6)
        files.emplace_back(QStringLiteral("truncated to %1").arg(length), good.left(length));

    // Every count the file holds, one at a time, made huge, negative or no number.
    const QRegularExpression count(QStringLiteral(R"(^(.*\\size|Stimulus\\SweepPoints)=(.*)$)"),
                                   QRegularExpression::MultilineOption);
    // fromLatin1 maps each byte to one character, so match offsets equal byte offsets in the
    // QByteArray, which the replace below relies on.
    for (auto it = count.globalMatch(QString::fromLatin1(good)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // A count far beyond range, a negative one, one just above 65536, and one that is no
        // number.
        for (const char* value : {"2000000000", "-2000000000", "65537", "x"}) {
            QByteArray bytes = good;
            const QByteArray line = match.captured(1).toLatin1() + '=' + value;
            bytes.replace(int(match.capturedStart()), int(match.capturedLength()), line);
            files.emplace_back(QStringLiteral("%1 = %2").arg(match.captured(1), value), bytes);
        }
    }

    // A fixed seed gives the same garbled and dropped-line files on every run, so a failure can be
    // reproduced.
    std::mt19937 random(20240305);
    const auto below = [&random](int n) {
        // Uniform from 0 to n - 1; n must be at least 1.
        return int(std::uniform_int_distribution<int>(0, n - 1)(random));
    };
    for (int k = 0; k < 40; ++k) {
        QByteArray bytes = good;
        const int flips = 1 + below(30);
        for (int f = 0; f < flips; ++f)
            bytes[below(bytes.size())] = char(below(256));
        files.emplace_back(QStringLiteral("%1 bytes garbled, run %2").arg(flips).arg(k), bytes);
    }
    for (int k = 0; k < 20; ++k) {
        QList<QByteArray> lines = good.split('\n');
        const int drops = 1 + below(40);
        // Stops early once every line is gone, since drops can exceed the line count.
        for (int d = 0; d < drops && !lines.isEmpty(); ++d)
            lines.removeAt(below(lines.size()));
        files.emplace_back(QStringLiteral("%1 lines dropped, run %2").arg(drops).arg(k),
                           lines.join('\n'));
    }
    // Random bytes, as many as the fixture holds.
    QByteArray noise(good.size(), '\0');
    for (char& byte : noise)
        byte = char(below(256));
    files.emplace_back(QStringLiteral("noise"), noise);
    return files;
}

TEST(CalibrationFileDamage, LoadsQuicklyInBoundedMemoryAndReportsEveryLostMap)
{
    QFile fixture(fixturePath(QStringLiteral("solt.cal.ini")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray good = fixture.readAll();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 64 MiB allowed for the rise of peak resident size during one load.
    constexpr long kMemoryBoundKb = 64 * 1024;
    // Memory is only checked where the peak can be reset; elsewhere that check is skipped.
    const bool measureMemory = resetPeakMemory();
    WarningLog quiet; // every damaged file is reported; the checks below say which must be

    int index = 0;
    for (const auto& [what, bytes] : damagedFiles(good)) {
        // A file name of its own: the settings store caches files by name.
        const QString path = dir.filePath(QStringLiteral("damaged%1.cal.ini").arg(index++));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        // Reset before each file so VmHWM reflects this load only; before is the current resident
        // size the rise is measured from.
        resetPeakMemory();
        const long before = statusKb("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        Calibration c;
        QString error;
        {
            IniSettings settings(path);
            // The settings object is scoped so its destruction falls inside the timed span.
            c.load(settings, &error);
        }
        const qint64 elapsed = timer.elapsed();
        // One second per file.
        EXPECT_LT(elapsed, 1000) << what;
        if (measureMemory) {
            EXPECT_LT(statusKb("VmHWM:") - before, kMemoryBoundKb) << what;
        }
        // Damage may make load fail, but the calibration stays valid.
        EXPECT_TRUE(c.valid) << what;

        // A calibration type outside the three is reported like a lost map.
        bool mapLost = true;
        // Sol is checked through solMaps, Solt and Solr through stdMaps; any empty map counts as
        // lost, and any other type counts as lost outright.
        if (c.CalType == Calibration::Sol)
            mapLost = std::any_of(c.solMaps.begin(), c.solMaps.end(),
                                  [](const StdMap& map) { return map.isEmpty(); });
        else if (c.CalType == Calibration::Solt || c.CalType == Calibration::Solr)
            mapLost = std::any_of(c.stdMaps.begin(), c.stdMaps.end(),
                                  [](const StdMap& map) { return map.isEmpty(); });
        // Only this direction is checked: a file whose maps survived may still fail for another
        // reason and set an error.
        if (mapLost) {
            EXPECT_FALSE(error.isEmpty()) << what;
        }
    }
}

// ---- The write lock of a writer killed while it wrote -------------------------------------------

// An empty lock beside `path` dated `ageMs` back: what a writer killed between creating the lock
// and writing its process id into it leaves.
void leaveEmptyLock(const QString& path, qint64 ageMs)
{
    // The same name QLockFile uses: the path followed by ".lock".
    QFile lock(path + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Backdates the modification time; a negative ageMs dates it into the future.
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addMSecs(-ageMs),
                                 QFileDevice::FileModificationTime));
}

struct LockCase
{
    const char* what;
    enum
    {
        None,
        Empty,
        Held
    } lock;
    qint64 ageMs; // of an empty lock; negative: dated ahead of the clock
    // Whether removeAbandonedLock must return true and the lock file vanish.
    bool removed;
    bool waitsForAge; // an empty lock is waited for until it is abandonedLockMs old
};

void PrintTo(const LockCase& c, std::ostream* os)
{
    *os << c.what;
}

class AbandonedLock : public ::testing::TestWithParam<LockCase>
{
protected:
    QString path() const { return dir.filePath(QStringLiteral("Lab kit.skt")); }
    QTemporaryDir dir;
};

TEST_P(AbandonedLock, OnlyAnEmptyLockIsRemovedOnceItIsOldEnough)
{
    const LockCase c = GetParam();
    // Always constructed, locked only in the Held case; constructing a QLockFile creates no file,
    // and it unlocks when destroyed.
    QLockFile held(path() + QStringLiteral(".lock"));
    if (c.lock == LockCase::Empty)
        leaveEmptyLock(path(), c.ageMs);
    if (c.lock == LockCase::Held)
        ASSERT_TRUE(held.tryLock(0));

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(IniSettings::removeAbandonedLock(path()), c.removed);
    const qint64 elapsed = timer.elapsed();
    // The lock must remain exactly when one was made and it was not removed.
    EXPECT_EQ(QFileInfo::exists(path() + QStringLiteral(".lock")),
              c.lock != LockCase::None && !c.removed);
    if (c.waitsForAge) {
        // 80% leaves room for timer granularity: an empty lock just made, or dated ahead so its
        // age is negative, is waited on until it counts as abandoned, while the minute-old one is
        // removed at once.
        EXPECT_GE(elapsed, IniSettings::abandonedLockMs * 8 / 10);
    }
    // Three times abandonedLockMs bounds the wait in every case, including a held lock, which is
    // neither removed nor waited out.
    EXPECT_LT(elapsed, IniSettings::abandonedLockMs * 3);
}

INSTANTIATE_TEST_SUITE_P(
    Locks, AbandonedLock,
    ::testing::Values(LockCase{"none", LockCase::None, 0, false, false},
                      LockCase{"empty a minute old", LockCase::Empty, 60000, true, false},
                      LockCase{"empty just made", LockCase::Empty, 0, true, true},
                      LockCase{"empty dated ahead", LockCase::Empty, -60000, true, true},
                      LockCase{"held by a running writer", LockCase::Held, 0, false, false}),
    caseName<LockCase>);

// A kit saved after a writer was killed holding the lock is written at once, not after the
// 30 s a lock is otherwise trusted for.
TEST_F(KitFile, ASaveTakesOverTheEmptyLockOfAKilledWriter)
{
    // A 5 s old empty lock: the save must take it over instead of waiting out its age.
    leaveEmptyLock(path(), 5000);
    QElapsedTimer timer;
    timer.start();
    {
        IniSettings settings(path());
        CalKit changed = kit;
        changed.Description = QStringLiteral("after the kill");
        // clear drops the keys loaded from the existing file, so only the changed kit is written.
        settings.clear();
        changed.write(settings);
        settings.sync();
        EXPECT_EQ(settings.status(), QSettings::NoError);
    }
    EXPECT_LT(timer.elapsed(), 5000);
    // No lock remains afterwards: the abandoned one was removed and the writer released its own.
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral(".lock")));
    IniSettings settings(path());
    CalKit read;
    ASSERT_TRUE(read.read(settings));
    // The new description proves the write reached the file rather than being lost to the lock.
    EXPECT_EQ(read.Description, QStringLiteral("after the kill"));
}

} // namespace
