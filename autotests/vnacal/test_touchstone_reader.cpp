// The Touchstone reader: what it reads of one- and two-port files, and the text of each fault in
// files that do not fit.
#include "vnacal/editors/TouchstoneReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

using namespace vnacal;

namespace {

using cd = std::complex<double>;

// Everything one readTouchstone call reports, gathered so each case can check success, the
// one-port flag, the error text and the traces from a single value.
struct TouchstoneRead
{
    bool ok = false;
    bool onePort = false;
    QString error;
    QVector<double> frequencies;
    SParams sparams;
};

class TouchstoneReaderTest : public ::testing::Test
{
protected:
    // Writes content into the temporary directory and returns the path. A failed open is flagged,
    // but the path is still returned.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // The return value of readTouchstone goes in ok; its out-parameters fill the other fields.
    TouchstoneRead read(const QString& path)
    {
        TouchstoneRead r;
        r.ok = readTouchstone(path, r.frequencies, r.sparams, r.onePort, r.error);
        return r;
    }

    TouchstoneRead readText(const QString& name, const QByteArray& content)
    {
        return read(writeFile(name, content));
    }

    // Holds each test's files and is removed together with the fixture.
    QTemporaryDir m_dir;
};

// Compares real and imaginary parts separately to 1e-12, so a failure names the part that differs.
void expectNear(cd actual, cd expected)
{
    EXPECT_NEAR(actual.real(), expected.real(), 1e-12) << "real part";
    EXPECT_NEAR(actual.imag(), expected.imag(), 1e-12) << "imaginary part";
}

TEST_F(TouchstoneReaderTest, OnePortDecibelFileGivesOnePointWithZeroTransmission)
{
    // With the MHZ unit, 100 reads as 1e8 Hz. A -20 dB magnitude at 90 degrees is 0.1 at a quarter
    // turn, so S11 is 0.1j. A one-port file still yields all four traces, with the three unread
    // ones at zero.
    const TouchstoneRead r = readText("open.s1p", "# MHZ S DB R 50\n100 -20 90\n");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.onePort);
    ASSERT_EQ(r.frequencies, QVector<double>{1e8});
    ASSERT_EQ(r.sparams.S11.size(), 1);
    expectNear(r.sparams.S11[0], cd(0.0, 0.1));
    for (const Trace* t : {&r.sparams.S21, &r.sparams.S12, &r.sparams.S22}) {
        ASSERT_EQ(t->size(), 1);
        EXPECT_EQ((*t)[0], cd(0.0, 0.0));
    }
}

TEST_F(TouchstoneReaderTest, OnePortSuffixIsReadInAnyCase)
{
    // An upper-case .S1P suffix is still read as one-port, even though the file has no option
    // line.
    const TouchstoneRead r = readText("OPEN.S1P", "100 1 0\n");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.onePort);
}

// One two-port line in each data format, with S11, S21, S12 and S22 in file order.
struct FormatCase
{
    const char* what;
    const char* content;
    cd s11, s21, s12, s22;
};

TEST_F(TouchstoneReaderTest, TwoPortLineInEachFormat)
{
    // Worked values: in MA, 0.5 at 90 degrees is 0.5j and 2 at 180 degrees is -2. In DB, -6.0206
    // dB is a half and 20 dB is 10. RI pairs pass through as they are. Each line's second pair is
    // S21 and its third is S12.
    const FormatCase cases[] = {
        {"MA", "# HZ S MA R 50\n5 1 0 0.5 90 2 180 0.25 -90\n", cd(1, 0), cd(0, 0.5), cd(-2, 0),
         cd(0, -0.25)},
        {"DB", "# HZ S DB R 50\n5 0 0 -6.020599913279624 90 20 180 -20 -90\n", cd(1, 0), cd(0, 0.5),
         cd(-10, 0), cd(0, -0.1)},
        {"RI", "# HZ S RI R 50\n5 0.1 0.2 0.3 -0.4 -0.5 0.6 0.7 0.8\n", cd(0.1, 0.2), cd(0.3, -0.4),
         cd(-0.5, 0.6), cd(0.7, 0.8)},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TouchstoneRead r = readText("thru.s2p", c.content);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_FALSE(r.onePort);
        ASSERT_EQ(r.frequencies, QVector<double>{5.0});
        ASSERT_EQ(r.sparams.S22.size(), 1);
        expectNear(r.sparams.S11[0], c.s11);
        expectNear(r.sparams.S21[0], c.s21);
        expectNear(r.sparams.S12[0], c.s12);
        expectNear(r.sparams.S22[0], c.s22);
    }
}

// What the reader reads of files that fit: units, defaults, separators and the lines it skips.
struct ReadCase
{
    const char* what;
    const char* content;
    QVector<double> frequencies;
    cd firstS11;
};

TEST_F(TouchstoneReaderTest, ReadsTheFilesThatFit)
{
    // Worked values: with no option line, 1 reads as 1 GHz and 0.5 at 180 degrees as -0.5. With no
    // space after '#', #MHZ falls back to GHz, so 2 reads as 2e9, while #GHZ keeps GHz. khz turns
    // 3 into 3e3.
    const ReadCase cases[] = {
        {"no option line: GHz, magnitude and angle", "1 0.5 180\n", {1e9}, cd(-0.5, 0)},
        {"an option line written against '#' loses its unit",
         "#MHZ S RI R 50\n2 0.5 0.25\n",
         {2e9},
         cd(0.5, 0.25)},
        {"#GHZ stays GHz", "#GHZ S RI R 50\n2 0.5 0.25\n", {2e9}, cd(0.5, 0.25)},
        {"keywords in any case", "# khz s ri r 75\n3 0.5 0.25\n", {3e3}, cd(0.5, 0.25)},
        {"only the first option line counts",
         "# KHZ S RI R 50\n# GHZ S MA R 50\n3 0.5 0.25\n",
         {3e3},
         cd(0.5, 0.25)},
        {"comments, keyword lines and blank lines in the header",
         "! made by hand\n\n[Version] 1.0\n  ! indented\n# HZ S RI R 50\n\n10 1 2\n",
         {10},
         cd(1, 2)},
        {"several points, blank lines between them, no final newline",
         "# HZ S RI R 50\n10 1 2\n\n\n20 3 4",
         {10, 20},
         cd(1, 2)},
        {"runs of spaces and a trailing space-only remainder",
         "# HZ S RI R 50\n  10   1  2   \n",
         {10},
         cd(1, 2)},
        {"CR LF line ends", "# HZ S RI R 50\r\n10 1 2\r\n20 3 4\r\n", {10, 20}, cd(1, 2)},
        {"exponents", "# HZ S RI R 50\n1e3 1e-1 -2.5E-1\n", {1000}, cd(0.1, -0.25)},
    };
    // All cases are written as .s1p. Each must give one value per frequency in all four traces.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TouchstoneRead r = readText("data.s1p", c.content);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.frequencies, c.frequencies);
        for (const Trace* t : {&r.sparams.S11, &r.sparams.S21, &r.sparams.S12, &r.sparams.S22})
            EXPECT_EQ(t->size(), c.frequencies.size());
        ASSERT_FALSE(r.sparams.S11.isEmpty());
        expectNear(r.sparams.S11[0], c.firstS11);
    }
}

// Each fault of a file and the text the operator is shown.
struct FaultCase
{
    const char* what;
    const char* name;
    const char* content;
    const char* error;
};

TEST_F(TouchstoneReaderTest, RefusesFilesThatDoNotFitWithTheirText)
{
    // Worked limits: 1e308 GHz is a finite number, but scaled to Hz it passes the largest double.
    // 7000 dB is a magnitude of 10^350, also past a double. Both are refused with the parse error
    // rather than read as infinite. Comment, keyword and space-only lines are refused once data
    // has started.
    const FaultCase cases[] = {
        {"one-port data in a two-port file", "open.s2p", "# MHZ S DB R 50\n100 -20 90\n",
         "Invalid number of points on line"},
        {"an unknown suffix is read as two-port", "open.txt", "100 -20 90\n",
         "Invalid number of points on line"},
        {"too many values", "open.s1p", "100 -20 90 4\n", "Invalid number of points on line"},
        {"empty file", "open.s1p", "", "Unexpected end of file before data"},
        {"header only", "open.s1p", "! comment\n# MHZ S DB R 50",
         "Unexpected end of file before data"},
        {"header with an empty last line", "open.s1p", "! comment\n# MHZ S DB R 50\n\n",
         "Unexpected end of file before data"},
        {"blank lines only", "open.s1p", "\n\n   \n", "Unexpected end of file before data"},
        {"Z parameters", "open.s1p", "# HZ Z MA R 50\n1 2 3\n",
         "Unsupported network parameter, must be S."},
        {"Y parameters", "open.s1p", "# HZ Y MA R 50\n1 2 3\n",
         "Unsupported network parameter, must be S."},
        {"G parameters", "open.s1p", "# HZ G MA R 50\n1 2 3\n",
         "Unsupported network parameter, must be S."},
        {"H parameters", "open.s1p", "# H MA R 50\n1 2 3\n",
         "Unsupported network parameter, must be S."},
        {"R last", "open.s1p", "# HZ S MA R\n1 2 3\n", "Expected resistance parameter, none found"},
        {"R not a number", "open.s1p", "# HZ S MA R x\n1 2 3\n",
         "Unable to parse reference resistance"},
        {"a bad token", "open.s1p", "# HZ S MA R 50 XYZ\n1 2 3\n",
         "Invalid value on the option line."},
        {"a trailing comment on the option line", "open.s1p", "# HZ S MA R 50 ! ref\n1 2 3\n",
         "Invalid value on the option line."},
        {"a comment between data lines", "open.s1p", "# HZ S MA R 50\n1 2 3\n! note\n2 2 3\n",
         "Invalid number of points on line"},
        {"a keyword line between data lines", "open.s1p", "# HZ S MA R 50\n1 2 3\n[End]\n",
         "Invalid number of points on line"},
        {"tab separators", "open.s1p", "# HZ S MA R 50\n1\t2\t3\n",
         "Invalid number of points on line"},
        {"a space-only line between data lines", "open.s1p", "# HZ S MA R 50\n1 2 3\n  \n",
         "Invalid number of points on line"},
        {"an unparsable frequency", "open.s1p", "# HZ S MA R 50\nabc 2 3\n",
         "Unable to parse data value"},
        {"an unparsable value", "open.s1p", "# HZ S MA R 50\n1 2 x3\n",
         "Unable to parse data value"},
        {"a trailing comment on a data line", "open.s1p", "# HZ S MA R 50\n1 2 !3\n",
         "Unable to parse data value"},
        {"a NaN value", "open.s1p", "# HZ S RI R 50\n1 nan 0\n", "Unable to parse data value"},
        {"an infinite frequency", "open.s1p", "# HZ S RI R 50\ninf 1 0\n",
         "Unable to parse data value"},
        {"a frequency beyond doubles once in Hz", "open.s1p", "# GHZ S RI R 50\n1e308 1 0\n",
         "Unable to parse data value"},
        {"a dB magnitude beyond doubles", "open.s1p", "# HZ S DB R 50\n1 7000 0\n",
         "Unable to parse data value"},
        {"binary junk", "open.s1p", "\x01\x02\xff\xfe 9 9\n", "Unable to parse data value"},
    };
    // Each case keeps its own file name, because the suffix decides whether the file is read as
    // one-port or two-port.
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TouchstoneRead r = readText(QString::fromLatin1(c.name), c.content);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, QString::fromLatin1(c.error));
    }
}

TEST_F(TouchstoneReaderTest, FilesThatDoNotOpenAreRefused)
{
    // Both a missing file and the temporary directory itself, which exists but is not a file, give
    // the open error and leave no frequencies.
    for (const QString& path : {m_dir.filePath(QStringLiteral("missing.s1p")), m_dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        const TouchstoneRead r = read(path);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, QStringLiteral("Unable to open file."));
        EXPECT_TRUE(r.frequencies.isEmpty());
    }
}

TEST_F(TouchstoneReaderTest, SuccessLeavesTheErrorTextAlone)
{
    const QString path = writeFile(QStringLiteral("open.s1p"), "1 1 0\n");
    QVector<double> frequencies;
    SParams sparams;
    bool onePort = false;
    // Preset so the test can see that a successful read leaves the error text untouched.
    QString error = QStringLiteral("earlier text");
    ASSERT_TRUE(readTouchstone(path, frequencies, sparams, onePort, error));
    EXPECT_EQ(error, QStringLiteral("earlier text"));
}

// Damaged copies of a good file: every read ends, with either whole points or an error text.
TEST_F(TouchstoneReaderTest, DamagedFilesNeverReadOutOfBounds)
{
    // Two valid two-port points in GHz and MA form, which serve as the starting copy for every
    // round.
    const QByteArray good = "! two points\n# GHZ S MA R 50\n1 0.9 10 0.1 20 0.1 30 0.8 40\n"
                            "2 0.8 15 0.2 25 0.2 35 0.7 45\n";
    // A fixed seed, so every run produces the same 400 damaged files and any failure can be
    // reproduced.
    std::mt19937 random(55);
    // Replacement characters drawn from what the format uses. The NUL byte is appended separately
    // because the literal would end at it.
    QByteArray alphabet(" \n\r\t!#[.-+e0123456789RSZmahzg");
    alphabet.append('\0');
    for (int round = 0; round < 400; ++round) {
        QByteArray damaged = good;
        // One to six edits per round. Each edit either replaces one byte, removes one to eight
        // bytes, or cuts the file at a random position. The loop stops early if the file becomes
        // empty.
        const int edits = 1 + int(random() % 6);
        for (int e = 0; e < edits && !damaged.isEmpty(); ++e) {
            const int at = int(random() % uint32_t(damaged.size()));
            switch (random() % 3) {
            case 0:
                damaged[at] = alphabet[int(random() % uint32_t(alphabet.size()))];
                break;
            case 1:
                damaged.remove(at, 1 + int(random() % 8));
                break;
            default:
                damaged.truncate(at);
                break;
            }
        }
        // Read as two-port. The read must either succeed with no error text and equal trace and
        // frequency counts, or fail with some text.
        const TouchstoneRead r = readText(QStringLiteral("damaged.s2p"), damaged);
        if (r.ok) {
            EXPECT_TRUE(r.error.isEmpty());
            for (const Trace* t : {&r.sparams.S11, &r.sparams.S21, &r.sparams.S12, &r.sparams.S22})
                EXPECT_EQ(t->size(), r.frequencies.size());
        } else {
            EXPECT_FALSE(r.error.isEmpty()) << damaged.toStdString();
        }
    }
}

} // namespace
