// The bench built into the program: what a station has when no bench file is named.
#include "BenchFile.h"

namespace vtsim {

// The text is a string literal with static storage, so a caller may keep the pointer for the whole
// run without copying it.
const char* BenchFile::builtInText()
{
    // A raw string with the delimiter json, so the quotes inside need no escaping and the text
    // ends only at the closing delimiter. Curve-like keys appear either as one number or as an
    // array of [Hz, dB] pairs. Numbers such as 6e9 use exponent form, which JSON allows. The
    // faults, paths, setups and noise-floor entries are empty, so this bench starts without any of
    // them. Any edit must stay strict JSON: the reader in JsonValue.cpp rejects comments and
    // trailing commas.
    return R"json({
  "seed": 20240611,
  "measurementNoiseDb": 0.02,
  "defaultNoiseFloorDbmHz": -174,
  "duts": {
    "KR":     [ { "serial": 80110, "type": 1, "firmware": "327",
                  "receiver": { "danlDbmHz": [[1e6, -155], [10e6, -160], [6e9, -160], [8e9, -157]],
                                "amplitudeErrorDb": [[1e6, 0.1], [1e9, 0.05], [8e9, -0.1]],
                                "iip3Dbm": 15, "iip2Dbm": 45, "compressionDbm": 5,
                                "imageOffsetHz": 0, "loLeakageDbm": -110,
                                "phaseNoiseDbcHz": [[10, -80], [100, -95], [1e3, -105], [1e4, -112],
                                                    [1e5, -120], [1e6, -140], [1e7, -150]] } } ],
    "QDX":    [ { "serial": 78001, "firmware": "2.0.4", "address": "192.168.2.10",
                  "receivers": { "ch0": { "danlDbmHz": -160 }, "ch1": { "danlDbmHz": -160 },
                                 "ch2": { "danlDbmHz": -160 }, "ch3": { "danlDbmHz": -160 } } } ],
    "ZD":     [ { "serial": 60021, "firmware": "1.6.0", "address": "COM12" } ],
    "JDLT":   [ { "serial": 70007, "firmware": "1.0.0", "port": "jdlt" } ],
    "TWX":    [ { "serial": 30030003, "type": 0, "firmware": "1.1.2", "address": "COM7" } ],
    "LT":     [ { "serial": 12045, "type": 1, "firmware": "4.0.1",
                  "receiver": { "danlDbmHz": -158, "amplitudeErrorDb": 0.1 } } ],
    "MZ":     [ { "serial": 70342, "type": 0, "firmware": "5.3.0",
                  "receiver": { "danlDbmHz": [[1e6, -155], [10e6, -160], [20e9, -158]],
                                "amplitudeErrorDb": [[1e6, 0.1], [1e9, 0.0], [20e9, 0.15]],
                                "hasPreselector": true, "imageOffsetHz": 0,
                                "phaseNoiseDbcHz": [[10, -80], [100, -95], [1e3, -105], [1e4, -112],
                                                    [1e5, -120], [1e6, -140], [1e7, -150]] } } ],
    "NV":     [ { "serial": 29011, "firmware": "3.4.1",
                  "receiver": { "danlDbmHz": -160, "amplitudeErrorDb": 0.05,
                                "phaseNoiseDbcHz": [[10, -80], [100, -95], [1e3, -105], [1e4, -112],
                                                    [1e5, -120], [1e6, -140], [1e7, -150]] } } ],
    "HW":     [ { "serial": 17005, "type": 1, "firmware": "2.1.0" } ],
    "YLM700": [ { "serial": 70015, "firmware": "1.4.2" } ],
    "XKD37":  [ { "serial": 37008, "firmware": "1.2.0" } ],
    "XKD":    [ { "serial": 90080027, "type": 1, "firmware": "1030" } ]
  },
  "instruments": [
    { "address": "GPIB0::19::INSTR", "kind": "signalGenerator", "model": "N5181A",
      "identity": "Agilent Technologies, N5181A, MY48180415, A.01.80",
      "port": "sigGen", "maxFrequencyHz": 6e9 },
    { "address": "GPIB0::20::INSTR", "kind": "signalGenerator", "model": "83650B",
      "identity": "HEWLETT-PACKARD,83650B,3844A00476,REV 10.0",
      "port": "sigGen2", "maxFrequencyHz": 50e9 },
    { "address": "GPIB0::10::INSTR", "kind": "functionGenerator", "model": "33120A",
      "identity": "HEWLETT-PACKARD,33120A,0,7.0-5.0-1.0",
      "port": "funcGen", "maxFrequencyHz": 15e6 },
    { "address": "GPIB0::13::INSTR", "kind": "powerMeter", "model": "E4418B",
      "identity": "Agilent Technologies,E4418B,GB43312240,A1.08.00", "port": "powMet" },
    { "address": "GPIB0::18::INSTR", "kind": "spectrumAnalyzer", "model": "8563EC",
      "identity": "", "port": "specAn", "maxFrequencyHz": 26.5e9,
      "properties": { "serial": "US43320318", "id": "HP8563EC", "preselectorErrorDb": "3" } },
    { "address": "GPIB0::16::INSTR", "kind": "networkAnalyzer", "model": "E8364A",
      "identity": "Agilent Technologies,E8364A,US41000231,A.07.50.67", "port": "vna",
      "maxFrequencyHz": 50e9, "properties": { "minFrequencyHz": "10e6" } },
    { "address": "GPIB0::17::INSTR", "kind": "phaseNoiseAnalyzer", "model": "E5052B",
      "identity": "Agilent Technologies,E5052B,MY46000612,A.03.00", "port": "pna" },
    { "address": "GPIB0::22::INSTR", "kind": "multimeter", "model": "34401A",
      "identity": "HEWLETT-PACKARD,34401A,0,11-5-2", "port": "mm",
      "properties": { "probe": "ZD:60021" } },
    { "address": "GPIB0::28::INSTR", "kind": "microwaveSwitch", "model": "8769M",
      "identity": "", "port": "switch" },
    { "address": "USB0::0x2A8D::0x2C18::MY55410001::0::INSTR", "kind": "usbPowerSensor",
      "model": "U2002A", "identity": "Keysight Technologies,U2002A,MY55410001,A1.03.05",
      "port": "usbPowSens" },
    { "address": "USB0::0x2A8D::0x2C18::MY55410002::0::INSTR", "kind": "usbPowerSensor",
      "model": "U2002A", "identity": "Keysight Technologies,U2002A,MY55410002,A1.03.05",
      "port": "usbPowSens2" },
    { "address": "USB0::0x2A8D::0x4B01::MY56110001::0::INSTR", "kind": "usbPowerSensor",
      "model": "U2055XA", "identity": "Keysight Technologies,U2055XA,MY56110001,A1.01.04",
      "port": "usbPowSens" },
    { "address": "USB0::0x2A8D::0x4B01::MY56110002::0::INSTR", "kind": "usbPowerSensor",
      "model": "U2055XA", "identity": "Keysight Technologies,U2055XA,MY56110002,A1.01.04",
      "port": "usbPowSens2" }
  ],
  "serialPorts": [
    { "name": "COM7", "description": "USB Serial Port", "manufacturer": "FTDI",
      "vendorId": 1027, "productId": 24577, "attached": "TWX:30030003" },
    { "name": "COM12", "description": "ZD600 Virtual COM Port", "manufacturer": "ZD",
      "vendorId": 15067, "productId": 260, "attached": "ZD:60021" }
  ],
  "fixtures": {
    "vorta":   { "present": true, "number": 4 },
    "sp6t":    { "present": true },
    "ag8769m": { "present": true, "properties": { "address": "GPIB0::28::INSTR" } }
  },
  "paths": [],
  "setups": {},
  "switches": [
    { "name": "vorta", "common": "vorta.common",
      "throws": [ { "port": "vorta.t1", "lossDb": 1.0 }, { "port": "vorta.t2", "lossDb": 1.0 },
                  { "port": "vorta.t3", "lossDb": 1.0 }, { "port": "vorta.t4", "lossDb": 1.0 } ] },
    { "name": "sp6t", "common": "sp6t.common",
      "throws": [ { "port": "sp6t.t1", "lossDb": 0.5 }, { "port": "sp6t.t2", "lossDb": 0.5 },
                  { "port": "sp6t.t3", "lossDb": 0.5 }, { "port": "sp6t.t4", "lossDb": 0.5 },
                  { "port": "sp6t.t5", "lossDb": 0.5 }, { "port": "sp6t.t6", "lossDb": 0.5 } ] },
    { "name": "TWX:30030003", "common": "dut.common",
      "throws": [ { "port": "dut.throw1", "lossDb": 0.8 }, { "port": "dut.throw2", "lossDb": 0.8 },
                  { "port": "dut.throw3", "lossDb": 0.8 }, { "port": "dut.throw4", "lossDb": 0.8 },
                  { "port": "dut.throw5", "lossDb": 0.8 }, { "port": "dut.throw6", "lossDb": 0.8 },
                  { "port": "dut.throw7", "lossDb": 0.8 }, { "port": "dut.throw8", "lossDb": 0.8 } ] },
    { "name": "ag8769m", "common": "ag8769m.common",
      "throws": [ { "port": "ag8769m.ch1", "lossDb": 0.4 }, { "port": "ag8769m.ch2", "lossDb": 0.4 },
                  { "port": "ag8769m.ch3", "lossDb": 0.4 }, { "port": "ag8769m.ch4", "lossDb": 0.4 },
                  { "port": "ag8769m.ch5", "lossDb": 0.4 }, { "port": "ag8769m.ch6", "lossDb": 0.4 },
                  { "port": "ag8769m.ch7", "lossDb": 0.4 }, { "port": "ag8769m.ch8", "lossDb": 0.4 },
                  { "port": "ag8769m.ch9", "lossDb": 0.4 } ] }
  ],
  "sources": [
    { "id": "JDLT:70007", "port": "jdlt", "frequencyHz": 100e6, "levelDbm": 7,
      "phaseNoiseDbcHz": [[10, -110], [100, -135], [1e3, -155], [1e4, -165], [1e5, -170]] }
  ],
  "supplies": { "ZD:60021": { "voltageV": 0, "currentA": 0 } },
  "noiseFloors": {},
  "vnaCalSets": [
    { "name": "ZD600_FC_Splitter_Test", "guid": "{5D1A6C2E-0001-4C1B-9A21-000000000001}",
      "startHz": 10e6, "stopHz": 40e9, "points": 200, "ageDays": 1 },
    { "name": "TWX70_FC_Port_Test", "guid": "{5D1A6C2E-0002-4C1B-9A21-000000000002}",
      "startHz": 250e6, "stopHz": 44e9, "points": 176, "ageDays": 1 },
    { "name": "TWX3_FC_Port_Test", "guid": "{5D1A6C2E-0003-4C1B-9A21-000000000003}",
      "startHz": 50e6, "stopHz": 8e9, "points": 160, "ageDays": 1 },
    { "name": "MZ860_FC_VSWR_Test", "guid": "{5D1A6C2E-0004-4C1B-9A21-000000000004}",
      "startHz": 45e6, "stopHz": 43.5e9, "points": 801, "ageDays": 1 }
  ],
  "faults": []
})json";
}

} // namespace vtsim
