// The raw results records: each family's image byte for byte against its published layout, the
// value access the tests fill it through, and the results file of a session.
#include "session/RizovOziData.h"

#include "QtPrinters.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One section as the factory's layout fixes it.
struct ExpectedSection
{
    // The section's enum value, used to look up its offset through the record.
    RizovOziSection id;
    // The name as the header spells it, NUL-padded to 64 bytes.
    const char* name;
    int points;
    // The byte offset of the section's first value from the start of the image.
    int offset;
    // False when the header has no entry for the section; only YLM700's Dynamic Range is
    // undeclared.
    bool declared = true;
};

struct ExpectedRecord
{
    RizovOziFamily family;
    // The total image size in bytes, which is also the end of the last section.
    int size;
    int leadingWord; // -1: none
    int count;       // -1: uncounted
    // The first data offset: the header size rounded up to a multiple of 8.
    int dataStart;
    const char* folder;
    const char* extension;
    // Sections in image order; each one ends where the next one begins.
    std::vector<ExpectedSection> sections;
};

// Written from the factory's tables, independently of the program's own.
const std::vector<ExpectedRecord>& expectedRecords()
{
    // Worked header sizes: QDX7800 is 4 + 12×68 = 820, which rounds up to 824; MZ860 is 4 + 15×68
    // = 1024; YLM700 is 4 + 7×68 = 480; XKD is 4 + 4 + 12×68 = 824; TWX is 3×68 = 204, which
    // rounds up to 208.
    static const std::vector<ExpectedRecord> records = {
        {RizovOziFamily::QDX7800,
         413536,
         -1,
         12,
         824,
         "qdx7800",
         "qdxcal",
         {{QDX7800Section::Timebase, "Timebase", 1, 824},
          {QDX7800Section::AmplitudeAccuracy, "Amplitude Accuracy", 240, 832},
          {QDX7800Section::PhaseNoise, "Phase Noise", 6, 162112},
          {QDX7800Section::Spurious, "Spurious", 220, 162208},
          {QDX7800Section::IP2, "IP2", 126, 183328},
          {QDX7800Section::IP3, "IP3", 227, 191392},
          {QDX7800Section::DANL, "DANL", 2000, 205920},
          {QDX7800Section::Residuals, "Residuals", 4, 333920},
          {QDX7800Section::LOLeakage, "LO Leakage", 510, 334176},
          {QDX7800Section::VSGAmplitudeAccuracy, "VSG Amplitude Accuracy", 240, 366816},
          {QDX7800Section::VSGIQImbalance, "VSG IQ Imbalance", 200, 407136},
          {QDX7800Section::VSGLOFT, "VSG LO FT", 200, 410336}}},
        {RizovOziFamily::MZ700,
         167928,
         -1,
         12,
         824,
         "mz700",
         "mzcal",
         {{MZ700Section::Timebase, "Timebase", 1, 824},
          {MZ700Section::AmplitudeAccuracyLow, "Amplitude Accuracy (Low)", 6, 832},
          {MZ700Section::AmplitudeAccuracyHigh, "Amplitude Accuracy (High)", 241, 2848},
          {MZ700Section::PhaseNoise, "Phase Noise", 6, 83824},
          {MZ700Section::Spurious, "Spurious", 226, 83920},
          {MZ700Section::IP2, "IP2", 128, 89344},
          {MZ700Section::IP3, "IP3", 227, 91392},
          {MZ700Section::DANL, "DANL", 2001, 95024},
          {MZ700Section::Residuals, "Residuals", 4, 127040},
          {MZ700Section::LOLeakage, "LO Leakage", 127, 127104},
          {MZ700Section::PhaseNoiseShapeInternal, "Phase Noise Shape (Internal)", 428, 129136},
          {MZ700Section::PreselectorAccuracy, "Preselector Accuracy", 129, 146256}}},
        {RizovOziFamily::MZ860,
         295496,
         -1,
         15,
         1024,
         "mz860",
         "mz860cal",
         {{MZ860Section::Timebase, "Timebase", 1, 1024},
          {MZ860Section::AmplitudeAccuracyLow, "Amplitude Accuracy (Low)", 6, 1032},
          {MZ860Section::AmplitudeAccuracyHigh, "Amplitude Accuracy (High)", 476, 3048},
          {MZ860Section::PreselectorAccuracy, "Preselector Accuracy", 129, 162984},
          {MZ860Section::PhaseNoiseLow, "Phase Noise (Low)", 6, 184656},
          {MZ860Section::PhaseNoiseHigh, "Phase Noise (High)", 2, 184752},
          {MZ860Section::DANL, "DANL", 4350, 184784},
          {MZ860Section::Residuals, "Residuals", 3, 254384},
          {MZ860Section::Spurious, "Spurious", 435, 254432},
          {MZ860Section::IP2, "IP2", 244, 264872},
          {MZ860Section::IP3, "IP3", 434, 268776},
          {MZ860Section::LOLeakage, "LO Leakage", 277, 275720},
          {MZ860Section::VSWR, "VSWR", 801, 280152},
          {MZ860Section::IFOutputAmplitude, "IF Output Amplitude", 79, 292968},
          {MZ860Section::IFOutputImageResponse, "IF Output Image Response", 79, 294232}}},
        {RizovOziFamily::NV290,
         68960,
         -1,
         10,
         688,
         "nv290",
         "nv290cal",
         {{NV290Section::Timebase, "Timebase", 1, 688},
          {NV290Section::AmplitudeAccuracyLow, "Amplitude Accuracy (Low)", 6, 696},
          {NV290Section::AmplitudeAccuracyHigh, "Amplitude Accuracy (High)", 186, 1704},
          {NV290Section::PhaseNoise, "Phase Noise", 6, 32952},
          {NV290Section::Spurious, "Spurious", 171, 33048},
          {NV290Section::IP2, "IP2", 100, 39888},
          {NV290Section::IP3, "IP3", 173, 41488},
          {NV290Section::DANL, "DANL", 1451, 44256},
          {NV290Section::Residuals, "Residuals", 1, 67472},
          {NV290Section::LOLeakage, "LO Leakage", 92, 67488}}},
        {RizovOziFamily::YLM700,
         260000,
         -1,
         7,
         480,
         "ylm700",
         "ylm700cal",
         {{YLM700Section::GageConnector, "Gage Connector", 2, 480},
          {YLM700Section::Timebase, "Timebase", 1, 496},
          {YLM700Section::Spurious, "Spurious", 100, 504},
          {YLM700Section::SourcePower, "Source Power", 301, 3704},
          {YLM700Section::TraceNoise, "Trace Noise", 1, 61496},
          {YLM700Section::UncorrectedErrorTerms, "Uncorrected Error Terms", 1601, 61504},
          {YLM700Section::Harmonics, "Harmonics", 100, 215200},
          {YLM700Section::DynamicRange, "Dynamic Range", 800, 247200, false}}},
        {RizovOziFamily::XKD900A,
         89792,
         3,
         12,
         824,
         "xkd900",
         "xkd900cal",
         {{XKDSection::Timebase, "Timebase", 1, 824},
          {XKDSection::Amplitude, "Amplitude", 400, 832},
          {XKDSection::IFFlatness, "IF Flatness", 21, 48832},
          {XKDSection::Harmonics, "Harmonics", 136, 49168},
          {XKDSection::ImageResponse20MHz, "Image Response 20 MHz", 400, 51344},
          {XKDSection::ImageResponse40MHz, "Image Response 40 MHz", 400, 57744},
          {XKDSection::CarrierFeedthrough, "Carrier Feedthrough", 400, 64144},
          {XKDSection::OtherSpuriousModOn, "Other Spurious - Mod On", 400, 70544},
          {XKDSection::PhaseNoise, "Phase Noise", 2, 76944},
          {XKDSection::EVM, "EVM", 200, 76976},
          {XKDSection::EVM1GHz, "EVM (1 GHz)", 1, 83376},
          {XKDSection::ACPR, "ACPR", 400, 83392}}},
        {RizovOziFamily::XKD80A,
         29312,
         3,
         12,
         824,
         "xkd80",
         "xkd80cal",
         {{XKDSection::Timebase, "Timebase", 1, 824},
          {XKDSection::Amplitude, "Amplitude", 120, 832},
          {XKDSection::IFFlatness, "IF Flatness", 21, 15232},
          {XKDSection::Harmonics, "Harmonics", 136, 15568},
          {XKDSection::ImageResponse20MHz, "Image Response 20 MHz", 120, 17744},
          {XKDSection::ImageResponse40MHz, "Image Response 40 MHz", 120, 19664},
          {XKDSection::CarrierFeedthrough, "Carrier Feedthrough", 120, 21584},
          {XKDSection::OtherSpuriousModOn, "Other Spurious - Mod On", 120, 23504},
          {XKDSection::PhaseNoise, "Phase Noise", 2, 25424},
          {XKDSection::EVM, "EVM", 60, 25456},
          {XKDSection::EVM1GHz, "EVM (1 GHz)", 1, 27376},
          {XKDSection::ACPR, "ACPR", 120, 27392}}},
        {RizovOziFamily::TWX70,
         34000,
         -1,
         -1,
         208,
         "twx70",
         "twx70cal",
         {{TWXSection::InsertionLoss, "Insertion Loss", 176, 208},
          {TWXSection::VSWR, "VSWR", 176, 11472},
          {TWXSection::AdjacentChannelIsolation, "Adjacent Channel Isolation", 176, 22736}}},
        {RizovOziFamily::TWX3,
         61648,
         -1,
         -1,
         208,
         "twx3",
         "twx3cal",
         {{TWXSection::InsertionLoss, "Insertion Loss", 160, 208},
          {TWXSection::VSWR, "VSWR", 160, 20688},
          {TWXSection::AdjacentChannelIsolation, "Adjacent Channel Isolation", 160, 41168}}},
    };
    return records;
}

qint32 int32At(const QByteArray& bytes, int offset)
{
    // The four bytes are assembled little-endian; the quint8 cast keeps a negative char from
    // sign-extending into the higher bits.
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= quint32(quint8(bytes[offset + i])) << (8 * i);
    return qint32(bits);
}

double doubleAt(const QByteArray& bytes, int offset)
{
    // The eight bytes are assembled little-endian, and memcpy then reinterprets those bits as a
    // double without any numeric conversion.
    quint64 bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= quint64(quint8(bytes[offset + i])) << (8 * i);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Checks the half-open range [from, to).
bool allZero(const QByteArray& bytes, int from, int to)
{
    for (int i = from; i < to; ++i) {
        if (bytes[i] != '\0')
            return false;
    }
    return true;
}

QByteArray readFile(const QString& name)
{
    QFile file(name);
    // An unreadable file yields an empty array, so size and content checks fail instead of
    // throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder)
{
    // Only plain files are listed, sorted by name, so the list can be compared directly.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(RawResultsRecord, EveryFamilyMatchesItsPublishedLayoutByteForByte)
{
    for (const ExpectedRecord& expected : expectedRecords()) {
        const RizovOziData record(expected.family);
        const QByteArray& bytes = record.bytes();
        SCOPED_TRACE(record.layout().familyName);

        ASSERT_EQ(record.size(), expected.size);
        ASSERT_EQ(bytes.size(), expected.size);
        EXPECT_EQ(QLatin1String(record.layout().folder), QLatin1String(expected.folder));
        EXPECT_EQ(QLatin1String(record.layout().extension), QLatin1String(expected.extension));

        // The offset walks the header: optional leading word, optional count, then one 68-byte
        // entry per declared section.
        int offset = 0;
        if (expected.leadingWord >= 0) {
            EXPECT_EQ(int32At(bytes, offset), expected.leadingWord);
            offset += 4;
        }
        if (expected.count >= 0) {
            EXPECT_EQ(int32At(bytes, offset), expected.count);
            offset += 4;
        }
        int declared = 0;
        for (size_t i = 0; i < expected.sections.size(); ++i) {
            const ExpectedSection& section = expected.sections[i];
            SCOPED_TRACE(section.name);
            if (section.declared) {
                ++declared;
                // A name field is 64 bytes; building a QByteArray from constData stops at the
                // first NUL, so the result equals the name only if it ends there.
                const QByteArray field = bytes.mid(offset, 64);
                ASSERT_LT(std::strlen(section.name), 64u);
                EXPECT_EQ(QByteArray(field.constData()), QByteArray(section.name));
                EXPECT_TRUE(allZero(field, int(std::strlen(section.name)), 64));
                // The point count sits as an int32 right after the name, giving 64 + 4 = 68 bytes
                // per entry.
                EXPECT_EQ(int32At(bytes, offset + 64), section.points);
                offset += 68;
            }
            // The family's section enum and the name reach the same place.
            EXPECT_EQ(record.sectionOffset(section.id), section.offset);
            EXPECT_EQ(record.sectionOffset(record.section(section.name)), section.offset);
            // A section runs to the next section's offset, or to the record size for the last one;
            // value count × 8 must fill that span exactly. For example, NV290 Residuals runs from
            // 67472 to 67488, 16 bytes or 2 values.
            const int end =
                i + 1 < expected.sections.size() ? expected.sections[i + 1].offset : expected.size;
            EXPECT_EQ(record.sectionValueCount(section.id) * 8, end - section.offset);
        }
        if (expected.count >= 0) {
            EXPECT_EQ(declared, expected.count);
        }
        EXPECT_EQ(record.layout().headerSize(), offset);
        // The data start is the header rounded up to 8 bytes; for QDX7800, (820 + 7) / 8 × 8 =
        // 824.
        EXPECT_EQ(expected.dataStart, (offset + 7) / 8 * 8);
        EXPECT_EQ(expected.sections.front().offset, expected.dataStart);
        // Both the padding after the header and every data value start as zero.
        EXPECT_TRUE(allZero(bytes, offset, expected.size)) << "gap and data start zero";
    }
}

TEST(RawResultsRecord, FamilyRecordTypesAndTheirHeadsAsTheFactoryReadsThem)
{
    // The per-family subclass builds the same image as the generic record of that family.
    EXPECT_EQ(RizovOziData_MZ700().bytes(), RizovOziData(RizovOziFamily::MZ700).bytes());
    EXPECT_EQ(RizovOziData_QDX7800().family(), RizovOziFamily::QDX7800);
    EXPECT_EQ(RizovOziData_MZ860().family(), RizovOziFamily::MZ860);
    EXPECT_EQ(RizovOziData_NV290().family(), RizovOziFamily::NV290);
    EXPECT_EQ(RizovOziData_YLM700().family(), RizovOziFamily::YLM700);
    EXPECT_EQ(RizovOziData_XKD900A().family(), RizovOziFamily::XKD900A);
    EXPECT_EQ(RizovOziData_TWX70().family(), RizovOziFamily::TWX70);

    const QByteArray xkd = RizovOziData_XKD80A().bytes();
    EXPECT_EQ(int32At(xkd, 0), 3);
    EXPECT_EQ(int32At(xkd, 4), 12);
    // "Timebase" is 8 characters, so 9 bytes include its terminating NUL; its point count of 1
    // follows at 8 + 64.
    EXPECT_EQ(xkd.mid(8, 9), QByteArray("Timebase", 9));
    EXPECT_EQ(int32At(xkd, 8 + 64), 1);

    const QByteArray twx = RizovOziData_TWX3().bytes();
    // TWX images have neither a leading word nor a count, so the image begins with the first
    // section's name.
    EXPECT_TRUE(twx.startsWith("Insertion Loss"));

    RizovOziData_YLM700 ylm;
    // The count is 7 while eight sections exist, because Dynamic Range is left out of the header
    // and its name appears nowhere in the image.
    EXPECT_EQ(int32At(ylm.bytes(), 0), 7);
    EXPECT_EQ(ylm.bytes().indexOf("Dynamic Range"), -1);
    const int pairs = ylm.sectionValueCount(YLM700Section::DynamicRange);
    // 800 points take 260000 − 247200 = 12800 bytes, which is 1600 doubles.
    ASSERT_EQ(pairs, 1600);
    std::vector<double> values(size_t(pairs), 0.0);
    values.front() = 1.0e9;
    values.back() = -42.5;
    ASSERT_TRUE(ylm.setValues(YLM700Section::DynamicRange, 0, values));
    // The first value lands at 260000 − 12800 = 247200, the section's own offset.
    EXPECT_EQ(doubleAt(ylm.bytes(), 260000 - 12800), 1.0e9);
    EXPECT_EQ(doubleAt(ylm.bytes(), 260000 - 8), -42.5);
    // 215200 + 32000 − 8 = 247192 is Harmonics' last double, just before Dynamic Range, and it
    // must still be zero.
    EXPECT_EQ(doubleAt(ylm.bytes(), 215200 + 32000 - 8), 0.0) << "harmonics untouched";
}

TEST(RawResultsRecord, ValuesAreStoredLittleEndianAtTheirSectionsOffsets)
{
    RizovOziData_QDX7800 record;
    const QByteArray header = record.bytes().left(824);

    // Channel 2, attenuation 3, frequency 10: the measured level of that triple.
    const int index = ((2 * 7 + 3) * 240 + 10) * 3 + 2;
    ASSERT_TRUE(record.setValue(QDX7800Section::AmplitudeAccuracy, index, 1.5));
    const int offset = 832 + 8 * index;
    // 1.5 as a double has the bit pattern 3FF8 followed by zeros; written little-endian, the
    // lowest byte comes first, so the hex reads reversed. The offset is 832 + 8×12272 = 99008.
    EXPECT_EQ(record.bytes().mid(offset, 8), QByteArray::fromHex("000000000000f83f"));
    EXPECT_EQ(record.value(QDX7800Section::AmplitudeAccuracy, index), 1.5);

    // VSG LO FT holds (413536 − 410336) / 8 = 400 values, so indices 398 and 399 are its last two,
    // at the very end of the image.
    ASSERT_TRUE(record.setValues(record.section("VSG LO FT"), 398, {2.0e9, -61.25}));
    EXPECT_EQ(doubleAt(record.bytes(), 413536 - 16), 2.0e9);
    EXPECT_EQ(doubleAt(record.bytes(), 413536 - 8), -61.25);

    // Overwriting a value replaces it; nothing else moved.
    ASSERT_TRUE(record.setValue(QDX7800Section::Timebase, 0, 0.125));
    ASSERT_TRUE(record.setValue(QDX7800Section::Timebase, 0, -0.25));
    EXPECT_EQ(doubleAt(record.bytes(), 824), -0.25);
    // Data writes never touch the 824-byte header.
    EXPECT_EQ(record.bytes().left(824), header);
}

TEST(RawResultsRecord, AccessOutsideItsOwnSectionsIsRefused)
{
    RizovOziData_MZ700 record;
    const QByteArray before = record.bytes();
    // Phase Noise runs from 83824 to 83920, which is 96 bytes or 12 values.
    const int count = record.sectionValueCount(MZ700Section::PhaseNoise);
    ASSERT_EQ(count, 12);

    // Index count is one past the end, -1 is before the start, and two values starting at count −
    // 1 would run past the end; all three writes are refused.
    EXPECT_FALSE(record.setValue(MZ700Section::PhaseNoise, count, 1.0));
    EXPECT_FALSE(record.setValue(MZ700Section::PhaseNoise, -1, 1.0));
    EXPECT_FALSE(record.setValues(MZ700Section::PhaseNoise, count - 1, {1.0, 2.0}));
    EXPECT_FALSE(record.setValue(QDX7800Section::Timebase, 0, 1.0)) << "another family's";
    EXPECT_FALSE(record.setValue(XKDSection::Timebase, 0, 1.0));
    EXPECT_FALSE(record.setValue(record.section("VSWR"), 0, 1.0)) << "not an MZ700 section";
    // MZ700 has 12 sections numbered 0 to 11, so index 12 names no section.
    EXPECT_FALSE(record.setValue(RizovOziSection(RizovOziFamily::MZ700, 12), 0, 1.0));
    EXPECT_EQ(record.sectionOffset(QDX7800Section::Timebase), -1);
    // A refused read gives 0.0 rather than an error.
    EXPECT_EQ(record.value(MZ700Section::PhaseNoise, count), 0.0);
    // None of the refused calls changed a single byte of the image.
    EXPECT_EQ(record.bytes(), before);

    // The shared enums of the two-model families serve both records.
    EXPECT_TRUE(RizovOziData_XKD900A().sectionOffset(XKDSection::ACPR) > 0);
    EXPECT_TRUE(RizovOziData_TWX70().sectionOffset(TWXSection::VSWR) > 0);
    EXPECT_EQ(RizovOziData_TWX70().sectionOffset(XKDSection::Timebase), -1);
}

TEST(RawResultsRecord, AWorkingCopyGoesBackWithoutTheSessionsFileName)
{
    QTemporaryDir dir(TestEnvironment::current().root() + QStringLiteral("/copyXXXXXX"));
    RizovOziData_TWX3 record;
    // The data root and the documents root are both placed under the temporary folder.
    record.resultsFile().setRoots(dir.path() + QStringLiteral("/data"),
                                  dir.path() + QStringLiteral("/docs"));
    // The first save gives the record its file name.
    ASSERT_TRUE(saveResultsTable(7, record));
    const QString name = record.resultsFile().fileName();

    RizovOziData copy(record);
    // The index is 2 × 160 × 2 = 640, as the inline comment places port 3's first pair.
    ASSERT_TRUE(copy.setValue(TWXSection::VSWR, 2 * 160 * 2, 1.35)); // port 3, first pair
    // Only the image comes back from the copy; the record keeps the file name from its own
    // session.
    ASSERT_TRUE(record.copyImageFrom(copy));
    EXPECT_EQ(record.value(TWXSection::VSWR, 640), 1.35);
    EXPECT_EQ(record.resultsFile().fileName(), name);
    // An image from another family is refused, and the value already written survives.
    EXPECT_FALSE(record.copyImageFrom(RizovOziData_TWX70()));
    EXPECT_EQ(record.value(TWXSection::VSWR, 640), 1.35);
}

class RawResultsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_dataRoot = m_dir.path() + QStringLiteral("/app/data/");
        m_fallbackRoot =
            m_dir.path() + QStringLiteral("/home/Documents/Veltrace/RizovOziibration/");
    }

    // A session's record writing below the temporary roots, its names stamped with `when`.
    void prepare(RizovOziData& record, const QDateTime& when) const
    {
        record.resultsFile().setRoots(m_dataRoot, m_fallbackRoot);
        // The injected clock fixes the time stamp placed in file names.
        record.resultsFile().setClock([when] { return when; });
    }

    // cleanPath drops any trailing slash, so a plain file is written where the folder would go,
    // after its parent folders are made.
    static void blockWithFile(const QString& folder)
    {
        const QString path = QDir::cleanPath(folder);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a folder");
    }

    QTemporaryDir m_dir{TestEnvironment::current().root() + QStringLiteral("/rawXXXXXX")};
    QString m_dataRoot;
    QString m_fallbackRoot;
    // The fixed stamp gives file names of the form SN<serial>_<date>_<time>.<extension>, as seen
    // at 753.
    const QDateTime m_when{QDate(2024, 3, 5), QTime(7, 8, 9)};
};

TEST_F(RawResultsFile, OneNamePerSessionEachWriteReplacingTheFileWhole)
{
    RizovOziData_MZ700 record;
    prepare(record, m_when);
    // There is no file name until the first save.
    EXPECT_TRUE(record.resultsFile().fileName().isEmpty());

    QString error;
    // The serial is passed as an unsigned value and appears in full in the name.
    ASSERT_TRUE(saveResultsTable(4294967280u, record, &error)) << error;
    const QString folder = m_dataRoot + QStringLiteral("mz700");
    const QString name = folder + QStringLiteral("/SN4294967280_2024-03-05_07.08.09.mzcal");
    EXPECT_EQ(record.resultsFile().fileName(), name);
    const QByteArray fresh = readFile(name);
    ASSERT_EQ(fresh.size(), 167928);
    // An MZ700 file starts with its count of 12 and is all zero from the data start onward.
    EXPECT_EQ(int32At(fresh, 0), 12);
    EXPECT_TRUE(allZero(fresh, 824, fresh.size()));

    // A later test of the same session, a second later: same file, latest state only.
    record.resultsFile().setClock([this] { return m_when.addSecs(1); });
    ASSERT_TRUE(record.setValue(MZ700Section::DANL, 0, 1.0e7));
    ASSERT_TRUE(record.setValue(MZ700Section::DANL, 1, -151.5));
    ASSERT_TRUE(saveResultsTable(4294967280u, record, &error)) << error;
    EXPECT_EQ(record.resultsFile().fileName(), name);
    // Only that one file exists: each save replaces it rather than adding another.
    EXPECT_EQ(filesIn(folder), QStringList{QFileInfo(name).fileName()});
    EXPECT_EQ(readFile(name), record.bytes());
    // DANL starts at 95024, so index 1 sits 8 bytes further on.
    EXPECT_EQ(doubleAt(readFile(name), 95024 + 8), -151.5);
}

TEST_F(RawResultsFile, AnotherSessionOrUnitNeverWritesOverAFile)
{
    RizovOziData_NV290 first;
    prepare(first, m_when);
    ASSERT_TRUE(first.setValue(NV290Section::Timebase, 0, 0.5));
    ASSERT_TRUE(saveResultsTable(1234, first));
    const QString firstName = first.resultsFile().fileName();
    const QByteArray firstBytes = first.bytes();

    // A new session of the same unit in the same second makes a name of its own.
    RizovOziData_NV290 second;
    // Same unit and same stamp; the second session must still get a name that differs from the
    // first, with the same prefix and extension.
    prepare(second, m_when);
    ASSERT_TRUE(saveResultsTable(1234, second));
    const QString secondName = second.resultsFile().fileName();
    EXPECT_NE(secondName, firstName);
    EXPECT_TRUE(QFileInfo(secondName).fileName().startsWith(QStringLiteral("SN1234_")));
    EXPECT_TRUE(secondName.endsWith(QStringLiteral(".nv290cal")));

    // Another unit connected within the second session gets its own file too.
    ASSERT_TRUE(saveResultsTable(5678, second));
    const QString otherUnit = second.resultsFile().fileName();
    EXPECT_EQ(QFileInfo(otherUnit).fileName(),
              QStringLiteral("SN5678_2024-03-05_07.08.09.nv290cal"));

    EXPECT_EQ(readFile(firstName), firstBytes);
    EXPECT_EQ(readFile(secondName), second.bytes());
    // Three files: the first session's, the second session's, and the other unit's.
    EXPECT_EQ(filesIn(m_dataRoot + QStringLiteral("nv290")).size(), 3);

    // The first session goes on writing its own file.
    ASSERT_TRUE(first.setValue(NV290Section::Timebase, 0, 0.75));
    ASSERT_TRUE(saveResultsTable(1234, first));
    EXPECT_EQ(first.resultsFile().fileName(), firstName);
    EXPECT_EQ(doubleAt(readFile(firstName), 688), 0.75);
    // 688 is NV290's Timebase offset; the second session's file keeps its own zero.
    EXPECT_EQ(doubleAt(readFile(secondName), 688), 0.0);
}

TEST_F(RawResultsFile, DocumentsFallbackWhenTheDataFolderCannotBeCreated)
{
    blockWithFile(m_dataRoot); // the data root is a file, so no folder can be made below it
    RizovOziData_XKD80A record;
    prepare(record, m_when);

    QString error;
    ASSERT_TRUE(saveResultsTable(42, record, &error)) << error;
    // Once the data root is blocked, the file goes to the family folder below the documents root.
    const QString name = m_fallbackRoot + QStringLiteral("xkd80/SN42_2024-03-05_07.08.09.xkd80cal");
    EXPECT_EQ(record.resultsFile().fileName(), name);
    EXPECT_EQ(readFile(name).size(), 29312);
    EXPECT_EQ(readFile(name), record.bytes());
}

TEST_F(RawResultsFile, NoFolderAtEitherPlaceIsReportedAndWritesNothing)
{
    blockWithFile(m_dataRoot);
    blockWithFile(m_fallbackRoot);
    RizovOziData_TWX70 record;
    prepare(record, m_when);

    QString error;
    EXPECT_FALSE(saveResultsTable(42, record, &error));
    // The error names both folders that could not be made, in native separators.
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(m_dataRoot + QStringLiteral("twx70"))))
        << error;
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(m_fallbackRoot + QStringLiteral("twx70"))))
        << error;
    // A failed save leaves the record without a file name.
    EXPECT_TRUE(record.resultsFile().fileName().isEmpty());
    // Without an error string the save still fails.
    EXPECT_FALSE(saveResultsTable(42, record)) << "no text asked for, still a failure";
}

TEST_F(RawResultsFile, AFileThatCannotBeWrittenIsReportedAndNoOtherFolderTried)
{
    RizovOziData_MZ860 record;
    prepare(record, m_when);
    ASSERT_TRUE(saveResultsTable(9, record));
    const QString name = record.resultsFile().fileName();

    // Something now sits where the file was: the write fails and leaves it alone.
    ASSERT_TRUE(QFile::remove(name));
    // A folder now takes the file's path, so opening it for writing fails.
    ASSERT_TRUE(QDir().mkpath(name));
    ASSERT_TRUE(record.setValue(MZ860Section::VSWR, 0, 1.2));
    QString error;
    EXPECT_FALSE(saveResultsTable(9, record, &error));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(name))) << error;
    EXPECT_TRUE(QFileInfo(name).isDir());
    // Once a name exists, a failed write does not retry in the fallback folder.
    EXPECT_FALSE(QFileInfo::exists(m_fallbackRoot + QStringLiteral("mz860")));
    EXPECT_EQ(record.value(MZ860Section::VSWR, 0), 1.2) << "the record keeps its values";
}
