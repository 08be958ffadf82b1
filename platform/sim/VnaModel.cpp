/*
 * Models a two-port vector network analyzer. Each error term is a complex factor built from a dB
 * curve over frequency, a fixed phase and a delay. defaults() builds a complete model, and
 * fromJson overlays a bench-file entry on it. parseConnection turns text into either a thru or a
 * pair of reflect standards, and connected() gives the matching S-parameters. measure() combines
 * the port matches with the standards, passes the waves through each receiver set's error terms,
 * crosstalk and any leak fault, then adds seeded noise and optional jitter. It returns the four
 * waves of each set.
 */
#include "VnaModel.h"

#include "CounterNoise.h"

#include <cmath>
#include <cstdlib>

namespace vtsim {
namespace {

constexpr double kTwoPi = 6.28318530717958647692;
using Complex = VnaModel::Complex;

VnaModel::Term term(Curve db, double phaseDeg, double delayPs)
{
    VnaModel::Term t;
    t.db = std::move(db);
    t.phaseDeg = phaseDeg;
    t.delayPs = delayPs;
    return t;
}

// A three-point curve at 40 MHz, 10 GHz and 40 GHz.
Curve band(double lowDb, double midDb, double highDb)
{
    return Curve({{40e6, lowDb}, {10e9, midDb}, {40e9, highDb}});
}

// A unit phasor lagging by 2*pi*f*t: 100 ps at 1 GHz gives -0.2*pi, that is -36 degrees.
Complex line(double picoseconds, double frequencyHz)
{
    return std::polar(1.0, -kTwoPi * frequencyHz * picoseconds * 1e-12);
}

// A term in a bench file: { "db": curve, "phaseDeg": x, "delayPs": y }, every member optional.
bool readTerm(const nlohmann::json& j, VnaModel::Term& t, const std::string& where,
              std::string* error)
{
    // Prefixes the term's path, so errors read like "main/port1/directivity: must be an object".
    auto fail = [&](const std::string& why) {
        if (error != nullptr)
            *error = where + ": " + why;
        return false;
    };
    if (!j.is_object())
        return fail("must be an object");
    if (const auto db = j.find("db"); db != j.end()) {
        if (db->is_number()) {
            // A bare number is assigned to the Curve directly.
            t.db = db->get<double>();
        } else if (db->is_array()) {
            std::vector<Curve::Point> points;
            for (const auto& p : *db) {
                // Each point must be a pair [Hz above 0, dB]. The first bad point aborts before
                // t.db is touched.
                if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number() ||
                    p[0].get<double>() <= 0.0)
                    return fail("db must be a number or [[Hz above 0, dB], ...]");
                points.push_back({p[0].get<double>(), p[1].get<double>()});
            }
            t.db = Curve(std::move(points));
        } else {
            return fail("db must be a number or [[Hz above 0, dB], ...]");
        }
    }
    // phaseDeg and delayPs are overwritten only when present; otherwise the term keeps its
    // default.
    for (const auto& [key, field] : {std::pair<const char*, double*>{"phaseDeg", &t.phaseDeg},
                                     std::pair<const char*, double*>{"delayPs", &t.delayPs}}) {
        if (const auto v = j.find(key); v != j.end()) {
            if (!v->is_number())
                return fail(std::string(key) + " must be a number");
            *field = v->get<double>();
        }
    }
    return true;
}

const char* const kPortNames[2] = {"port1", "port2"};
const char* const kSetNames[2] = {"main", "hdr"};

} // namespace

Complex VnaModel::Term::at(double frequencyHz) const
{
    // Magnitude 10^(dB/20), rotated by phaseDeg and by the delay phasor. For example, -20 dB, 90
    // degrees and 0 ps give 0.1j.
    return std::pow(10.0, db.at(frequencyHz) / 20.0) * std::polar(1.0, phaseDeg * kTwoPi / 360.0) *
           line(delayPs, frequencyHz);
}

VnaModel VnaModel::defaults()
{
    VnaModel m;
    // Main receivers; the HDR receivers sit behind their own couplers, a little apart.
    for (int set = 0; set < 2; ++set) {
        // The HDR set moves some band edges by 3 dB.
        const double shift = set == Hdr ? 3.0 : 0.0;
        for (int port = 0; port < 2; ++port) {
            // Phase offsets: 0 for main port1, 25 for main port2, 40 for HDR port1, 65 for HDR
            // port2.
            const double turn = 25.0 * port + 40.0 * set;
            Receiver& r = m.receivers[set][port];
            r.directivity = term(band(-38.0 + shift, -31.0, -22.0 - shift), 30.0 + turn, 40.0);
            r.sourceMatch = term(band(-30.0, -22.0 + shift, -15.0), -40.0 + turn, 60.0);
            r.testTracking = term(band(-1.0 - shift, -3.0, -6.0), turn, 300.0 + 20.0 * port);
            r.referenceTracking = term(band(-20.0, -21.0, -24.0 + shift), 10.0 - turn, 250.0);
            // Isolation is -125 dB on the main set and -130 dB on HDR, with 15 degrees of phase on
            // port 2.
            m.isolation[set][port] = term(-125.0 - 5.0 * set, 15.0 * port, 0.0);
        }
    }
    m.portMatch[0] = term(band(-25.0, -19.0, -14.0), 70.0, 50.0);
    m.portMatch[1] = term(band(-26.0, -18.0, -15.0), -60.0, 55.0);
    m.kit[0] = {1, 0, "Factory short", 25.0, 0.0, 5.0};
    m.kit[1] = {2, 1, "Factory open", 30.0, 15.0, 0.0};
    m.kit[2] = {3, 2, "Factory load", 0.0, 0.0, 0.0};
    m.kit[3] = {4, 3, "Factory thru", 0.0, 0.0, 0.0};
    // Harmonics are listed as multiple and dBc. The fractional products are added only at or above
    // subHarmonicsFromHz (see generatorProducts).
    m.sourceHarmonics = {{2.0, -45.0}, {3.0, -50.0}, {4.0, -55.0},
                         {5.0, -55.0}, {6.0, -55.0}, {7.0, -55.0}};
    m.sourceSubHarmonics = {{0.25, -60.0}, {0.5, -60.0}, {0.75, -60.0}};
    return m;
}

bool VnaModel::fromJson(const nlohmann::json& entry, VnaModel& model, std::string* error)
{
    // Works on a copy of the defaults, so an entry overrides only what it names. model is assigned
    // only after every check passes, so it is left unchanged on failure.
    VnaModel m = defaults();
    auto fail = [&](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    if (!entry.is_object())
        return fail("must be an object");
    const std::pair<const char*, double*> numbers[] = {
        {"noiseFloorDbmHz", &m.noiseFloorDbmHz},
        {"hdrNoiseFloorDbmHz", &m.hdrNoiseFloorDbmHz},
        {"sourceDbmAt0Hz", &m.sourceDbmAt0Hz},
        {"sourceSlopeDbPerGHz", &m.sourceSlopeDbPerGHz},
        {"factoryIfbwHz", &m.factoryIfbwHz},
        {"subHarmonicsFromHz", &m.subHarmonicsFromHz}};
    for (const auto& [key, field] : numbers) {
        if (const auto v = entry.find(key); v != entry.end()) {
            if (!v->is_number())
                return fail(std::string(key) + " must be a number");
            *field = v->get<double>();
        }
    }
    const std::pair<const char*, Term Receiver::*> receiverTerms[] = {
        {"directivity", &Receiver::directivity},
        {"sourceMatch", &Receiver::sourceMatch},
        {"testTracking", &Receiver::testTracking},
        {"referenceTracking", &Receiver::referenceTracking}};
    for (int set = 0; set < 2; ++set) {
        const auto s = entry.find(kSetNames[set]);
        // A missing "main"/"hdr" object or port object is skipped; the loop condition guards the
        // find on a missing set.
        for (int port = 0; s != entry.end() && port < 2; ++port) {
            const auto p = s->find(kPortNames[port]);
            if (p == s->end())
                continue;
            for (const auto& [name, member] : receiverTerms) {
                const auto t = p->find(name);
                const std::string where =
                    std::string(kSetNames[set]) + "/" + kPortNames[port] + "/" + name;
                // Each term is read through a pointer to member, and the first bad term returns at
                // once with its path in the error.
                if (t != p->end() && !readTerm(*t, m.receivers[set][port].*member, where, error))
                    return false;
            }
            const auto iso = p->find("isolation");
            if (iso != p->end() &&
                !readTerm(*iso, m.isolation[set][port],
                          std::string(kSetNames[set]) + "/" + kPortNames[port] + "/isolation",
                          error))
                return false;
        }
    }
    if (const auto pm = entry.find("portMatch"); pm != entry.end()) {
        for (int port = 0; port < 2; ++port) {
            const auto t = pm->find(kPortNames[port]);
            if (t != pm->end() && !readTerm(*t, m.portMatch[port],
                                            std::string("portMatch/") + kPortNames[port], error))
                return false;
        }
    }
    const std::pair<const char*, std::vector<SourceProduct>*> products[] = {
        {"sourceHarmonics", &m.sourceHarmonics}, {"sourceSubHarmonics", &m.sourceSubHarmonics}};
    for (const auto& [key, list] : products) {
        const auto v = entry.find(key);
        if (v == entry.end())
            continue;
        if (!v->is_array())
            return fail(std::string(key) + " must be a list of [multiple, dBc]");
        // A given list replaces the default one entirely; an empty array leaves no products.
        list->clear();
        for (const auto& pair : *v) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number() ||
                !pair[1].is_number() || !(pair[0].get<double>() > 0.0))
                return fail(std::string(key) + " must be a list of [multiple, dBc]");
            list->push_back({pair[0].get<double>(), pair[1].get<double>()});
        }
    }
    model = std::move(m);
    return true;
}

std::optional<VnaModel::Connection> VnaModel::parseConnection(const std::string& text)
{
    // The whole string must parse to a finite number: "12.5" passes, "12ps" and "" fail.
    auto number = [](const std::string& s, double& value) {
        char* end = nullptr;
        value = std::strtod(s.c_str(), &end);
        return !s.empty() && end == s.c_str() + s.size() && std::isfinite(value);
    };
    Connection c;
    // Accepts "thru" or "thru:<ps>". "thru:" fails as empty, and "thrux" fails for the missing
    // colon.
    if (text.compare(0, 4, "thru") == 0) {
        c.thru = true;
        if (text.size() == 4)
            return c;
        if (text[4] != ':' || !number(text.substr(5), c.thruPs))
            return std::nullopt;
        return c;
    }
    // Otherwise the form is "std[@ps],std[@ps]", as in "open@12,short". Everything after the first
    // comma is the second port, so "open,short,load" fails.
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    const std::string parts[2] = {text.substr(0, comma), text.substr(comma + 1)};
    for (int port = 0; port < 2; ++port) {
        const size_t at = parts[port].find('@');
        // With no '@', substr(0, npos) takes the whole part.
        c.standard[port] = parts[port].substr(0, at);
        if (c.standard[port] != "open" && c.standard[port] != "short" && c.standard[port] != "load")
            return std::nullopt;
        if (at != std::string::npos && !number(parts[port].substr(at + 1), c.linePs[port]))
            return std::nullopt;
    }
    return c;
}

std::optional<double> VnaModel::faultAt(const FaultBands& bands, double frequencyHz)
{
    for (const FaultBand& b : bands) {
        // The first matching band wins; minHz is inclusive and a maxHz of 0 or less leaves no
        // upper edge.
        if (frequencyHz >= b.minHz && (b.maxHz <= 0.0 || frequencyHz <= b.maxHz))
            return b.value;
    }
    return std::nullopt;
}

double VnaModel::nominalSourceLevelDbm(double frequencyHz, double attenuationDb) const
{
    // Falls linearly per GHz: with 10 dBm at 0 Hz and 0.5 dB/GHz, 4 GHz without attenuation gives
    // 8 dBm.
    return sourceDbmAt0Hz - attenuationDb - sourceSlopeDbPerGHz * frequencyHz / 1e9;
}

std::vector<VnaModel::SourceProduct> VnaModel::generatorProducts(double frequencyHz) const
{
    std::vector<SourceProduct> products = sourceHarmonics;
    if (frequencyHz >= subHarmonicsFromHz)
        products.insert(products.end(), sourceSubHarmonics.begin(), sourceSubHarmonics.end());
    return products;
}

double VnaModel::sourceLevelDbm(double frequencyHz, double attenuationDb) const
{
    // The unit's gain error is added on top of the nominal level.
    return nominalSourceLevelDbm(frequencyHz, attenuationDb) + gainErrorDb;
}

Complex VnaModel::standardReflection(int type, double frequencyHz, double linePs) const
{
    const double omega = kTwoPi * frequencyHz;
    Complex end;
    double delayPs = linePs;
    if (type == 0) {
        // The short is an inductance in pH: (jwL - 50)/(jwL + 50), which is -1 when L is 0. The
        // open is +1 when C is 0.
        const Complex z(0.0, omega * kit[0].l0Ph * 1e-12);
        end = (z - 50.0) / (z + 50.0);
        delayPs += kit[0].delayPs;
    } else if (type == 1) {
        // An open with capacitance C ends in -j / (w C): (1 - j w C Z0) / (1 + j w C Z0).
        const Complex jwcz(0.0, omega * kit[1].c0Ff * 1e-15 * 50.0);
        end = (1.0 - jwcz) / (1.0 + jwcz);
        delayPs += kit[1].delayPs;
    } else {
        // A load, or any other type, reflects nothing, and its line does not matter.
        return 0.0;
    }
    // The offset line is passed there and back.
    return end * line(2.0 * delayPs, frequencyHz);
}

VnaModel::TwoPort VnaModel::connected(const Connection& c, double frequencyHz) const
{
    if (c.thru) {
        // An ideal matched line: no reflection, and the same transmission both ways.
        const Complex t = line(c.thruPs, frequencyHz);
        return {0.0, t, t, 0.0};
    }
    auto reflection = [&](int port) {
        const std::string& s = c.standard[port];
        // Any name other than short or open is taken as a load; parseConnection admits only the
        // three.
        const int type = s == "short" ? 0 : s == "open" ? 1 : 2;
        return standardReflection(type, frequencyHz, c.linePs[port]);
    };
    return {reflection(0), 0.0, 0.0, reflection(1)};
}

VnaModel::Measurement VnaModel::measure(int drivingPort, double frequencyHz,
                                        const Connection& connection, const Conditions& conditions,
                                        std::uint64_t noiseKey) const
{
    // Any drivingPort other than 0 drives port 2.
    const int i = drivingPort == 0 ? 0 : 1;
    const int j = 1 - i;
    const TwoPort s = connected(connection, frequencyHz);
    const Complex g[2] = {portMatch[0].at(frequencyHz), portMatch[1].at(frequencyHz)};
    // Amplitude as the square root of milliwatts; with RF off only noise reaches the receivers.
    const double source = conditions.rfEnabled ? std::pow(10.0, conditions.sourceDbm / 20.0) : 0.0;

    // (I - G S) a = source at the driving port, b = S a; G holds both port matches.
    const Complex m11 = 1.0 - g[0] * s.s11;
    const Complex m12 = -g[0] * s.s12;
    const Complex m21 = -g[1] * s.s21;
    const Complex m22 = 1.0 - g[1] * s.s22;
    // Cramer's rule for the 2x2 system gives the incident waves a, including re-reflections off
    // both port matches.
    const Complex det = m11 * m22 - m12 * m21;
    const Complex rhs[2] = {i == 0 ? source : 0.0, i == 1 ? source : 0.0};
    const Complex a[2] = {(rhs[0] * m22 - m12 * rhs[1]) / det, (m11 * rhs[1] - m21 * rhs[0]) / det};
    const Complex b[2] = {s.s11 * a[0] + s.s12 * a[1], s.s21 * a[0] + s.s22 * a[1]};

    const std::optional<double> directivityError = faultAt(directivityErrorDb, frequencyHz);
    // A directivity fault scales every receiver's directivity by its dB value. The leak and the
    // jitter apply only when sweepFaults is set.
    const double directivityScale =
        directivityError ? std::pow(10.0, *directivityError / 20.0) : 1.0;
    const std::optional<double> leakDb =
        conditions.sweepFaults ? faultAt(isolationLeakDb, frequencyHz) : std::nullopt;
    const Complex leak = leakDb ? std::pow(10.0, *leakDb / 20.0) : 0.0;
    const double jitterSigma = conditions.sweepFaults ? traceJitterDb : 0.0;

    Measurement out;
    for (int set = 0; set < 2; ++set) {
        const bool lowNoise = set == Hdr && conditions.lowNoiseHdr;
        // Noise power in the IF bandwidth: -120 dBm/Hz at 1 kHz gives -90 dBm. sigma splits that
        // power between the real and imaginary parts: sqrt(1e-9 / 2) is about 2.2e-5.
        const double floorDbm = (lowNoise ? hdrNoiseFloorDbmHz : noiseFloorDbmHz) +
                                10.0 * std::log10(conditions.ifbwHz);
        const double sigma = std::sqrt(std::pow(10.0, floorDbm / 10.0) / 2.0);
        Complex test[2];
        Complex reference[2];
        for (int port = 0; port < 2; ++port) {
            const Receiver& r = receivers[set][port];
            const Complex t = r.testTracking.at(frequencyHz);
            const Complex ref = r.referenceTracking.at(frequencyHz);
            // Dividing by t and later multiplying by t makes the directivity's contribution to the
            // test wave equal directivity * reference tracking * a.
            const Complex d = directivityScale * r.directivity.at(frequencyHz) * ref / t;
            const Complex c = -r.sourceMatch.at(frequencyHz);
            test[port] = t * (b[port] + d * a[port]);
            reference[port] = ref * (a[port] + c * b[port]);
        }
        // Crosstalk from the driving port's reference into the other port's test receiver, and
        // a leak that appeared since the factory: a path from port to port inside the unit.
        test[j] += isolation[set][i].at(frequencyHz) * reference[i] +
                   leak * receivers[set][j].testTracking.at(frequencyHz) * a[i];

        // A sub-key per set keeps main and HDR noise apart but repeatable for one noiseKey.
        // Indices 0 to 7 feed the four waves' two parts, and 8 feeds the jitter.
        const std::uint64_t key = CounterNoise::subKey(noiseKey, std::uint64_t(set));
        Complex* waves[4] = {&reference[0], &test[0], &test[1], &reference[1]};
        for (int w = 0; w < 4; ++w) {
            *waves[w] += sigma * Complex(CounterNoise::gaussian(key, 2 * w),
                                         CounterNoise::gaussian(key, 2 * w + 1));
        }
        if (jitterSigma > 0.0) {
            // The sweep-to-sweep wander of a degraded receiver: its test waves move together.
            const double jitterDb = jitterSigma * CounterNoise::gaussian(key, 8);
            const double scale = std::pow(10.0, jitterDb / 20.0);
            test[0] *= scale;
            test[1] *= scale;
        }
        // Same order as waves: reference1, test1, test2, reference2.
        out.sets[set] = {reference[0], test[0], test[1], reference[1]};
    }
    return out;
}

} // namespace vtsim
