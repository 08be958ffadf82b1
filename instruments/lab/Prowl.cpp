/*
 * Talks to the Prowl application over a local SCPI socket through VISA. open opens the resource
 * manager when needed and then a fresh session that ends reads at a line feed. write and query
 * send line-ended commands, and query reads one reply that the typed queries then parse.
 * connectDevice first checks the identity; if it does not match, it has Prowl disconnect, connect
 * the wanted serial, and polls until that analyzer is active. An error from setMode is emitted as
 * showError, which the constructor wires to a slot that shows a critical box.
 */
#include "instruments/lab/Prowl.h"

#include "core/PromptService.h"
#include "instruments/lab/CTestEquipment.h"
#include "vt_os.h"

#include <QApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// The order matches the ProwlMode enum, since a mode's value is its index here.
const char* const kModeKeywords[] = {"SA",     "RTSA", "ZS",     "HARMonics", "SCALar", "PNoise",
                                     "DDEMOD", "EMI",  "ADEMOD", "IH",        "SEM"};

constexpr int kDefaultPort = 5025;
// With 22 polls and sleeps only between them, connectDevice waits at most about 21 s.
constexpr int kActivePolls = 22;
constexpr int kActivePollIntervalMs = 1000;
constexpr int kDdemodResults = 14;

int prowlPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("VT_PROWL_PORT", &ok);
    // An unset, unparseable or out-of-range variable falls back to 5025; VT_PROWL_PORT=70000, for
    // example, gives 5025.
    return (ok && port > 0 && port < 65536) ? port : kDefaultPort;
}

} // namespace

Prowl::Prowl()
{
    // With the default connection type, an emit from another thread runs the slot on this object's
    // thread.
    connect(this, &Prowl::showError, this, &Prowl::showErrorMessageDialog);
}

Prowl::~Prowl() = default;

QString Prowl::modeKeyword(unsigned mode)
{
    // An index past the table, such as 11, gives an empty keyword.
    return mode < std::size(kModeKeywords) ? QString::fromLatin1(kModeKeywords[mode]) : QString();
}

QByteArray Prowl::resourceName()
{
    return QByteArrayLiteral("TCPIP0::localhost::") + QByteArray::number(prowlPort()) +
           QByteArrayLiteral("::SOCKET");
}

bool Prowl::open()
{
    // The resource manager is reopened only while its last status is nonzero; once it has opened,
    // it is reused.
    if (resourceManagerStatus != 0) {
        resourceManagerStatus = viOpenDefaultRM(&defaultResourceManager);
        if (resourceManagerStatus != 0)
            return false;
    }
    // A session left open by an earlier open is not used again.
    if (session != 0)
        viClose(session);
    session = 0;
    if (viOpen(defaultResourceManager, resourceName().constData(), VI_NULL, VI_NULL, &session) !=
        VI_SUCCESS) {
        connected = false;
        return false;
    }
    // Reads end at the line feed that Prowl puts after each reply.
    viSetAttribute(session, VI_ATTR_TERMCHAR_EN, VI_TRUE);
    viSetAttribute(session, VI_ATTR_TERMCHAR, '\n');
    connected = true;
    return true;
}

void Prowl::close()
{
    write(QStringLiteral("SYSTEM:CLOSE"));
    // The socket is not used again: a later open opens a new one.
    if (session != 0)
        viClose(session);
    session = 0;
    connected = false;
}

void Prowl::write(const QString& command)
{
    QByteArray text = command.toLatin1();
    if (!text.endsWith('\n'))
        text += '\n';
    ViUInt32 written = 0;
    viWrite(session, reinterpret_cast<ViConstBuf>(text.constData()),
            static_cast<ViUInt32>(text.size()), &written);
}

QString Prowl::query(const QString& command)
{
    write(command);
    // The buffer starts zero-filled, and at most 255 bytes are read, so a terminating zero always
    // remains for fromLatin1. After a failed read the buffer stays empty, so the result is an
    // empty string.
    QByteArray buffer(256, '\0');
    ViUInt32 got = 0;
    viRead(session, reinterpret_cast<ViBuf>(buffer.data()), 255, &got);
    return QString::fromLatin1(buffer.constData()).trimmed();
}

bool Prowl::queryBool(const QString& command)
{
    // A reply that is not a number converts to 0 and so reads as false.
    return queryInt(command) != 0;
}

int Prowl::queryInt(const QString& command)
{
    return query(command).toInt();
}

double Prowl::queryDouble(const QString& command)
{
    return query(command).toDouble();
}

bool Prowl::identify(int wantedSerial)
{
    return readIdentity(query(QStringLiteral("*IDN?")), wantedSerial);
}

bool Prowl::readIdentity(const QString& reply, int wantedSerial)
{
    const QStringList parts = reply.split(QLatin1Char(','));
    // At least four comma-separated fields are needed. With fewer, the stored identity is left as
    // it was.
    if (parts.size() <= 3)
        return false;
    manufacturer = parts.at(0);
    model = parts.at(1);
    // A serial field that is not a number is stored as 0.
    serial = parts.at(2).toInt();
    // Both the manufacturer text and the serial must match exactly, so "Veltrace,X,123,1.0" passes
    // only for wantedSerial 123.
    return manufacturer == QLatin1String("Veltrace") && serial == wantedSerial;
}

bool Prowl::connectDevice(int wantedSerial)
{
    if (identify(wantedSerial))
        return true;
    // A query: Prowl answers it, and an answer left unread would shift every later reply.
    query(QStringLiteral("SYSTEM:DEVICE:DISCONNECT?"));
    if (!queryBool(QStringLiteral("SYSTEM:DEVICE:CONNECT? %1").arg(wantedSerial)))
        return false;
    // The loop stops as soon as Prowl reports an active device. It does not sleep after the last
    // poll.
    for (int poll = 1; poll <= kActivePolls; ++poll) {
        if (queryInt(QStringLiteral(":SYSTem:DEVice:ACTive?")) != 0)
            break;
        if (poll < kActivePolls && !vtos::sleepMs(kActivePollIntervalMs))
            return false;
    }
    // The identity is checked again whether or not the polling saw the device become active.
    return identify(wantedSerial);
}

void Prowl::setContinuous(bool on)
{
    write(QStringLiteral("INIT:CONT %1").arg(on ? QStringLiteral("ON") : QStringLiteral("OFF")));
}

bool Prowl::setMode(unsigned mode)
{
    const QString keyword = modeKeyword(mode);
    // For DDEMOD the command is ":INST DDEMOD; :INST?" and the expected reply is "ddemod"; for
    // HARMonics it is "harmonics".
    const QString reply = query(QStringLiteral(":INST %1; :INST?\n").arg(keyword));
    if (reply == keyword.toLower())
        return true;
    emit showError(QStringLiteral("Prowl could not switch to required mode."));
    return false;
}

void Prowl::fetchDdemod(double* out)
{
    // out must have room for 14 values. Pre-filling with NaN keeps the values the fetch does not
    // set as NaN.
    std::fill(out, out + kDdemodResults, std::nan(""));
    for (int i = 0; i < 2; ++i) {
        int done = 0;
        // Each *OPC? waits until the measurement started by :INIT has finished.
        viQueryf(session, ":INIT; *OPC?\n", "%d", &done);
    }
    // A reply that ends early or does not parse leaves the rest NaN.
    viQueryf(session, ":FETCH:DDEMOD? 1,2,3,4,5,6,7,8,9,10,11,12,13,14\n", "%,14lf", out);
}

void Prowl::showErrorMessageDialog(const QString& message)
{
    // The box is parented to whichever window is active when the slot runs.
    prompts().critical(QApplication::activeWindow(), QStringLiteral("Error"), message);
}
