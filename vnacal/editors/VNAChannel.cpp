/*
 * Picks between the raw and the calibrated S-parameters of a sweep, using the channel's switch,
 * the calibration's switch and the interpolation rule.
 */
#include "vnacal/editors/VNAChannel.h"

#include "vnacal/SweepData.h"

vnacal::SParams& correctChannelSweep(const VNAChannel& channel, vnacal::SParams& out,
                                     const vnacal::SweepData& sweep)
{
    const vnacal::Calibration& cal = channel.calibration;
    if (!channel.correctionEnabled || !cal.correctionOn ||
        (cal.interpolated && !channel.interpolationAllowed)) {
        out = sweep.toSParams();
        return out;
    }
    return cal.applyCorrection(out, sweep, channel.interpolationAllowed);
}
