// The readers of instrument replies: over VISA and sockets, from the Prowl application, and from
// the switches' serial ports. A reply reaches a reader as the bytes the link delivered.
#include "FuzzReplyReaders.h"

#include "instruments/dut/TwxSwitchDriver.h"
#include "instruments/lab/CTestEquipment.h"
#include "instruments/lab/Prowl.h"

#include "ReplyFraming.h"
#include "VisaFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <optional>
#include <string>
#include <vector>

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

// --- Replies over a socket: the byte stream cut into the replies the drivers read -------------
// An input is the termination (first byte: odd when enabled; second: the character), then steps
// of two bytes and what follows them: an even first byte is an arrival of as many bytes as the
// second says, an odd one a read of a buffer that size. The peer closes at the end, and what is
// left is read out. Every byte that arrived must be read back once, in order, and each read must
// end as its completion code says.

// True when one read's reply agrees with its completion code.
bool endsAsItSays(ViStatus status, const std::vector<unsigned char>& reply, size_t count,
                  ReplyFraming::Termination termination)
{
    if (reply.size() > count)
        return false;
    const auto terminators = size_t(
        std::count(reply.begin(), reply.end(), static_cast<unsigned char>(termination.character)));
    switch (status) {
    case VI_SUCCESS_TERM_CHAR:
        return termination.enabled && terminators == 1 && reply.back() == termination.character;
    case VI_SUCCESS_MAX_CNT:
        return reply.size() == count && (!termination.enabled || terminators == 0);
    case VI_SUCCESS:
        return !reply.empty() && (!termination.enabled || terminators == 0);
    default:
        return false;
    }
}

Verdict readSocketReplies(const QByteArray& bytes)
{
    ReplyFraming::Termination termination;
    termination.enabled = bytes.size() > 0 && (bytes.at(0) & 1) != 0;
    termination.character = bytes.size() > 1 ? static_cast<unsigned char>(bytes.at(1)) : '\n';
    std::string received; // what arrived and was not read yet
    std::string arrived;
    std::string read;
    bool agrees = true;
    const auto readOne = [&](size_t count, bool closed) {
        std::vector<unsigned char> buffer(count);
        ViUInt32 got = 0;
        std::optional<ViStatus> status =
            ReplyFraming::nextReply(received, buffer.data(), count, termination, &got);
        if (!status && closed && !received.empty()) {
            // The peer closed: the read takes what is left (SocketSession::read).
            ReplyFraming::take(received, buffer.data(), count, termination, &got);
            status = VI_SUCCESS;
        }
        if (!status)
            return;
        if (got > count) {
            agrees = false;
            return;
        }
        buffer.resize(got);
        if (count > 0)
            agrees = agrees && endsAsItSays(*status, buffer, count, termination);
        read.append(reinterpret_cast<const char*>(buffer.data()), buffer.size());
    };

    for (int at = 2; at + 1 < bytes.size();) {
        const bool arrival = (bytes.at(at) & 1) == 0;
        const int size = static_cast<unsigned char>(bytes.at(at + 1));
        at += 2;
        if (arrival) {
            const QByteArray chunk = bytes.mid(at, size);
            received.append(chunk.constData(), size_t(chunk.size()));
            arrived.append(chunk.constData(), size_t(chunk.size()));
            at += chunk.size();
        } else {
            readOne(size_t(size), false);
        }
    }
    while (agrees && !received.empty())
        readOne(64, true);
    if (!agrees || read != arrived)
        return Verdict::Misread;
    return arrived.empty() ? Verdict::Refused : Verdict::Accepted;
}

} // namespace

std::vector<Reader> replyReaders()
{
    return {{"visa", readVisaReply},
            {"prowl", readProwlReply},
            {"switch", readSwitchReply},
            {"socket", readSocketReplies}};
}

} // namespace FuzzReaders
