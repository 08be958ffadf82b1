// The factory calibration a YLM700 unit stores: a SOLT calibration of 1601 points from 40 MHz
// to 40 GHz, its standards measured through the unit's model with the kit of the factory, as a
// calibration file, compressed and signed with its SHA3-256 digest.
#pragma once

#include "VnaModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ylm {

class FactoryImage
{
public:
    static constexpr int points = 1601;
    static constexpr double startHz = 40e6;
    static constexpr double stopHz = 40e9;
    // 2026-03-02 10:00 UTC.
    static constexpr std::int64_t dateSeconds = 1772445600;

    // The calibration file as text.
    static std::string calibrationText(const vtsim::VnaModel& model);
    // The stored image: words 0, 0, H = 32, P (little-endian), the digest, the payload (the
    // text compressed behind its big-endian length). With the model's factoryCalCorrupt, one
    // payload byte is flipped after signing.
    static std::vector<unsigned char> image(const vtsim::VnaModel& model);
};

} // namespace ylm
