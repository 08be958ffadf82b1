// The YLM700's factory calibration image as the analyzer hands it out: a head of four 32-bit
// little-endian words (two unused, the digest length H, the payload length P), the SHA3-256
// digest of the payload, and the payload: a calibration file compressed behind its 32-bit
// big-endian length. decode checks the digest and unpacks the file.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace vnacal {

class FactoryCalImage
{
public:
    enum Status
    {
        Ok,
        // Wrong digest length or bytes, or a head that reaches past the buffer.
        ChecksumFailed,
        // The digest holds but the payload does not unpack (or claims more than maxFileBytes).
        DecompressionFailed
    };
    // The most an unpacked calibration file may claim: a corrupt length must not drive the
    // allocation.
    static constexpr std::uint32_t maxFileBytes = 64u * 1024u * 1024u;

    static Status decode(const std::vector<unsigned char>& buffer, QByteArray& calibrationFile);
    // "Invalid factory calibration data, checksum failed." and its kin.
    static QString errorText(Status status);
};

} // namespace vnacal
