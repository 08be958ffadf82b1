// The readers of instrument replies: over VISA and sockets, from the Prowl application, and from
// the switches' serial ports. A reply reaches a reader as the bytes the link delivered.
#include "FuzzReplyReaders.h"

#include "instruments/dut/TwxSwitchDriver.h"
#include "instruments/lab/CTestEquipment.h"
#include "instruments/lab/Prowl.h"

#include "VisaFormat.h"

#include <cmath>
#include <cstdarg>
#include <string>

namespace FuzzReaders {

namespace {

int scanReply(const std::string& reply, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int filled = VisaFormat::scan(reply, format, &args);
    va_end(args);
    return filled;
}

// --- VISA and socket replies: the readings, texts and formatted replies the drivers take -------

Verdict readVisaReply(const QByteArray& bytes)
{
    // As readReply hands it on: up to the first zero byte.
    const QByteArray reply(bytes.constData());
    const std::optional<double> number = leadingNumber(reply);
    const bool reading = number.has_value() && !isInvalidDataValue(*number);
    replyToDouble(reply);

    // The formats of the queries (the whole reply, zero bytes included, as a socket gives it).
    const std::string text(bytes.constData(), std::size_t(bytes.size()));
    int integer = 0;
    long wide = 0;
    double value = 0.0;
    float single = 0.0f;
    char word[256] = {};
    char rest[256] = {};
    char character = 0;
    double results[14] = {};
    scanReply(text, "%d", &integer);
    scanReply(text, "%ld", &wide);
    scanReply(text, "%lf", &value);
    scanReply(text, "%f", &single);
    scanReply(text, "%s", word);
    scanReply(text, "%t", rest);
    scanReply(text, "%c", &character);
    scanReply(text, "%,14lf", results);
    scanReply(text, "%d,%lf %s", &integer, &value, word);
    return reading ? Verdict::Accepted : Verdict::Refused;
}

// --- Prowl's replies: its identity and the values of its queries ------------------------------

Verdict readProwlReply(const QByteArray& bytes)
{
    // As Prowl::query hands a reply on: up to the first zero byte, trimmed.
    const QString reply = QString::fromLatin1(QByteArray(bytes.constData())).trimmed();
    Prowl prowl;
    const bool known = prowl.readIdentity(reply, 12345);
    reply.toInt();
    reply.toDouble();
    return known ? Verdict::Accepted : Verdict::Refused;
}

// --- The TWX switches' identify reply over their serial port ---------------------------------

Verdict readSwitchReply(const QByteArray& bytes)
{
    int type = 0;
    unsigned serial = 0;
    unsigned modelWord = 0;
    const int status = readIdentifyReply(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                         std::size_t(bytes.size()), &type, &serial, &modelWord);
    return status == kSwitchOk ? Verdict::Accepted : Verdict::Refused;
}

} // namespace

std::vector<Reader> replyReaders()
{
    return {{"visa", readVisaReply}, {"prowl", readProwlReply}, {"switch", readSwitchReply}};
}

} // namespace FuzzReaders
