// The readers of files and images that come from instruments and their makers: network-analyzer
// calibration and kit files, Touchstone files, the analyzer's factory calibration image, the
// generator's calibration image and its USB controller's firmware file, and the path-loss tables
// of the 8769M switch's DUT paths.
#include "FuzzDeviceReaders.h"

#include "instruments/lab/AG8769MSwitch.h"
#include "vnacal/CalKit.h"
#include "vnacal/Calibration.h"
#include "vnacal/FactoryCalImage.h"
#include "vnacal/IniSettings.h"
#include "vnacal/editors/TouchstoneReader.h"

#include "CalTables.h"
#include "CorrectionDesign.h"
#include "DefaultCalImage.h"
#include "Fx3Image.h"
#include "visa.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <cmath>
#include <cstring>
#include <memory>

namespace FuzzReaders {

namespace {

// The settings store keeps what it read of a file by name and reads the file again only when its
// size or modification time changed: every input is written under the same name with a
// modification time of its own, a second after the last input's. (A name per input left one
// cached file per input behind, so that libFuzzer ran its leak check after every input.)
QString inputFile(const QString& suffix, const QByteArray& bytes)
{
    static qint64 stamp = 946684800; // 2000-01-01, seconds since the epoch
    const QString path = scratchFolder() + QStringLiteral("/input") + suffix;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.flush();
        file.setFileTime(QDateTime::fromSecsSinceEpoch(++stamp, Qt::UTC),
                         QFileDevice::FileModificationTime);
    }
    return path;
}

// The settings store keeps what it read of a file until the file changes, and the next input
// need not be as long: so the input's file is removed and looked at once more after its input,
// and the store keeps nothing of a file that is not there. (Otherwise every input longer than the
// last one left more allocated than it found, and libFuzzer walked the heap for leaks after a
// third of them.)
void forgetInputFile(const QString& path)
{
    QFile::remove(path);
    QSettings(path, QSettings::IniFormat).status();
}

Verdict verdictOf(bool accepted)
{
    return accepted ? Verdict::Accepted : Verdict::Refused;
}

// A calibration as the correction uses it: read, then its terms built for its own sweep.
Verdict loadCalibration(const QString& path)
{
    bool ok = false;
    {
        vnacal::IniSettings settings(path, vnacal::Calibration::maxFileBytes);
        vnacal::Calibration calibration;
        QString error;
        ok = calibration.load(settings, &error) && settings.status() == QSettings::NoError;
        calibration.BuildCorrections(calibration.stimulus);
    }
    forgetInputFile(path);
    return verdictOf(ok);
}

// --- Network-analyzer calibration file ---------------------------------------------------------

Verdict readCalibrationFile(const QByteArray& bytes)
{
    return loadCalibration(inputFile(QStringLiteral(".cal"), bytes));
}

// --- Calibration-kit file ------------------------------------------------------------------------

Verdict readKitFile(const QByteArray& bytes)
{
    const QString path = inputFile(QStringLiteral(".skt"), bytes);
    bool ok = false;
    {
        vnacal::IniSettings settings(path, vnacal::CalKit::maxFileBytes);
        vnacal::CalKit kit;
        ok = kit.read(settings) && settings.status() == QSettings::NoError;
        for (int c = 0; c < 4; ++c)
            kit.classStandards(c);
    }
    forgetInputFile(path);
    return verdictOf(ok);
}

// --- Touchstone file: the first byte says one port (odd) or two ------------------------------

Verdict readTouchstoneFile(const QByteArray& bytes)
{
    const bool onePortName = !bytes.isEmpty() && (bytes.at(0) & 1) != 0;
    const QString path =
        inputFile(onePortName ? QStringLiteral(".s1p") : QStringLiteral(".s2p"), bytes.mid(1));
    QVector<double> frequencies;
    vnacal::SParams sparams;
    bool onePort = false;
    QString error;
    return verdictOf(vnacal::readTouchstone(path, frequencies, sparams, onePort, error));
}

// --- The analyzer's factory calibration image: checked, unpacked, loaded ----------------------

Verdict readFactoryImage(const QByteArray& bytes)
{
    const std::vector<unsigned char> buffer(bytes.begin(), bytes.end());
    QByteArray file;
    if (vnacal::FactoryCalImage::decode(buffer, file) != vnacal::FactoryCalImage::Ok)
        return Verdict::Refused;
    return loadCalibration(inputFile(QStringLiteral(".cal"), file));
}

// --- The generator's USB controller firmware file: checked and given the unit's serial ------

Verdict readFirmwareFile(const QByteArray& bytes)
{
    const QString path = inputFile(QStringLiteral(".img"), bytes);
    std::vector<uint8_t> read = xkd::Fx3Image::readFileBytes(QFile::encodeName(path).constData(),
                                                             xkd::Fx3Image::flashBytes);
    xkd::Fx3Image image(std::move(read));
    if (!image.checksum(true))
        return Verdict::Refused;
    return verdictOf(image.patchSerial(12345678) && image.checksum(true));
}

// --- The generator's calibration image --------------------------------------------------------
// An image is most of a megabyte: an input is the model (first byte: odd for the XKD900A), a
// temperature, a frequency and a level to look up, then cells written over the default image
// (each a 32-bit offset into the image and the four bytes stored there).

struct GeneratorImages
{
    GeneratorImages()
    {
        xkd::fillDefaultImage(xkd80);
        xkd::fillDefaultImage(xkd900);
    }
    Xkd80CalData xkd80;
    Xkd900CalData xkd900;
    xkd::CalTables tables;
};

template <class Value> Value take(const QByteArray& bytes, int& at)
{
    Value value{};
    if (at + int(sizeof value) <= bytes.size())
        std::memcpy(&value, bytes.constData() + at, sizeof value);
    at += int(sizeof value);
    return value;
}

template <class Image>
void patchImage(Image& image, const Image& defaults, const QByteArray& bytes, int at)
{
    image = defaults;
    auto* cells = reinterpret_cast<unsigned char*>(&image);
    while (at + 8 <= bytes.size()) {
        const uint32_t offset = take<uint32_t>(bytes, at) % uint32_t(sizeof(Image) - 3);
        std::memcpy(cells + offset, bytes.constData() + at, 4);
        at += 4;
    }
}

Verdict readGeneratorImage(const QByteArray& bytes)
{
    static GeneratorImages* images = new GeneratorImages; // lives to process exit
    xkd::CalTables& tables = images->tables;
    int at = 0;
    const bool xkd900 = (take<uint8_t>(bytes, at) & 1) != 0;
    const float temperature = take<float>(bytes, at);
    const double frequency = take<double>(bytes, at);
    const double level = take<double>(bytes, at);
    tables.setDeviceType(xkd900 ? 1 : 0);
    if (xkd900)
        patchImage(tables.xkd900Image(), images->xkd900, bytes, at);
    else
        patchImage(tables.xkd80Image(), images->xkd80, bytes, at);

    // What opening the unit and setting a frequency and level read of it.
    tables.setAdjustMode(false, 0);
    tables.setTemperature(temperature);
    tables.setFrequency(frequency);
    tables.lookupLevel(level);
    tables.calibratedDcOffsets();
    for (double offset : {-40e6, -16e6, -1e6, 0.0, 3e6, 16e6, 40e6}) {
        tables.flatnessAtOffset(offset);
        tables.iqGainAtOffset(offset);
        tables.iqPhaseAtOffset(offset);
    }
    xkd::CorrectionTaps taps1{};
    xkd::CorrectionTaps taps2{};
    tables.designCorrectionFilters(taps1, taps2, 100e6);
    tables.currentTimebaseDac();
    tables.availableDacWrites();
    tables.dacStepsPerPpm();
    tables.calDate();
    return Verdict::Accepted;
}

// --- The 8769M switch's path-loss table, read when the switch opens --------------------------
// An input is the table of DUT path 1, in the folder the switch reads from (the working folder's
// "AG8769MPathLoss"); the other paths have none. The bench's switch is opened afresh for each
// input, its resource manager kept open as the program keeps it.

constexpr unsigned kSwitchAddress = 28; // the bench's 8769M

Verdict readPathLossTable(const QByteArray& bytes)
{
    static AG8769MSwitch* theSwitch = new AG8769MSwitch; // lives to process exit
    const QString folder = scratchFolder();
    const QString tables = folder + QStringLiteral("/AG8769MPathLoss");
    QDir().mkpath(tables);
    QFile file(tables + QStringLiteral("/DUT1.csv"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    file.close();

    if (theSwitch->isOpen()) {
        viClose(static_cast<ViSession>(theSwitch->session));
        theSwitch->session = -1;
    }
    // As a fresh switch has them: a table refused for its size keeps what it held.
    theSwitch->pathLossTables = {};
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    const bool opened = theSwitch->open(kSwitchAddress);
    QDir::setCurrent(previous);
    if (!opened)
        return Verdict::Misread; // no switch to read with: the target itself is broken

    // One value per line read, each a finite number; the missing tables read as empty, and a
    // switch with a missing table is never ready.
    const std::vector<float>& table = theSwitch->pathLossTables[0];
    if (table.size() > size_t(bytes.count('\n')) + 1 || theSwitch->ready ||
        theSwitch->errorText.isEmpty())
        return Verdict::Misread;
    for (float loss : table) {
        if (!std::isfinite(loss))
            return Verdict::Misread;
    }
    for (size_t k = 1; k < theSwitch->pathLossTables.size(); ++k) {
        if (!theSwitch->pathLossTables[k].empty())
            return Verdict::Misread;
    }
    return table.size() == AG8769MSwitch::kPathLossPoints ? Verdict::Accepted : Verdict::Refused;
}

} // namespace

std::vector<Reader> deviceReaders()
{
    return {
        {"calibration", readCalibrationFile}, {"kit", readKitFile},
        {"touchstone", readTouchstoneFile},   {"factory", readFactoryImage},
        {"firmware", readFirmwareFile},       {"generator", readGeneratorImage},
        {"pathloss", readPathLossTable},
    };
}

} // namespace FuzzReaders
