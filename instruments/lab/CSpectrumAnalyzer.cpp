#include "instruments/lab/CSpectrumAnalyzer.h"

#include "vt_os.h"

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
    while (empty < kMaxEmptyDoneReads && other < kMaxOtherDoneReplies) {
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

void CSpectrumAnalyzer::identify()
{
    writeCommand(QByteArrayLiteral("SER?"));
    serial = QString::fromLatin1(readReply(255));
    // As with the identity query, the line end becomes a NUL that the text keeps.
    serial.replace(QLatin1Char('\n'), QChar(0));

    writeCommand(QByteArrayLiteral("ID?"));
    const QByteArray id = readReply(255);
    model = QString::fromLatin1(id.split(',').value(0));
    manufacturer = QStringLiteral("HEWLETT-PACKARD");
}
