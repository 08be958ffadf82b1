/*
 * Builds a simulated factory calibration image for a VnaModel. measureFactory measures every
 * standard over a fixed frequency grid with VnaModel::measure, giving each measurement its own
 * noise key made from the model's factory key, the measurement number and the point.
 * calibrationText writes the stimulus, the kit, the raw measurements and the standard mappings as
 * INI text. image() packs that text: it prefixes the big-endian text length, deflates with zlib,
 * hashes the result with SHA3-256, then puts a 16-byte little-endian header and the digest in
 * front.
 */
#include "FactoryImage.h"

#include "CounterNoise.h"
#include "IniText.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <array>
#include <complex>
#include <cstring>

namespace ylm {
namespace {

using Complex = std::complex<double>;
using Trace = std::vector<Complex>;
using vtsim::VnaModel;

// Each point becomes 8 bytes: the real part, then the imaginary part, each as float32 bits in
// little-endian order whatever the host. For example, 1.0f (bits 0x3F800000) is written 00 00 80
// 3F. Both parts are narrowed from double to float.
std::vector<unsigned char> complexBytes(const Trace& trace)
{
    std::vector<unsigned char> out(trace.size() * 8);
    for (size_t i = 0; i < trace.size(); ++i) {
        const float parts[2] = {float(trace[i].real()), float(trace[i].imag())};
        for (int k = 0; k < 2; ++k) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &parts[k], 4);
            for (int b = 0; b < 4; ++b)
                out[i * 8 + size_t(k) * 4 + size_t(b)] =
                    static_cast<unsigned char>(bits >> (8 * b));
        }
    }
    return out;
}

// The factory's measurements, main and HDR receivers, in the calibration's MS order, and the
// switch and gamma terms of the thru.
struct Measured
{
    // Set 0 is the main receiver and set 1 the HDR receiver. MS 0-2 are port 1's short, open and
    // load, 3-5 are port 2's, 6-9 are the thru's four ratios and 10-11 are the isolation.
    std::array<std::array<Trace, 12>, 2> ms; // [set][MS index]
    std::array<Trace, 4> switchTerms;        // SwitchTermsFwd, SwitchTermsRev, GammaFwd, GammaRev
};

Measured measureFactory(const VnaModel& model)
{
    Measured out;
    // Every trace is sized to the grid before the loop writes into it by index.
    for (auto& set : out.ms) {
        for (Trace& t : set)
            t.resize(FactoryImage::points);
    }
    for (Trace& t : out.switchTerms)
        t.resize(FactoryImage::points);

    // Builds a connection with the same standard on both ports, written as name,name.
    const auto standard = [](const char* name) {
        return *VnaModel::parseConnection(std::string(name) + "," + name);
    };
    const VnaModel::Connection shorts = standard("short");
    const VnaModel::Connection opens = standard("open");
    const VnaModel::Connection loads = standard("load");
    const VnaModel::Connection thru = *VnaModel::parseConnection("thru");

    VnaModel::Conditions conditions;
    conditions.ifbwHz = model.factoryIfbwHz;
    conditions.sweepFaults = false;
    // Dividing by points - 1 puts the first point on startHz and the last exactly on stopHz.
    const double step = (FactoryImage::stopHz - FactoryImage::startHz) / (FactoryImage::points - 1);
    for (int i = 0; i < FactoryImage::points; ++i) {
        const double f = FactoryImage::startHz + step * i;
        // The source level is recomputed at each frequency, so the model's level curve enters
        // every measurement.
        conditions.sourceDbm = model.sourceLevelDbm(f, 0.0);
        // Restarts at 0 for each point and rises with each measure call, ten per point. The key
        // mixes it with the point index, so reordering the calls changes which noise each
        // measurement draws.
        int measurement = 0;
        auto measure = [&](int port, const VnaModel::Connection& c) {
            const std::uint64_t key = vtsim::CounterNoise::subKey(
                vtsim::CounterNoise::subKey(model.factoryNoiseKey, std::uint64_t(measurement++)),
                std::uint64_t(i));
            return model.measure(port, f, c, conditions, key);
        };
        const VnaModel::Connection* reflects[3] = {&shorts, &opens, &loads};
        for (int k = 0; k < 3; ++k) {
            // Both ports hold the same reflect standard, so one forward and one reverse
            // measurement cover port 1 and port 2.
            const auto forward = measure(0, *reflects[k]);
            const auto reverse = measure(1, *reflects[k]);
            for (int set = 0; set < 2; ++set) {
                const auto& w1 = forward.sets[set];
                const auto& w2 = reverse.sets[set];
                out.ms[set][k][i] = w1[1] / w1[0];     // port 1: b1 / a1
                out.ms[set][3 + k][i] = w2[2] / w2[3]; // port 2: b2 / a2
            }
        }
        const auto thruFwd = measure(0, thru);
        const auto thruRev = measure(1, thru);
        const auto isoFwd = measure(0, loads);
        const auto isoRev = measure(1, loads);
        for (int set = 0; set < 2; ++set) {
            const auto& f1 = thruFwd.sets[set];
            const auto& r1 = thruRev.sets[set];
            // The thru's four ratios: b1 / a1 and b2 / a1 when driving port 1, and b1 / a2 and b2
            // / a2 when driving port 2.
            out.ms[set][6][i] = f1[1] / f1[0];
            out.ms[set][7][i] = f1[2] / f1[0];
            out.ms[set][8][i] = r1[1] / r1[3];
            out.ms[set][9][i] = r1[2] / r1[3];
            // Isolation is b2 / a1 and b1 / a2, measured with loads on both ports.
            out.ms[set][10][i] = isoFwd.sets[set][2] / isoFwd.sets[set][0];
            out.ms[set][11][i] = isoRev.sets[set][1] / isoRev.sets[set][3];
        }
        // As the waves of data type 1 give them: t3 / t0, t0 / t3, t3 / t2, t0 / t1.
        const auto& w = thruFwd.sets[VnaModel::Main];
        const auto& v = thruRev.sets[VnaModel::Main];
        out.switchTerms[0][i] = w[3] / w[0];
        out.switchTerms[1][i] = v[0] / v[3];
        out.switchTerms[2][i] = w[3] / w[2];
        out.switchTerms[3][i] = v[0] / v[1];
    }
    return out;
}

void writeKit(IniText& ini, const VnaModel& model)
{
    ini.setInt("CalKit/Version", 1);
    ini.setString("CalKit/Description", "YLM700 factory standards");
    ini.setInt("CalKit/Connector", 5);
    int index = 1;
    // Standards are numbered from 1 in kit order. Apart from delay, C0 and L0, every standard gets
    // the same fixed fields.
    for (const VnaModel::Standard& s : model.kit) {
        const std::string at = "CalKit/Standards/" + std::to_string(index++) + "/";
        ini.setInt(at + "ID", s.id);
        ini.setInt(at + "Type", s.type);
        ini.setString(at + "Description", s.description);
        ini.setInt(at + "Gender", 0);
        const std::pair<const char*, double> values[] = {
            {"FMin", 0.0},  {"FMax", 999e9}, {"Delay", s.delayPs}, {"Loss", 0.0}, {"Z0", 50.0},
            {"C0", s.c0Ff}, {"C1", 0.0},     {"C2", 0.0},          {"C3", 0.0},   {"L0", s.l0Ph},
            {"L1", 0.0},    {"L2", 0.0},     {"L3", 0.0}};
        for (const auto& [key, value] : values)
            ini.setDouble(at + key, value);
    }
    ini.setInt("CalKit/Standards/size", int(model.kit.size()));
    // Kit positions are taken as short, open, load and thru (0-3), so the kit must hold at least
    // four standards.
    const std::pair<const char*, int> classes[] = {{"Open", model.kit[1].id},
                                                   {"Short", model.kit[0].id},
                                                   {"Load", model.kit[2].id},
                                                   {"Thru", model.kit[3].id}};
    // Each SOLT class lists a single standard, at entry 1/0, with size 1.
    for (const auto& [name, id] : classes) {
        const std::string at = std::string("CalKit/KitClasses/SOLT/") + name;
        ini.setInt(at + "/1/0", id);
        ini.setInt(at + "/size", 1);
    }
}

} // namespace

std::string FactoryImage::calibrationText(const VnaModel& model)
{
    IniText ini("Calibration");
    ini.setInt("Version", 1);
    ini.setInt("Stimulus/SweepType", 0);
    ini.setDouble("Stimulus/StartFreq", startHz);
    ini.setDouble("Stimulus/StopFreq", stopHz);
    // Centre and span come from the same bounds the measurement grid uses; for example, bounds of
    // 1e6 and 3e6 give a centre of 2e6 and a span of 2e6.
    ini.setDouble("Stimulus/CenterFreq", (startHz + stopHz) / 2.0);
    ini.setDouble("Stimulus/Span", stopHz - startHz);
    ini.setInt("Stimulus/SweepPoints", points);
    ini.setDouble("Stimulus/IFBW", model.factoryIfbwHz);
    ini.setInt("Stimulus/PowerConfig", 0);
    ini.setDouble("Stimulus/ManualAtten", 0.0);
    ini.setDouble("Stimulus/ManualPower", -20.0);
    ini.setBool("Stimulus/AvgEnabled", false);
    ini.setInt("Stimulus/AvgCount", 10);
    writeKit(ini, model);
    ini.setString("CalKitName", "YLM700 factory");
    ini.setDateTime("DateOfCal", dateSeconds);
    ini.setDouble("Temp", 25.0);
    ini.setInt("CalType", 0);
    ini.setInt("CalPort", 0);

    // The measurements run here, every time the text is built.
    const Measured m = measureFactory(model);
    for (int k = 0; k < 12; ++k) {
        // Twelve main traces go under MS0-MS11 and twelve HDR traces under MS_HDR0-MS_HDR11, each
        // points * 8 bytes long.
        ini.setBytes("MeasuredStandards/MS" + std::to_string(k), complexBytes(m.ms[0][k]));
        ini.setBytes("MeasuredStandards/MS_HDR" + std::to_string(k), complexBytes(m.ms[1][k]));
    }
    // Maps 0-5: the reflection standards of each port; 6: the thru.
    const int mapStandard[7] = {model.kit[0].id, model.kit[1].id, model.kit[2].id, model.kit[0].id,
                                model.kit[1].id, model.kit[2].id, model.kit[3].id};
    // Map k names the standard measured as MS k, so maps 3-5 repeat the short, open and load ids
    // for port 2.
    for (int k = 0; k < 7; ++k) {
        const std::string at = "MeasuredStandards/StdMap" + std::to_string(k) + "/Mapping/";
        ini.setInt(at + "1/Std", mapStandard[k]);
        ini.setInt(at + "1/Priority", 0);
        ini.setDouble(at + "1/StartFreq", 0.0);
        ini.setDouble(at + "1/StopFreq", 999e9);
        ini.setInt(at + "size", 1);
    }
    // Written in the same order that measureFactory fills switchTerms.
    const char* switchKeys[4] = {"SwitchTermsFwd", "SwitchTermsRev", "GammaFwd", "GammaRev"};
    for (int k = 0; k < 4; ++k)
        ini.setBytes(std::string("MeasuredStandards/") + switchKeys[k],
                     complexBytes(m.switchTerms[k]));
    return ini.text();
}

std::vector<unsigned char> FactoryImage::image(const VnaModel& model)
{
    const std::string text = calibrationText(model);
    // compressBound gives the worst-case deflated size, so the buffer is big enough before
    // compress2 reports the real size.
    uLongf packedSize = compressBound(uLong(text.size()));
    std::vector<unsigned char> payload(4 + packedSize);
    const std::uint32_t length = std::uint32_t(text.size());
    // The uncompressed length goes big-endian into the first four bytes; for example, 70000
    // (0x00011170) is written 00 01 11 70.
    for (int b = 0; b < 4; ++b)
        payload[size_t(b)] = static_cast<unsigned char>(length >> (8 * (3 - b)));
    // A failed deflate gives an empty image instead of a partial one.
    if (compress2(payload.data() + 4, &packedSize, reinterpret_cast<const Bytef*>(text.data()),
                  uLong(text.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    payload.resize(4 + packedSize);

    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digestSize = 0;
    // The digest covers the length prefix and the deflated text. A result of any size other than
    // 32 bytes also gives an empty image.
    if (EVP_Digest(payload.data(), payload.size(), digest.data(), &digestSize, EVP_sha3_256(),
                   nullptr) != 1 ||
        digestSize != 32)
        return {};

    // The byte is flipped after hashing, so the stored digest no longer matches the payload that
    // follows it.
    if (model.factoryCalCorrupt)
        payload[payload.size() / 2] ^= 0x5a;

    std::vector<unsigned char> out(16);
    // Four little-endian words: two zeros, the digest size (32) and the payload size. The whole
    // image is therefore 16 + 32 + payload bytes.
    const std::uint32_t head[4] = {0, 0, digestSize, std::uint32_t(payload.size())};
    for (int w = 0; w < 4; ++w) {
        for (int b = 0; b < 4; ++b)
            out[size_t(w) * 4 + size_t(b)] = static_cast<unsigned char>(head[w] >> (8 * b));
    }
    out.insert(out.end(), digest.begin(), digest.begin() + digestSize);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

} // namespace ylm
