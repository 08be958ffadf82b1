#include "ReceiverResponse.h"

#include "RfModel.h"

#include <algorithm>
#include <cmath>

namespace vtsim {
namespace {

// Gain compression of a soft limiter fitted to lose exactly 1 dB at the 1 dB point.
double compressionDb(double mixerDbm, double compressionDbm)
{
    constexpr double kFit = -5.868;
    return 10.0 * std::log10(1.0 + dbToLinear(mixerDbm - compressionDbm + kFit));
}

// How far the faults move an intercept for a product at this frequency.
double interceptShiftDb(const std::vector<ReceiverModel::InterceptShift>& shifts, double hz)
{
    double db = 0.0;
    for (const ReceiverModel::InterceptShift& s : shifts) {
        if (hz >= s.minHz && (s.maxHz <= 0.0 || hz <= s.maxHz))
            db += s.db;
    }
    return db;
}

} // namespace

double ReceiverResponse::noiseFloorDbmHz(const ReceiverModel& receiver, double attenuationDb,
                                         double frequencyHz)
{
    return receiver.danlDbmHz.at(frequencyHz) + std::max(attenuationDb, 0.0);
}

ReceiverResponse::Result ReceiverResponse::lines(const ReceiverModel& receiver,
                                                 const ReceiverSettings& settings,
                                                 const std::vector<Tone>& tones, double timebasePpm)
{
    Result result;
    const double atten = std::max(settings.attenuationDb, 0.0);
    const double reference = std::isnan(settings.referenceLevelDbm) ? receiver.referenceLevelDbm
                                                                    : settings.referenceLevelDbm;

    // Compression follows the whole power at the mixer.
    double mixerMw = 0.0;
    for (const Tone& t : tones)
        mixerMw += dbToLinear(t.levelDbm - atten);
    const double squeeze = compressionDb(linearToDb(mixerMw), receiver.compressionDbm);

    std::vector<Tone> input = tones;
    for (Tone& t : input) {
        if (t.levelDbm > reference + receiver.overflowAboveRefDb)
            result.overflow = true;
        t.levelDbm -= squeeze;
    }

    // Products of the strongest carriers, referred to the input: with attenuation A the mixer
    // sees A dB less, so the input intercepts are A dB higher.
    std::vector<const Tone*> strong;
    for (const Tone& t : input) {
        if (t.spreadHz <= 0.0)
            strong.push_back(&t);
    }
    std::sort(strong.begin(), strong.end(),
              [](const Tone* a, const Tone* b) { return a->levelDbm > b->levelDbm; });
    if (strong.size() > kMaxMixingTones)
        strong.resize(kMaxMixingTones);
    const double ip2 = receiver.iip2Dbm + atten;
    const double ip3 = receiver.iip3Dbm + atten;
    std::vector<Tone> products;
    // Second- and third-order products: their level below the intercept moved by the faults
    // at the product's frequency.
    auto product = [&products](double hz, double dbm, const Curve& profile) {
        if (hz > 0.0 && dbm > -250.0)
            products.push_back({hz, dbm, profile, "", 0.0});
    };
    auto second = [&](double hz, double dbm, const Curve& profile) {
        product(hz, dbm - interceptShiftDb(receiver.iip2Shifts, hz), profile);
    };
    auto third = [&](double hz, double dbm, const Curve& profile) {
        product(hz, dbm - 2.0 * interceptShiftDb(receiver.iip3Shifts, hz), profile);
    };
    for (size_t i = 0; i < strong.size(); ++i) {
        const Tone& a = *strong[i];
        second(2.0 * a.frequencyHz, 2.0 * a.levelDbm - ip2 - 6.02, a.phaseNoiseDbcHz);
        third(3.0 * a.frequencyHz, 3.0 * a.levelDbm - 2.0 * ip3 - 9.54, a.phaseNoiseDbcHz);
        for (size_t j = i + 1; j < strong.size(); ++j) {
            const Tone& b = *strong[j];
            if (std::fabs(a.frequencyHz - b.frequencyHz) < 1e-6)
                continue;
            second(a.frequencyHz + b.frequencyHz, a.levelDbm + b.levelDbm - ip2,
                   a.phaseNoiseDbcHz);
            second(std::fabs(a.frequencyHz - b.frequencyHz), a.levelDbm + b.levelDbm - ip2,
                   a.phaseNoiseDbcHz);
            third(2.0 * a.frequencyHz - b.frequencyHz, 2.0 * a.levelDbm + b.levelDbm - 2.0 * ip3,
                  a.phaseNoiseDbcHz);
            third(2.0 * b.frequencyHz - a.frequencyHz, 2.0 * b.levelDbm + a.levelDbm - 2.0 * ip3,
                  b.phaseNoiseDbcHz);
        }
    }

    const double read = 1.0 + timebasePpm * 1e-6;
    for (const Tone& t : input) {
        Tone shown = t;
        shown.frequencyHz = t.frequencyHz * read;
        shown.levelDbm = t.levelDbm + receiver.amplitudeErrorDb.at(t.frequencyHz);
        if (receiver.ifRolloffDb != 0.0 && settings.sweepSpanHz > 0.0) {
            const double x =
                (shown.frequencyHz - settings.sweepCentreHz) / (settings.sweepSpanHz / 2.0);
            shown.levelDbm -= receiver.ifRolloffDb * x * x;
        }
        result.lines.push_back(shown);
        if (receiver.imageOffsetHz > 0.0 && t.frequencyHz > receiver.imageOffsetHz) {
            Tone image = shown;
            image.frequencyHz = (t.frequencyHz - receiver.imageOffsetHz) * read;
            image.levelDbm = t.levelDbm - receiver.imageRejectionDb;
            for (const ReceiverModel::ImageRaise& raise : receiver.imageRaises) {
                if (t.frequencyHz >= raise.minHz &&
                    (raise.maxHz <= 0.0 || t.frequencyHz <= raise.maxHz))
                    image.levelDbm += raise.db;
            }
            result.lines.push_back(image);
        }
    }
    for (Tone& p : products) {
        p.frequencyHz *= read;
        result.lines.push_back(p);
    }
    for (const ReceiverModel::Residual& r : receiver.residuals)
        result.lines.push_back({r.frequencyHz, r.levelDbm, Curve(-200.0), "", 0.0});
    // A unit without an image has no IF offset: its LO leaks in where it is tuned. One with an
    // IF has its LO off the tuned frequency, where it leaves the input (SimBench::setUnitLo).
    if (!std::isnan(settings.tunedHz) && receiver.loLeakageDbm > -200.0 &&
        !(receiver.imageOffsetHz > 0.0))
        result.lines.push_back({settings.tunedHz, receiver.loLeakageDbm, Curve(-200.0), "", 0.0});
    return result;
}

} // namespace vtsim
