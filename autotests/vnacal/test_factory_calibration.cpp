/*
 * Reads the factory calibration image from the simulated analyzer, decodes it with
 * FactoryCalImage::decode, writes the unpacked INI text to a temporary file and loads it into a
 * Calibration, which then corrects live two-port sweeps. The image head, as signedImage builds it,
 * holds a little-endian digest length at byte 8 and a payload length at byte 12, with the digest
 * from byte 16 and the payload right after it; decode has to check the SHA3-256 digest before
 * unpacking a qCompress stream. Faults set through SimBench change what the unit returns on later
 * reads and sweeps, which is why each check reads the image again. The stimulus used for a sweep
 * comes from the loaded calibration, so a sweep can only run after a successful load.
 */
#include "VnaBench.h"
#include "vnacal/Calibration.h"
#include "vnacal/FactoryCalImage.h"
#include "vnacal/IniSettings.h"
#include "vnacal/SweepController.h"
#include "vnacal/TraceMath.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryFile>

#include <cmath>
#include <memory>

using vnacal::Calibration;
using vnacal::FactoryCalImage;
using vnacal::SParams;
using vnacal::Stimulus;
using vnacal::SweepController;
using vnacal::SweepData;
using vtsim::SimBench;

namespace {

// 4 MiB, or 4194304 bytes; reads and hand-built images both use this size, and the bounds cases
// below are computed from it.
constexpr std::size_t kImageBuffer = 4u * 1024u * 1024u;

// The power ratio in dB: 10·log10(|v|²) equals 20·log10|v|, so |v| = 0.1 gives a norm of 0.01 and
// -20 dB; an exact zero gives minus infinity, which still passes the "less than" checks.
double db(std::complex<double> v)
{
    return 10.0 * std::log10(std::norm(v));
}

void putWord(std::vector<unsigned char>& b, std::size_t at, std::uint32_t value)
{
    // Little-endian: byte i gets bits 8i to 8i+7, so 31 is written as 1F 00 00 00; the caller must
    // leave room for four bytes at "at".
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// An image of our own: a signed payload with whatever head the case needs.
std::vector<unsigned char> signedImage(const QByteArray& payload)
{
    // Only the payload is hashed; bytes 0 to 7 of the head stay zero.
    const QByteArray digest = QCryptographicHash::hash(payload, QCryptographicHash::Sha3_256);
    // The whole buffer starts as zeros, so everything after the payload is zero padding.
    std::vector<unsigned char> image(kImageBuffer, 0);
    putWord(image, 8, std::uint32_t(digest.size()));
    putWord(image, 12, std::uint32_t(payload.size()));
    std::copy(digest.begin(), digest.end(), image.begin() + 16);
    std::copy(payload.begin(), payload.end(), image.begin() + 16 + digest.size());
    return image;
}

class FactoryCalibrationTest : public VnaBench
{
protected:
    // Read, checked, unpacked and loaded as the dynamic-range test does.
    FactoryCalImage::Status readFactoryCalibration(Calibration& calibration)
    {
        std::vector<unsigned char> buffer(kImageBuffer, 0);
        // A failed read is reported as ChecksumFailed, so a caller cannot tell a read failure from
        // a bad image.
        if (!analyzer.readFactoryCal(buffer))
            return FactoryCalImage::ChecksumFailed;
        QByteArray file;
        const FactoryCalImage::Status status = FactoryCalImage::decode(buffer, file);
        if (status != FactoryCalImage::Ok)
            return status;
        // QTemporaryFile fills in the XXXXXX part and keeps the .ini suffix; the file is removed
        // when this object is destroyed at return, after the load has run.
        QTemporaryFile temporary(QDir::tempPath() + QStringLiteral("/factory-XXXXXX.ini"));
        EXPECT_TRUE(temporary.open());
        temporary.write(file);
        // Closing first flushes the written text, so IniSettings sees all of it when it opens the
        // file by name.
        temporary.close();
        vnacal::IniSettings settings(temporary.fileName());
        QString error;
        EXPECT_TRUE(calibration.load(settings, &error)) << error.toStdString();
        return status;
    }

    // One corrected two-port sweep of the calibrated stimulus at 100 Hz IF bandwidth.
    SParams correctedSweep(Calibration& calibration)
    {
        // A copy, so lowering the IF bandwidth leaves calibration.stimulus as it was loaded.
        Stimulus s = calibration.stimulus;
        s.IFBW = 100.0;
        SweepController controller;
        EXPECT_TRUE(controller.attach(analyzer.handle()));
        controller.configureTwoPort(s, true, true, true, true, false);
        const SweepData sweep = controller.getSweep();
        EXPECT_EQ(controller.lastStatus(), 0);
        // The sweep data is already in hand, so the controller is stopped before the corrections
        // are built.
        controller.abortSweep();
        // The correction terms must be built for this stimulus before applyCorrection; the check
        // below confirms that building them switched the correction on.
        calibration.BuildCorrections(s);
        EXPECT_TRUE(calibration.correctionOn);
        SParams out;
        calibration.applyCorrection(out, sweep, true);
        return out;
    }
};

} // namespace

TEST_F(FactoryCalibrationTest, TheFactoryCalibrationCorrectsAThruAndShowsTheLoadsIsolation)
{
    Calibration calibration;
    ASSERT_EQ(readFactoryCalibration(calibration), FactoryCalImage::Ok);
    EXPECT_EQ(calibration.stimulus.SweepPoints, 1601);
    EXPECT_EQ(calibration.stimulus.StartFreq, 40e6);
    EXPECT_EQ(calibration.stimulus.StopFreq, 40e9);
    EXPECT_EQ(calibration.CalType, Calibration::Solt);
    EXPECT_EQ(calibration.DateOfCal, QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(calibration.stdMaps[6].size(), 1);
    EXPECT_EQ(calibration.GammaRev.size(), 1601);
    // Kept for the next stimulus: the terms are rebuilt from the measured standards each time.
    const Calibration factory = calibration;

    connect("thru:35");
    const SParams thru = correctedSweep(calibration);
    ASSERT_EQ(thru.S21.size(), 1601);
    for (int i = 0; i < thru.S21.size(); ++i) {
        SCOPED_TRACE(i);
        // A corrected thru must read 0 dB within 0.05 dB both ways at every one of the 1601
        // points, with both reflections below -40 dB.
        EXPECT_NEAR(db(thru.S21[i]), 0.0, 0.05);
        EXPECT_NEAR(db(thru.S12[i]), 0.0, 0.05);
        EXPECT_LT(db(thru.S11[i]), -40.0);
        EXPECT_LT(db(thru.S22[i]), -40.0);
    }

    connect("load,load");
    calibration = factory;
    const SParams loads = correctedSweep(calibration);
    for (int i = 0; i < loads.S21.size(); ++i) {
        // With loads on both ports, corrected transmission has to stay below -100 dB, the
        // isolation the factory terms reach.
        EXPECT_LT(db(loads.S21[i]), -100.0) << i;
        EXPECT_LT(db(loads.S12[i]), -100.0) << i;
    }

    // A leak that appeared since the factory is not corrected away.
    SimBench::instance().setFault("isolationLeak", unit, -60.0);
    calibration = factory;
    const SParams leaking = correctedSweep(calibration);
    // The leak is set at -60 dB, so transmission must read within 1 dB of -60 dB at every point.
    for (int i = 0; i < leaking.S21.size(); ++i) {
        EXPECT_NEAR(db(leaking.S21[i]), -60.0, 1.0) << i;
        EXPECT_NEAR(db(leaking.S12[i]), -60.0, 1.0) << i;
    }
}

TEST_F(FactoryCalibrationTest, AWorseDirectivityShowsInTheUncorrectedTerms)
{
    // Each call reads and decodes the image again, so a fault set between two calls shows in the
    // second result.
    auto directivityDb = [&] {
        Calibration calibration;
        EXPECT_EQ(readFactoryCalibration(calibration), FactoryCalImage::Ok);
        // The SOLT terms are built straight from the stored standards and the stimulus, with no
        // sweep.
        EXPECT_TRUE(calibration.buildSoltTerms(calibration.stimulus));
        vnacal::Trace edf;
        calibration.termTrace(edf, 1, 0, Calibration::EDF);
        QVector<double> freqs;
        QVector<double> dbs;
        vnacal::toDb(calibration.stimulus.frequencies(), edf, freqs, dbs);
        return dbs;
    };
    const QVector<double> nominal = directivityDb();
    SimBench::instance().setFault("directivityError", unit, 20.0);
    const QVector<double> raised = directivityDb();
    ASSERT_EQ(nominal.size(), 1601);
    ASSERT_EQ(raised.size(), 1601);
    for (int i = 0; i < nominal.size(); ++i) {
        // Every point must be raised by 20 dB within 0.2 dB, and the nominal directivity must
        // already be below -20 dB there.
        EXPECT_NEAR(raised[i] - nominal[i], 20.0, 0.2) << i;
        EXPECT_LT(nominal[i], -20.0) << i;
    }
}

TEST_F(FactoryCalibrationTest, ImagesThatDoNotCheckOutAreRefused)
{
    std::vector<unsigned char> good(kImageBuffer, 0);
    ASSERT_TRUE(analyzer.readFactoryCal(good));
    QByteArray file;
    ASSERT_EQ(FactoryCalImage::decode(good, file), FactoryCalImage::Ok);
    // The decoded payload is the INI text itself, starting with its section header.
    EXPECT_TRUE(file.startsWith("[Calibration]\n"));

    // A payload byte flipped in the unit, and a digest length of 31.
    SimBench::instance().setFault("factoryCalCorrupt", unit);
    std::vector<unsigned char> corrupt(kImageBuffer, 0);
    ASSERT_TRUE(analyzer.readFactoryCal(corrupt));
    EXPECT_EQ(FactoryCalImage::decode(corrupt, file), FactoryCalImage::ChecksumFailed);
    // On failure decode leaves the output empty, even though the call before filled it.
    EXPECT_TRUE(file.isEmpty());
    std::vector<unsigned char> shortDigest = good;
    // A digest length of 31 does not match the 32 bytes of SHA3-256, so decode refuses the image.
    putWord(shortDigest, 8, 31);
    EXPECT_EQ(FactoryCalImage::decode(shortDigest, file), FactoryCalImage::ChecksumFailed);
    EXPECT_EQ(FactoryCalImage::errorText(FactoryCalImage::ChecksumFailed),
              QStringLiteral("Invalid factory calibration data, checksum failed."));

    // Heads that reach past the buffer, also where 32-bit sums would wrap.
    std::vector<unsigned char> past = good;
    // 4194304 - 16 - 32 + 1 = 4194257 payload bytes; 16 + 32 + 4194257 reaches one byte past the
    // end of the buffer.
    putWord(past, 12, std::uint32_t(kImageBuffer - 16 - 32 + 1));
    EXPECT_EQ(FactoryCalImage::decode(past, file), FactoryCalImage::ChecksumFailed);
    // In 32 bits, 16 + 0xffffffff + 0x40 wraps to 0x4F, or 79, which would seem to fit; decode
    // must still refuse it.
    putWord(past, 8, 0xffffffffu);
    putWord(past, 12, 0x40u);
    EXPECT_EQ(FactoryCalImage::decode(past, file), FactoryCalImage::ChecksumFailed);
    // Ten bytes cannot even hold the 16-byte head.
    EXPECT_EQ(FactoryCalImage::decode(std::vector<unsigned char>(10, 0), file),
              FactoryCalImage::ChecksumFailed);

    // A signed payload that claims 1 GiB unpacked, and one that is no zlib stream.
    QByteArray huge = qCompress(QByteArray("[Calibration]\n"));
    // qCompress starts with a 4-byte big-endian unpacked size, here 14 for "[Calibration]\n";
    // setting the top byte to 0x40 turns it into 0x4000000E, just over 1 GiB.
    huge[0] = char(0x40);
    EXPECT_EQ(FactoryCalImage::decode(signedImage(huge), file),
              FactoryCalImage::DecompressionFailed);
    // The 4-byte head claims 16 unpacked bytes, but the bytes after it are not a zlib stream.
    EXPECT_EQ(FactoryCalImage::decode(signedImage(QByteArray("\0\0\0\x10garbage!", 11)), file),
              FactoryCalImage::DecompressionFailed);
    // A minimal image built by signedImage decodes to its exact payload, so the head layout above
    // matches what decode expects.
    EXPECT_EQ(FactoryCalImage::decode(signedImage(qCompress(QByteArray("[A]\n"))), file),
              FactoryCalImage::Ok);
    EXPECT_EQ(file, QByteArray("[A]\n"));
}
