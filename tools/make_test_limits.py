#!/usr/bin/env python3
"""Writes the shipped test-limit files (test_limits/<model>.json) from the value table below.

Each file is one JSON array; each element names a limits key, its values in the order the tests
read them, and a "meaning" text for whoever tunes the values (the program ignores it). Kinds that
share a model text share one file, which holds the entries of the larger test list.

    tools/make_test_limits.py           rewrite the files in test_limits/
    tools/make_test_limits.py --check   exit 1 when a file differs from the table or is stray
"""

import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "test_limits"


def entry(name, limits, meaning, **extra):
    return {"name": name, "limits": list(limits), "meaning": meaning, **extra}


# --- Entries shared by several models --------------------------------------------------------

def timebase(ppm):
    return entry("timebase", [ppm], "allowed timebase error, +/- ppm")


PHASE_NOISE_RECEIVER = [-50.0, -75.0, -88.0, -95.0, -105.0, -125.0]
PHASE_NOISE_RECEIVER_MEANING = "max dBc/Hz at 10 Hz, 100 Hz, 1 kHz, 10 kHz, 100 kHz, 1 MHz offset"


# --- KR80 spectrum analyzers (9 kHz - 6 GHz) -------------------------------------------------

def kr80_common():
    return [
        timebase(1.0),
        entry("amplitude_accuracy_lo", [2.0], "allowed deviation, +/- dB"),
        entry("amplitude_accuracy_hi", [2.0], "allowed deviation, +/- dB"),
        entry("compression", [1.0], "allowed compression at +10 dBm input, dB"),
        entry("phase_noise", [-118.0, -98.0, -88.0, -82.0, -72.0],
              "max dBc/Hz at 1 MHz, 100 kHz, 10 kHz, 1 kHz, 100 Hz offset from 1 GHz"),
        entry("lo_leakage", [-60.0], "max LO level at the RF input, dBm"),
    ]


KR80A = kr80_common() + [
    entry("danl", [-120.0, -128.0, -133.0, -140.0],
          "max dBm/Hz up to 100 kHz, up to 200 kHz, up to 300 kHz, above 300 kHz"),
    entry("residuals", [-90.0], "max residual level, dBm"),
]

KR80_DANL_BANDS = entry(
    "danl", [-125.0, -140.0, -155.0],
    "max dBm/Hz 9-500 kHz, from 500 kHz, base of the high band (+1.1 dB per GHz)")

KR80C = kr80_common() + [
    KR80_DANL_BANDS,
    entry("residuals", [-100.0, -90.0],
          "max residual level, dBm: normal units, units of the listed serial ranges"),
    entry("sfdr", [-55.0], "max spur relative to the carrier, dBc"),
    entry("third_order_intercept", [60.0],
          "worst product must stay below -10 dBm minus this value (reported as -value dBc)"),
]

KR80D = kr80_common() + [
    KR80_DANL_BANDS,
    entry("residuals", [-95.0], "max residual level, dBm"),
    entry("sfdr", [-55.0], "max spur relative to the carrier, dBc"),
    entry("ip2", [30.0, 20.0], "min IP2 - 10 dB, dBm: general, products from 30 to 130 MHz"),
    entry("ip3", [5.0], "min IP3, dBm"),
]

# --- LT390 (12.4 GHz) and LT12 (4.4 GHz) analyzers -------------------------------------------

LT390 = [
    timebase(1.0),
    entry("amplitude_accuracy_lo", [1.4], "allowed deviation, +/- dB"),
    entry("amplitude_accuracy_hi", [2.4, 1.4],
          "allowed deviation, +/- dB: from 6 GHz, below 6 GHz"),
    entry("amplitude_accuracy_broadband", [2.9, 1.9],
          "allowed deviation, +/- dB: from 6 GHz, below 6 GHz"),
    entry("if_amplitude_response", [1.4], "allowed deviation across the IF, +/- dB"),
    entry("phase_noise", [-67.0, -75.0, -82.0, -82.0, -105.0],
          "max dBc/Hz at 100 Hz, 1 kHz, 10 kHz, 100 kHz, 1 MHz offset"),
    entry("danl", [-129.0, -134.0, -147.0, -149.0, -145.0, -152.0, -151.0, -147.0],
          "max dBm/Hz for bands from 11 GHz, 8 GHz, 7 GHz, 5.5 GHz, 3 GHz, 100 MHz, 10 MHz, 1 MHz"),
    entry("residuals", [-100.0, -93.0, -82.0, -85.0],
          "max dBm up to 10 MHz, to 8 GHz, to 11 GHz, above 11 GHz"),
]

LT12_COMMON = [
    timebase(1.0),
    entry("compression", [1.4], "allowed deviation at +10 dBm input, +/- dB"),
    entry("phase_noise", [-70.0, -78.0, -81.0, -90.0],
          "max dBc/Hz at 100 Hz, 1 kHz, 10 kHz, 100 kHz offset"),
    entry("residuals", [-80.0], "max residual level, dBm"),
]

LT12A = LT12_COMMON + [
    entry("amplitude_accuracy_lo", [1.5, 1.5, 1.5, 1.5, 2.0],
          "allowed deviation, +/- dB, per reference level -30 ... +10 dBm"),
    entry("amplitude_accuracy_hi", [1.5, 1.5, 1.5, 1.5, 1.5, 2.0],
          "allowed deviation, +/- dB, per reference level -40 ... +10 dBm"),
    entry("danl", [-123.0, -133.0, -138.0, -138.0, -138.0, -138.0, -148.0, -138.0, -124.0],
          "max dBm/Hz: 10-100 Hz, 100 Hz-1 kHz, 1-200 kHz, 200-350 kHz, 350-500 kHz, "
          "0.5-10 MHz, 10-100 MHz, 0.1-1 GHz, 1-4.4 GHz"),
]

LT12B = LT12_COMMON + [
    entry("amplitude_accuracy_lo", [1.5, 2.0],
          "allowed deviation, +/- dB: reference levels up to 0 dBm, +10 dBm"),
    entry("amplitude_accuracy_hi", [1.5, 2.0],
          "allowed deviation, +/- dB: reference levels up to 0 dBm, +10 dBm"),
    entry("danl",
          [-123.0, -133.0, -138.0, -138.0, -138.0, -138.0, -148.0, -138.0, -124.0, -122.0, -120.0],
          "max dBm/Hz: 10-100 Hz, 0.1-10 kHz, 10-200 kHz, 200-350 kHz, 350-500 kHz, "
          "0.5-10 MHz, 10-100 MHz, 0.1-1 GHz, 1-2.6 GHz, 2.6-3.3 GHz, 3.3-4.4 GHz"),
]

# --- Receivers -------------------------------------------------------------------------------

QDX7800 = [
    entry("phase_noise", PHASE_NOISE_RECEIVER, PHASE_NOISE_RECEIVER_MEANING),
    entry("danl", [-135.0, -150.0, -147.0, -143.0, -138.0],
          "max dBm/Hz below 50 MHz, 2.7 GHz, 12 GHz, 18 GHz, above"),
    entry("residuals", [-90.0], "max residual level, dBm"),
    timebase(1.0),
    entry("spurious", [-65.0, -60.0, -55.0, -50.0],
          "max dBc in the windows 0.1-2.5 MHz, 2.5 MHz-5.5 GHz, 5.5-8 GHz, 8-20 GHz"),
    entry("amplitude_accuracy", [2.0, 3.0], "allowed deviation, +/- dB: below 6 GHz, above"),
    entry("ip2", [25.0, 20.0, 15.0], "min IP2, dBm: products below 7 GHz, 9 GHz, above"),
    entry("ip3", [5.0, 8.0, 5.0], "min IP3, dBm: below 3 GHz, 9 GHz, above"),
    entry("lo_leakage", [-80.0, -75.0, -70.0], "max dBm: RF below 5 GHz, 12 GHz, above"),
    entry("vsg_amplitude", [1.5], "allowed generator level deviation, +/- dB"),
    entry("iq_imbalance", [-30.0, -35.0], "max image, dBc: below 500 MHz, from 500 MHz"),
    entry("carrier_feedthrough", [-35.0], "max carrier feedthrough, dBc"),
]

MZ700 = [
    timebase(1.0),
    entry("amplitude_accuracy_lo", [2.0], "allowed deviation, +/- dB"),
    entry("amplitude_accuracy_hi", [2.0, 3.0], "allowed deviation, +/- dB: below 6 GHz, above"),
    entry("preselector_accuracy", [2.0, 3.0], "allowed deviation, +/- dB: below 6 GHz, above"),
    entry("phase_noise", PHASE_NOISE_RECEIVER, PHASE_NOISE_RECEIVER_MEANING),
    entry("spurious", [-60.0, -55.0, -50.0], "max dBc: below 6 GHz, 10 GHz, above"),
    entry("ip2", [30.0, 25.0, 20.0, 15.0],
          "min IP2, dBm: products below 2 GHz, 11 GHz, 15 GHz (13.5 GHz on HMC862 units), above"),
    entry("ip3", [5.0, 8.0, 10.0, 5.0], "min IP3, dBm: below 4 GHz, 6 GHz, 14 GHz, above"),
    entry("danl", [-150.0, -155.0, -153.0, -150.0, -146.0, -140.0],
          "max dBm/Hz below 700 MHz, 2.7 GHz, 4.5 GHz, 8.5 GHz, 15 GHz, above; "
          "post_rev_l replaces the last on units with the HMC862 part",
          post_rev_l=-145.0),
    entry("residuals", [-95.0, -90.0, -85.0], "max dBm per residual range"),
    entry("lo_leakage", [-80.0, -75.0, -70.0, -65.0],
          "max dBm: RF below 5 GHz, 10 GHz, 18 GHz, above"),
]

NV290 = [
    timebase(1.0),
    entry("amplitude_accuracy_lo", [2.0], "allowed deviation, +/- dB"),
    entry("amplitude_accuracy_hi", [2.0], "allowed deviation, +/- dB"),
    entry("phase_noise", PHASE_NOISE_RECEIVER, PHASE_NOISE_RECEIVER_MEANING),
    entry("spurious", [-55.0], "max dBc"),
    entry("ip2", [30.0, 25.0, 20.0], "min IP2, dBm: products below 500 MHz, 13 GHz, above"),
    entry("ip3", [5.0, 5.0, 0.0], "min IP3, dBm: below 2.8 GHz, 5.4 GHz, above"),
    entry("danl", [-140.0, -152.0, -150.0, -146.0, -142.0],
          "max dBm/Hz below 50 MHz, 1 GHz, 4.5 GHz, 12 GHz, above"),
    entry("residuals", [-90.0], "max residual level, dBm"),
    entry("lo_leakage", [-80.0, -75.0, -70.0, -65.0],
          "max dBm: LO up to 5 GHz, 10 GHz, 12.2 GHz, above"),
]

# The IF-output kinds read the same file as their base kind; it holds their extra entries.
MZ860 = [
    timebase(1.0),
    entry("amplitude_accuracy_lo", [2.0], "allowed deviation, +/- dB"),
    entry("amplitude_accuracy_hi", [2.0, 3.0], "allowed deviation, +/- dB: below 6 GHz, above"),
    entry("preselector_accuracy", [2.0, 3.0], "allowed deviation, +/- dB: below 6 GHz, above"),
    entry("phase_noise_low", PHASE_NOISE_RECEIVER, PHASE_NOISE_RECEIVER_MEANING),
    entry("phase_noise_high", [-105.0, -120.0],
          "max dBc/Hz at 1 MHz and 10 MHz offset from 20 GHz"),
    entry("danl", [-140.0, -152.0, -148.0, -146.0, -140.0],
          "max dBm/Hz below 160 MHz, 2.2 GHz, 24 GHz (+0.5 dB/GHz above), 36 GHz, "
          "above (+1.1 dB/GHz)"),
    entry("residuals", [-95.0, -90.0, -85.0], "max dBm per residual range"),
    entry("spurious", [-60.0, -50.0], "max dBc: 1 MHz-6 GHz, 6-43.5 GHz"),
    entry("ip2", [35.0, 45.0, 30.0], "min IP2, dBm: products below 20 GHz, 24 GHz, above"),
    entry("ip3", [5.0, 10.0, 8.0], "min IP3, dBm: below 4 GHz, 6 GHz, above"),
    entry("lo_leakage", [-75.0, -70.0, -65.0], "max dBm: RF below 6 GHz, 24 GHz, above"),
    entry("vswr", [1.8, 2.0, 2.5], "max VSWR below 10 GHz, 10-20 GHz, from 20 GHz"),
    entry("if_output_amplitude", [-25.0, -30.0],
          "min IF level, dBm: inputs up to 40 GHz, above"),
    entry("if_output_image_response", [-35.0, -30.0],
          "max image, dBc: inputs up to 40 GHz, above"),
]

# --- Generators and the network analyzer -----------------------------------------------------

HW = [
    timebase(1.0),
    entry("amplitude", [2.0], "allowed level error, +/- dB"),
]

YLM700 = [
    entry("uncorrected_error_terms", [-8.0, -5.0],
          "max raw directivity and match, dB: below 24 GHz, from 24 GHz"),
    timebase(1.0),
    entry("spurious", [-50.0, -45.0], "max nonharmonic spur, dBc: below 8 GHz, from 8 GHz"),
    entry("source_power", [1.5, 2.0], "allowed source power deviation, +/- dB: below 8 GHz, above"),
    entry("trace_noise", [0.01], "max RMS trace noise, dB"),
    entry("dynamic_range", [-110.0, -100.0, -90.0, -80.0],
          "max isolation trace, dB: 0.1-2 GHz; 2-8 and 10.1-26.5 GHz; 26.5-32 GHz; "
          "below 0.1, 8-10.1 and from 32 GHz"),
    entry("gage_connector", [0.003], "allowed pin protrusion or recession, +/- inches"),
]

XKD37A = [
    timebase(5.0),
    entry("amplitude", [2.0], "allowed level error, +/- dB"),
    entry("modulation_relative_amplitude", [1.0],
          "allowed modulated minus CW level difference, +/- dB"),
    entry("thd", [3.0, 1.0], "max distortion, percent: AM, FM"),
    entry("pulse_ratio", [40.0], "min pulse on/off ratio, dB"),
]

XKD = [
    timebase(1.0),
    entry("amplitude", [2.0], "allowed level error, +/- dB"),
    entry("if_flatness", [0.5, 1.0], "allowed deviation, +/- dB: offsets below 10 MHz, from 10 MHz"),
    entry("harmonics", [-30.0], "max harmonic, dBc"),
    entry("image_response_narrow", [-40.0], "max image over 20 MHz bandwidth, dBc"),
    entry("image_response_full", [-35.0], "max image over 40 MHz bandwidth, dBc"),
    entry("carrier_feedthrough", [-40.0], "max carrier feedthrough, dBc"),
    entry("spurious", [-50.0], "max spur with modulation on, dBc"),
    entry("phase_noise", [-90.0], "max dBc/Hz at 10 kHz and 100 kHz offset from 1 GHz"),
    entry("evm", [3.0, 4.0, 3.0, 4.0, 2.5],
          "max EVM, percent: QAM16 below 3 GHz, from 3 GHz, QPSK below 3 GHz, from 3 GHz, "
          "QAM16 at 1 GHz with 1 MHz symbol rate"),
    entry("adjacent_channel_power_ratio", [-40.0, -35.0],
          "max adjacent channel power, dBc: up to 3 GHz, above"),
]

# --- Fixtures and systems --------------------------------------------------------------------

ZD600 = [
    entry("supply_voltage_accuracy", [50.0], "allowed supply voltage error, +/- mV"),
    entry("tune_voltage_accuracy", [20.0], "allowed tune voltage error, +/- mV"),
    entry("voltage_readback_accuracy", [50.0], "allowed voltage readback error, +/- mV"),
    entry("current_readback_accuracy", [10.0], "allowed current readback error, +/- mA"),
    entry("rf_port", [1.0, 0.1, 1.8, 2.2],
          "insertion loss at 0 GHz (dB), loss slope (dB/GHz), max VSWR up to 20 GHz, above"),
]

PHASE_NOISE_TEST_SYSTEM = [
    entry("phase_noise_accuracy", [2.0], "allowed reading error around -100 dBc/Hz, +/- dB"),
    entry("phase_noise_sensitivity", [-130.0, -150.0, -160.0, -165.0, -165.0],
          "max noise floor, dBc/Hz at 1 kHz, 10 kHz, 100 kHz, 1 MHz, 10 MHz offset"),
]

JDLT7 = [
    entry("frequency_range", [1000.0], "required adjustment each side of 1 GHz, Hz"),
    entry("output_power", [1.0], "allowed deviation from +10 dBm, +/- dB"),
    entry("phase_noise", [-70.0, -100.0, -125.0, -140.0, -150.0, -155.0],
          "max dBc/Hz at 10 Hz, 100 Hz, 1 kHz, 10 kHz, 100 kHz, 1 MHz offset"),
    entry("spectral_purity", [-30.0, -60.0], "max harmonic, dBc; max other peak, dBc"),
]

TWX70 = [
    entry("port", [1.8, 1.0, 60.0, 50.0, 40.0],
          "max VSWR; loss base dB (+0.5 dB/GHz); min isolation dB below 2.5 GHz, "
          "2.5-5 GHz, from 5 GHz"),
]

TWX3 = [
    entry("port", [1.5, 1.8, 0.8, 60.0, 50.0],
          "max VSWR below 2.5 GHz, from 2.5 GHz; loss base dB (+0.5 dB/GHz); "
          "min isolation dB below 2.5 GHz, from 2.5 GHz"),
]

# File name (model text in lower case, blanks as "_") -> entries.
FILES = {
    "kr80a": KR80A,
    "kr80c": KR80C,
    "kr80d": KR80D,
    "qdx7800": QDX7800,
    "zd600": ZD600,
    "phase_noise_test_system": PHASE_NOISE_TEST_SYSTEM,
    "jdlt-7": JDLT7,
    "twx3": TWX3,
    "twx70": TWX70,
    "lt12a": LT12A,
    "lt12b": LT12B,
    "lt390a": LT390,
    "lt390b": LT390,
    "mz700a": MZ700,
    "mz700b": MZ700,
    "mz700c": MZ700,
    "mz860b": MZ860,
    "mz860c": MZ860,
    "nv290": NV290,
    "hw17a": HW,
    "hw380a": HW,
    "ylm700": YLM700,
    "xkd37a": XKD37A,
    "xkd80a": XKD,
    "xkd900a": XKD,
}


def render(entries):
    names = [e["name"] for e in entries]
    duplicates = {n for n in names if names.count(n) > 1}
    if duplicates:
        raise SystemExit(f"duplicate limits names: {sorted(duplicates)}")
    lines = ",\n".join("    " + json.dumps(e) for e in entries)
    return "[\n" + lines + "\n]\n"


def main(argv):
    check = "--check" in argv[1:]
    stale = []
    for stem, entries in FILES.items():
        path = OUT / f"{stem}.json"
        text = render(entries)
        if check:
            if not path.exists() or path.read_text(encoding="utf-8") != text:
                stale.append(path.name)
        else:
            path.write_text(text, encoding="utf-8")
    stray = sorted(p.name for p in OUT.glob("*.json") if p.stem not in FILES)
    if check:
        for name in stale:
            print(f"test_limits/{name} differs from tools/make_test_limits.py", file=sys.stderr)
        for name in stray:
            print(f"test_limits/{name} is not made by tools/make_test_limits.py", file=sys.stderr)
        return 1 if stale or stray else 0
    for name in stray:
        print(f"note: test_limits/{name} is not made by this script", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
