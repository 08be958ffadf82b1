/*
 * Validates and unpacks a factory calibration image. It reads the digest and payload lengths from
 * the head, checks that they fit the buffer, and compares the payload's SHA3-256 hash with the
 * stored digest. It then reads the declared unpacked size and inflates the payload with
 * qUncompress. errorText turns each status into a user message.
 */
#include "vnacal/FactoryCalImage.h"

#include <QCryptographicHash>

namespace vnacal {
namespace {

constexpr std::uint64_t kHeadBytes = 16;
constexpr int kDigestBytes = 32;

std::uint32_t littleEndianWord(const std::vector<unsigned char>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

} // namespace

FactoryCalImage::Status FactoryCalImage::decode(const std::vector<unsigned char>& buffer,
                                                QByteArray& calibrationFile)
{
    calibrationFile.clear();
    if (buffer.size() < kHeadBytes)
        return ChecksumFailed;
    // Bytes 0 to 7 are never read; only the words at 8 and 12 matter.
    const std::uint64_t digestLength = littleEndianWord(buffer, 8);
    const std::uint64_t payloadLength = littleEndianWord(buffer, 12);
    // In 64 bits, so that lengths near 4 GiB cannot wrap past the check.
    if (kHeadBytes + digestLength + payloadLength > buffer.size())
        return ChecksumFailed;
    if (digestLength != kDigestBytes)
        return ChecksumFailed;
    const auto* data = reinterpret_cast<const char*>(buffer.data());
    // Views into buffer without copying; they live only within this call.
    const QByteArray stored = QByteArray::fromRawData(data + kHeadBytes, int(digestLength));
    const QByteArray payload =
        QByteArray::fromRawData(data + kHeadBytes + digestLength, int(payloadLength));
    if (QCryptographicHash::hash(payload, QCryptographicHash::Sha3_256) != stored)
        return ChecksumFailed;

    if (payload.size() < 4)
        return DecompressionFailed;
    const auto* p = reinterpret_cast<const unsigned char*>(payload.constData());
    // The prefix qUncompress itself reads, big-endian: bytes 00 00 10 00 declare 4096.
    const std::uint32_t declared =
        std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    if (declared > maxFileBytes)
        return DecompressionFailed;
    calibrationFile = qUncompress(payload);
    // A declared size of 0 unpacks to an empty file and still counts as Ok.
    if (calibrationFile.isEmpty() && declared != 0)
        return DecompressionFailed;
    return Ok;
}

QString FactoryCalImage::errorText(Status status)
{
    switch (status) {
    case Ok:
        break;
    case ChecksumFailed:
        return QStringLiteral("Invalid factory calibration data, checksum failed.");
    case DecompressionFailed:
        return QStringLiteral("Invalid factory calibration data, decompression failed.");
    }
    // Ok has no text and gives an empty string.
    return {};
}

} // namespace vnacal
