// A measurement channel of the network analyzer as the port-extension dialog uses it: its
// stimulus, its calibration (whose terms the caller builds), whether its sweeps are corrected,
// and its port-extension settings.
#pragma once

#include "vnacal/Calibration.h"
#include "vnacal/SParams.h"
#include "vnacal/Stimulus.h"
#include "vnacal/editors/PortExtension.h"

namespace vnacal {
struct SweepData;
}

struct VNAChannel
{
    bool correctionEnabled = true;     // the channel's correction switch
    bool interpolationAllowed = false; // may correct with interpolated terms
    vnacal::Stimulus stimulus;
    vnacal::Calibration calibration;
    PortExtension portExtension;
};

// The channel's corrected sweep: uncorrected when its switch is off, its calibration's
// correction is off, or the terms are interpolated and the channel does not allow that.
vnacal::SParams& correctChannelSweep(const VNAChannel& channel, vnacal::SParams& out,
                                     const vnacal::SweepData& sweep);
