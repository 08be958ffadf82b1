#include "instruments/lab/CSpectrumAnalyzer.h"

#include "vt_os.h"

#include <cmath>

namespace {

// The analyzer holds its "DONE?" answer until the operation ends, so a read may time out
// during a long sweep and the answer come with a later one; after this many empty reads
// (a minute at the 10 s I/O timeout) it is taken as never coming.
constexpr int kMaxEmptyDoneReads = 6;
// Replies other than the completion (left over from earlier queries) are skipped, up to this.
constexpr int kMaxOtherDoneReplies = 20;

} // namespace

CSpectrumAnalyzer::CSpectrumAnalyzer(int modelId, unsigned int address, const QString& displayName)
    : CTestEquipment(displayName), modelId(modelId)
{
    if (!connectResource(gpibResource(address).constData()))
        return;
    viSetAttribute(session, VI_ATTR_TMO_VALUE, 10000);
    // An analyzer that takes commands but never completes one is of no use to a test.
    if (!sendAndWait(QStringLiteral("IP;"))) {
        connected = false;
        lastStatus = VI_ERROR_TMO;
    }
}

bool CSpectrumAnalyzer::sendAndWait(const QString& command)
{
    const QByteArray text = command.toLatin1() + QByteArrayLiteral("DONE?;");
    if (writeCommand(text) >= 0)
        vtos::sleepMs(50);
    int empty = 0;
    int other = 0;
    while (empty < kMaxEmptyDoneReads && other < kMaxOtherDoneReplies && !vtos::cancelled()) {
        ViStatus status = VI_SUCCESS;
        ViUInt32 count = 0;
        const QByteArray reply = readReply(100, &status, &count);
        if (status < 0 || count == 0) {
            ++empty;
            continue;
        }
        if (reply == "1\n")
            return true;
        ++other;
    }
    return false;
}

void CSpectrumAnalyzer::send(const QByteArray& command, int waitMs)
{
    if (writeCommand(command) >= 0)
        vtos::sleepMs(waitMs);
}

void CSpectrumAnalyzer::setSpan(double referenceDbm, double attenuationDb, double centreHz,
                                double spanHz, double rbwHz, double vbwHz)
{
    send(formatCommand("RL %.0fDBM;", referenceDbm));
    send(formatCommand("AT %.0fDB;", attenuationDb));
    send(formatCommand("FA %.3fMZ;", (centreHz - spanHz / 2.0) / 1e6));
    send(formatCommand("FB %.3fMZ;", (centreHz + spanHz / 2.0) / 1e6));
    send(formatCommand("RB %.0fHZ;", rbwHz));
    send(formatCommand("VB %.0fHZ;", vbwHz));
}

bool CSpectrumAnalyzer::configure(double referenceDbm, double attenuationDb, double centreHz,
                                  double spanHz, double rbwHz, double vbwHz)
{
    send(QByteArrayLiteral("SNGLS;"));
    setSpan(referenceDbm, attenuationDb, centreHz, spanHz, rbwHz, vbwHz);
    return true;
}

std::pair<double, double> CSpectrumAnalyzer::measurePeak(double centreHz, double spanHz,
                                                         double rbwHz, double vbwHz,
                                                         double referenceDbm, double attenuationDb,
                                                         bool preselect)
{
    constexpr double kPreselectedAboveHz = 2.9e9;
    const double nan = std::nan("");
    send(QByteArrayLiteral("SNGLS;"));
    send(QByteArrayLiteral("DET POS;"));
    setSpan(referenceDbm, attenuationDb, centreHz, spanHz, rbwHz, vbwHz);
    vtos::sleepMs(200);
    // A sweep that never completed leaves the markers of an older one: no reading.
    if (!sendAndWait(QStringLiteral("TS;")))
        return {nan, nan};
    send(QByteArrayLiteral("MKPK;"), 50);
    if (preselect && centreHz - spanHz / 2.0 > kPreselectedAboveHz &&
        !sendAndWait(QStringLiteral("MKCF;TS;PP;")))
        return {nan, nan};
    return readMarker();
}

std::pair<double, double> CSpectrumAnalyzer::peakSearch()
{
    send(QByteArrayLiteral("TS;"), 50);
    send(QByteArrayLiteral("MKPK;"), 50);
    return readMarker();
}

std::pair<double, double> CSpectrumAnalyzer::readMarker()
{
    send(QByteArrayLiteral("MKA?;"), 50);
    const double amplitude = readReading(100);
    send(QByteArrayLiteral("MKF?;"), 50);
    const double frequency = readReading(100);
    return {amplitude, frequency};
}

bool CSpectrumAnalyzer::setCenterFrequency(double frequencyHz)
{
    send(formatCommand("CF %.3fMZ;", frequencyHz / 1e6));
    return true;
}

void CSpectrumAnalyzer::identify()
{
    writeCommand(QByteArrayLiteral("SER?"));
    serial = readText(255);

    writeCommand(QByteArrayLiteral("ID?"));
    model = readText(255).section(QLatin1Char(','), 0, 0);
    manufacturer = QStringLiteral("HEWLETT-PACKARD");
}
