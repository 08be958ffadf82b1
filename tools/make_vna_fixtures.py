#!/usr/bin/env python3
"""Writes the network-analyzer file fixtures of the unit tests.

Each fixture is an INI file in the settings store's own notation (byte arrays, date-times,
arrays and quoting as the store writes them) with a plain listing beside it of what a reader must
find in it. Only the Python standard library is used, so the fixtures never come from the code
they test.

    make_vna_fixtures.py OUTDIR          write the fixtures into OUTDIR
    make_vna_fixtures.py --check DIR     fail when DIR differs from freshly written fixtures
"""

import datetime
import filecmp
import math
import os
import struct
import sys
import tempfile

# ---------------------------------------------------------------------------------------------
# The settings store's INI notation


def escape(text):
    """A value as the store writes it: C-like escapes, \\xHH for control and non-ASCII code
    units, a hex digit right after \\0 or \\xHH escaped too, quotes when the value holds , ; =
    or begins or ends with a space."""
    out = []
    needs_quotes = False
    escape_next_if_hex = False
    letters = {0x07: 'a', 0x08: 'b', 0x0C: 'f', 0x0A: 'n', 0x0D: 'r', 0x09: 't', 0x0B: 'v'}
    for ch in text:
        code = ord(ch)
        if ch in ';,=':
            needs_quotes = True
        if escape_next_if_hex and ch in '0123456789abcdefABCDEF':
            out.append('\\x%x' % code)
            continue
        escape_next_if_hex = False
        if code == 0:
            out.append('\\0')
            escape_next_if_hex = True
        elif code in letters:
            out.append('\\' + letters[code])
        elif ch in '"\\':
            out.append('\\' + ch)
        elif code <= 0x1F or code >= 0x7F:
            out.append('\\x%x' % code)
            escape_next_if_hex = True
        else:
            out.append(ch)
    result = ''.join(out)
    if needs_quotes or result.startswith(' ') or result.endswith(' '):
        result = '"' + result + '"'
    return result


def byte_array(data):
    return escape('@ByteArray(' + data.decode('latin-1') + ')')


def date_time(value):
    """A UTC date-time as the store streams it: variant type 16, not null, Julian day (int64),
    milliseconds of the day (uint32), time spec 1 (UTC), all big-endian."""
    day = value.date().toordinal() + 1721425
    ms = ((value.hour * 60 + value.minute) * 60 + value.second) * 1000 + value.microsecond // 1000
    data = struct.pack('>IBqIB', 16, 0, day, ms, 1)
    return escape('@DateTime(' + data.decode('latin-1') + ')')


def number(value):
    if isinstance(value, bool):
        return 'true' if value else 'false'
    if isinstance(value, int):
        return str(value)
    if value == int(value) and abs(value) < 1e15:
        return str(int(value))
    return repr(value)


def f32(value):
    return struct.unpack('<f', struct.pack('<f', value))[0]


def complex_bytes(trace):
    return b''.join(struct.pack('<ff', re, im) for re, im in trace)


def double_bytes(values):
    return b''.join(struct.pack('<d', v) for v in values)


class Ini:
    """Sections of raw key = value lines, written in the order they were set."""

    def __init__(self):
        self.sections = {}

    def raw(self, section, key, text):
        """Sets a key; one set before keeps its place and takes the new text."""
        lines = self.sections.setdefault(section, [])
        for i, (old, _) in enumerate(lines):
            if old == key:
                lines[i] = (key, text)
                return
        lines.append((key, text))

    def value(self, section, key, value):
        text = escape(value) if isinstance(value, str) else number(value)
        self.raw(section, key, text)

    def text(self):
        blocks = []
        for section, lines in self.sections.items():
            block = ['[%s]' % section] + ['%s=%s' % line for line in lines]
            blocks.append('\n'.join(block) + '\n')
        return '\n'.join(blocks)


# ---------------------------------------------------------------------------------------------
# The records a reader must produce, with the defaults of the program


def default_stimulus():
    return {'SweepType': 0, 'StartFreq': 40e6, 'StopFreq': 40e9, 'CenterFreq': 20.02e9,
            'Span': 39.96e9, 'SweepPoints': 201, 'IFBW': 20000.0, 'PowerConfig': 0,
            'ManualAtten': 0.0, 'ManualPower': -20.0, 'AvgEnabled': False, 'AvgCount': 10}


STIMULUS_KEYS = list(default_stimulus())

STANDARD_DOUBLES = ['FMin', 'FMax', 'Delay', 'Loss', 'Z0', 'C0', 'C1', 'C2', 'C3',
                    'L0', 'L1', 'L2', 'L3']


def default_standard():
    standard = {'ID': 0, 'Type': 0, 'Description': '', 'Gender': 0}
    standard.update({key: 0.0 for key in STANDARD_DOUBLES})
    standard.update({'FMax': 999e9, 'Z0': 50.0, 'DataFileName': '', 'DataFreqs': [],
                     'DataReflectOnly': True, 'S11': [], 'S21': [], 'S12': [], 'S22': []})
    return standard


CLASSES = ['Open', 'Short', 'Load', 'Thru']


def default_kit():
    kit = {'name': '', 'Description': 'Enter description here', 'Connector': 5, 'standards': []}
    kit.update({c: [] for c in CLASSES})
    return kit


def default_record():
    return {'stimulus': default_stimulus(), 'name': '', 'DateOfCal': None, 'Temp': 0.0,
            'CalType': 0, 'CalPort': 0, 'calKit': default_kit(), 'valid': True,
            'correctionOn': False, 'interpolated': False,
            'solMeasured': [[]] * 3, 'solMaps': [[]] * 3,
            'measured': [[]] * 12, 'measuredHdr': [[]] * 12, 'stdMaps': [[]] * 7,
            'solTerms': [[]] * 3, 'terms': [[]] * 12, 'hdrTerms': [[]] * 12,
            'SwitchTermsFwd': [], 'SwitchTermsRev': [], 'GammaFwd': [], 'GammaRev': []}


def iso(value):
    if value is None:
        return 'null'
    return value.strftime('%Y-%m-%dT%H:%M:%S.') + '%03dZ' % (value.microsecond // 1000)


def listed(value):
    if isinstance(value, bool):
        return 'true' if value else 'false'
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        return repr(value)
    return value


def listed_trace(trace):
    return ' '.join('%r %r' % point for point in trace)


def listed_map(entries):
    return ' '.join('%d %d %r %r' % (e['Std'], e['Priority'], e['StartFreq'], e['StopFreq'])
                    for e in entries)


def record_listing(record, ok, error):
    """The listing of a calibration record: key = value lines the unit test compares with the
    record it read, value by value."""
    lines = [('ok', listed(ok)), ('error', error), ('valid', listed(record['valid'])),
             ('correctionOn', listed(record['correctionOn'])),
             ('interpolated', listed(record['interpolated'])), ('name', record['name'])]
    for key in STIMULUS_KEYS:
        lines.append(('stimulus.' + key, listed(record['stimulus'][key])))
    lines += [('DateOfCal', iso(record['DateOfCal'])), ('Temp', listed(record['Temp'])),
              ('CalType', listed(record['CalType'])), ('CalPort', listed(record['CalPort']))]
    kit = record['calKit']
    lines += [('calKit.name', kit['name']), ('calKit.Description', kit['Description']),
              ('calKit.Connector', listed(kit['Connector'])),
              ('calKit.standards', str(len(kit['standards'])))]
    for i, standard in enumerate(kit['standards']):
        prefix = 'calKit.standards[%d].' % i
        for key in ['ID', 'Type', 'Description', 'Gender'] + STANDARD_DOUBLES:
            lines.append((prefix + key, listed(standard[key])))
        lines += [(prefix + 'DataFileName', standard['DataFileName']),
                  (prefix + 'DataFreqs', ' '.join(repr(f) for f in standard['DataFreqs'])),
                  (prefix + 'DataReflectOnly', listed(standard['DataReflectOnly']))]
        for trace in ['S11', 'S21', 'S12', 'S22']:
            lines.append((prefix + 'data.' + trace, listed_trace(standard[trace])))
    for c in CLASSES:
        lines.append(('calKit.' + c, ' '.join(str(i) for i in kit[c])))
    for field in ['solMeasured', 'measured', 'measuredHdr', 'solTerms', 'terms', 'hdrTerms']:
        for i, trace in enumerate(record[field]):
            lines.append(('%s[%d]' % (field, i), listed_trace(trace)))
    for field in ['solMaps', 'stdMaps']:
        for i, entries in enumerate(record[field]):
            lines.append(('%s[%d]' % (field, i), listed_map(entries)))
    for field in ['SwitchTermsFwd', 'SwitchTermsRev', 'GammaFwd', 'GammaRev']:
        lines.append((field, listed_trace(record[field])))
    return ''.join('%s = %s\n' % line if line[1] != '' else '%s =\n' % line[0]
                   for line in lines)


# ---------------------------------------------------------------------------------------------
# Writing calibrations


def smooth_trace(points, seed, scale=0.9):
    """A float32 trace that turns and shrinks smoothly with the point, different per seed."""
    trace = []
    for i in range(points):
        phase = 0.07 * (seed + 1) * i + 0.5 * seed
        magnitude = scale * (0.3 + 0.7 * math.exp(-i / (40.0 + seed)))
        trace.append((f32(magnitude * math.cos(phase)), f32(magnitude * math.sin(phase))))
    return trace


def write_stimulus(ini, stimulus):
    for key in STIMULUS_KEYS:
        ini.value('Calibration', 'Stimulus\\' + key, stimulus[key])


def write_kit(ini, section, prefix, kit, version=1, entries_omit=None, extra=None):
    """The kit group; entries_omit maps a standard index to the keys left out of its entry, extra
    to raw keys added to it."""
    entries_omit = entries_omit or {}
    extra = extra or {}
    ini.value(section, prefix + 'Version', version)
    ini.value(section, prefix + 'Description', kit['Description'])
    ini.value(section, prefix + 'Connector', kit['Connector'])
    for i, standard in enumerate(kit['standards']):
        entry = '%sStandards\\%d\\' % (prefix, i + 1)
        omit = entries_omit.get(i, set())
        keys = ['ID', 'Type', 'Description', 'Gender'] + STANDARD_DOUBLES
        for key in keys:
            if key not in omit:
                ini.value(section, entry + key, standard[key])
        if standard['Type'] == 4:
            ini.value(section, entry + 'DataFileName', standard['DataFileName'])
            ini.raw(section, entry + 'DataFreqs', byte_array(double_bytes(standard['DataFreqs'])))
            ini.value(section, entry + 'DataReflectOnly', standard['DataReflectOnly'])
            ini.raw(section, entry + 'DataS11', byte_array(complex_bytes(standard['S11'])))
            if not standard['DataReflectOnly']:
                for trace in ['S21', 'S12', 'S22']:
                    ini.raw(section, entry + 'Data' + trace,
                            byte_array(complex_bytes(standard[trace])))
        for key, text in extra.get(i, []):
            ini.raw(section, entry + key, text)
    ini.value(section, prefix + 'Standards\\size', len(kit['standards']))
    for c in CLASSES:
        base = prefix + 'KitClasses\\SOLT\\' + c + '\\'
        for i, standard_id in enumerate(kit[c]):
            ini.value(section, '%s%d\\%d' % (base, i + 1, i), standard_id)
        ini.value(section, base + 'size', len(kit[c]))


def write_map(ini, index, entries, omit=None):
    """StdMap<index>; omit maps an entry index to the keys left out of it."""
    omit = omit or {}
    base = 'MeasuredStandards\\StdMap%d\\Mapping\\' % index
    for i, entry in enumerate(entries):
        for key in ['Std', 'Priority', 'StartFreq', 'StopFreq']:
            if key not in omit.get(i, set()):
                ini.value('Calibration', '%s%d\\%s' % (base, i + 1, key), entry[key])
    ini.value('Calibration', base + 'size', len(entries))


def write_trace(ini, key, trace):
    ini.raw('Calibration', 'MeasuredStandards\\' + key, byte_array(complex_bytes(trace)))


def entry(std, priority, start, stop):
    return {'Std': std, 'Priority': priority, 'StartFreq': start, 'StopFreq': stop}


def standard(**fields):
    result = default_standard()
    result.update(fields)
    return result


def fixture_kit():
    short = standard(ID=11, Type=0, Description='Offset short', FMax=26.5e9, Delay=31.785,
                     Loss=2.36, L0=2.0765, L1=-108.54, L2=2.1705, L3=-0.01)
    open_ = standard(ID=12, Type=1, Description='Offset open', Gender=1, FMax=26.5e9,
                     Delay=29.243, Loss=2.2, C0=49.433, C1=-310.13, C2=23.168, C3=-0.15966)
    load = standard(ID=13, Type=2, Description='Broadband load', FMin=0.0, FMax=40e9)
    thru = standard(ID=14, Type=3, Description='Flush thru', FMax=40e9)
    reflect_data = standard(ID=15, Type=4, Description='Measured short',
                            DataFileName='C:/kits/short data.s1p',
                            DataFreqs=[1e9, 2e9, 3e9], DataReflectOnly=True,
                            S11=[(f32(-0.99), f32(0.01)), (f32(-0.98), f32(0.1)),
                                 (f32(-0.95), f32(0.2))])
    reflect_data['S21'] = reflect_data['S12'] = reflect_data['S22'] = [(0.0, 0.0)] * 3
    full_data = standard(ID=16, Type=4, Description='Adapter, 2-port', Gender=1,
                         DataFileName='adapter.s2p', DataFreqs=[1e9, 5e9, 10e9, 20e9],
                         DataReflectOnly=False,
                         S11=smooth_trace(4, 1, 0.1), S21=smooth_trace(4, 2),
                         S12=smooth_trace(4, 3), S22=smooth_trace(4, 4, 0.1))
    bare = standard(ID=17, Type=1)
    kit = default_kit()
    kit.update({'name': 'Fixture kit, 3.5 mm', 'Description': 'Offsets; Z0 = 50 \u03a9',
                'Connector': 3,
                'standards': [short, open_, load, thru, reflect_data, full_data, bare],
                'Open': [12, 17], 'Short': [11, 15], 'Load': [13], 'Thru': [14, 16]})
    return kit


def write_solt_kit(ini, kit):
    # The bare standard has only its ID and type; a reflect-only standard's stale transmission
    # data and a non-Data standard's data keys are not read.
    bare = 6
    omit = {bare: set(['Description', 'Gender'] + STANDARD_DOUBLES)}
    stale = [(4, [('DataS21', byte_array(complex_bytes([(1.0, 2.0)] * 3)))]),
             (bare, [('DataFreqs', byte_array(double_bytes([1e9])))])]
    write_kit(ini, 'Calibration', 'CalKit\\', kit, entries_omit=omit, extra=dict(stale))
    ini.value('Calibration', 'CalKitName', kit['name'])


def solt_fixture():
    points = 201
    record = default_record()
    record['name'] = 'solt'
    record['stimulus'].update({'SweepType': 1, 'StartFreq': 10e6, 'StopFreq': 20.01e9,
                               'CenterFreq': 10.01e9, 'Span': 20e9, 'SweepPoints': points,
                               'IFBW': 1000.0, 'PowerConfig': 2, 'ManualAtten': 12.5,
                               'ManualPower': -10.0, 'AvgEnabled': True, 'AvgCount': 4})
    record['DateOfCal'] = datetime.datetime(2024, 3, 5, 10, 20, 30, 250000)
    record['Temp'] = 23.25
    record['calKit'] = fixture_kit()
    measured = [smooth_trace(points, k) for k in range(10)]
    # Extremes of single precision: a subnormal, the largest, a value no double equals.
    measured[0][:3] = [(f32(1e-40), -f32(3.4e38)), (f32(0.1), f32(-0.0)), (0.0, 1.0)]
    hdr = [smooth_trace(points, k + 20, 0.5) for k in range(10)]
    record['measured'] = measured + [[], []]
    record['measuredHdr'] = hdr + [[], []]
    maps = [[entry(11, 0, 0.0, 26.5e9)],
            [entry(12, 1, 5e6, 10e9), entry(17, 0, 5e6, 30e9)],
            [entry(13, 0, 0.0, 40e9)],
            [entry(15, 0, 1e9, 3e9), entry(11, 1, 0.0, 26.5e9)],
            [entry(12, 0, 0.0, 26.5e9)],
            [entry(13, 0, 0.0, 40e9)],
            [entry(14, 0, 0.0, 40e9), entry(16, 1, 1e9, 20e9)]]
    record['stdMaps'] = maps
    switch = [smooth_trace(points, k + 40, 0.05) for k in range(4)]
    (record['SwitchTermsFwd'], record['SwitchTermsRev'], record['GammaFwd'],
     record['GammaRev']) = switch

    ini = Ini()
    ini.value('Calibration', 'Version', 1)
    write_stimulus(ini, record['stimulus'])
    write_solt_kit(ini, record['calKit'])
    ini.raw('Calibration', 'DateOfCal', date_time(record['DateOfCal']))
    ini.value('Calibration', 'Temp', record['Temp'])
    ini.value('Calibration', 'CalType', 0)
    ini.value('Calibration', 'CalPort', 0)
    for k in range(10):
        write_trace(ini, 'MS%d' % k, measured[k])
        write_trace(ini, 'MS_HDR%d' % k, hdr[k])
    # The second entry of map 1 lacks its start (the first entry's applies); the only entry of
    # map 4 lacks its priority (the entry default, 0).
    omit = {1: {1: {'StartFreq'}}, 4: {0: {'Priority'}}}
    for i, entries in enumerate(maps):
        write_map(ini, i, entries, omit.get(i))
    for key, trace in zip(['SwitchTermsFwd', 'SwitchTermsRev', 'GammaFwd', 'GammaRev'], switch):
        write_trace(ini, key, trace)
    return ini, record


def sol_fixture():
    points = 11
    record = default_record()
    record['name'] = 'sol'
    record['stimulus'].update({'StartFreq': 1e9, 'StopFreq': 2e9, 'CenterFreq': 1.5e9,
                               'Span': 1e9, 'SweepPoints': points})
    record['CalType'] = 1
    record['CalPort'] = 1
    record['Temp'] = -5.5
    kit = default_kit()
    kit.update({'name': 'Plain', 'Description': 'One-port kit', 'Connector': 100,
                'standards': [standard(ID=1, Type=0), standard(ID=2, Type=1, C0=10.0),
                              standard(ID=3, Type=2)],
                'Open': [2], 'Short': [1], 'Load': [3]})
    record['calKit'] = kit
    record['DateOfCal'] = datetime.datetime(2023, 12, 31, 23, 59, 59, 999000)
    measured = [smooth_trace(points, k + 60) for k in range(3)]
    record['solMeasured'] = measured
    maps = [[entry(1, 0, 0.0, 40e9)], [entry(2, 0, 0.0, 40e9)], [entry(3, 0, 0.0, 40e9)]]
    record['solMaps'] = maps

    ini = Ini()
    write_stimulus(ini, record['stimulus'])
    write_kit(ini, 'Calibration', 'CalKit\\', kit)
    ini.value('Calibration', 'CalKitName', kit['name'])
    # The settings store's own text for a date-time it was given as text.
    ini.value('Calibration', 'DateOfCal', '2023-12-31T23:59:59.999Z')
    ini.value('Calibration', 'Temp', record['Temp'])
    ini.value('Calibration', 'CalType', 1)
    ini.value('Calibration', 'CalPort', 1)
    for k in range(3):
        write_trace(ini, 'MS%d' % k, measured[k])
    for i, entries in enumerate(maps):
        write_map(ini, i, entries)
    # Two-port keys in a one-port file are not read.
    write_trace(ini, 'MS3', smooth_trace(points, 70))
    write_trace(ini, 'MS_HDR0', smooth_trace(points, 71))
    write_map(ini, 3, [entry(1, 0, 0.0, 40e9)])
    write_trace(ini, 'SwitchTermsFwd', smooth_trace(points, 72))
    return ini, record


def small_solt(name, version=1, cal_type=0, kit_version=1, empty_map=None, huge=False):
    """A five-point SOLT calibration with one kind of damage."""
    points = 5
    record = default_record()
    record['name'] = name
    record['stimulus'].update({'StartFreq': 1e9, 'StopFreq': 3e9, 'CenterFreq': 2e9,
                               'Span': 2e9, 'SweepPoints': -5 if huge else points})
    record['CalType'] = cal_type
    kit = default_kit()
    kit.update({'name': 'Small', 'Description': 'Small kit', 'Connector': 1,
                'standards': [standard(ID=1, Type=0), standard(ID=2, Type=1),
                              standard(ID=3, Type=2), standard(ID=4, Type=3)],
                'Open': [2], 'Short': [1], 'Load': [3], 'Thru': [4]})
    measured = [smooth_trace(points, k + 80) for k in range(12)]
    hdr = [smooth_trace(points, k + 100) for k in range(12)]
    maps = [[entry(k % 3 + 1, 0, 0.0, 40e9)] for k in range(6)] + [[entry(4, 0, 0.0, 40e9)]]

    ini = Ini()
    ini.value('Calibration', 'Version', version)
    write_stimulus(ini, record['stimulus'])
    write_kit(ini, 'Calibration', 'CalKit\\', kit, version=kit_version)
    ini.value('Calibration', 'CalKitName', kit['name'])
    ini.value('Calibration', 'CalType', cal_type)
    for k in range(12):
        write_trace(ini, 'MS%d' % k, measured[k])
        write_trace(ini, 'MS_HDR%d' % k, hdr[k])
    for i, entries in enumerate(maps):
        write_map(ini, i, [] if i == empty_map else entries)
    if huge:
        # Counts no file of the program holds: each is refused, and so is the file.
        ini.raw('Calibration', 'MeasuredStandards\\StdMap2\\Mapping\\size', '2000000000')
        ini.raw('Calibration', 'CalKit\\Standards\\size', '2000000000')
        ini.raw('Calibration', 'CalKit\\KitClasses\\SOLT\\Open\\size', '2000000000')

    if huge:
        # A refused point count keeps the default; a kit with a refused count is not taken.
        record['stimulus']['SweepPoints'] = default_stimulus()['SweepPoints']
        record['calKit']['name'] = kit['name']
    elif kit_version == 1:
        record['calKit'] = kit
    else:
        record['calKit']['name'] = kit['name']
    if cal_type in (0, 2):
        record['measured'] = measured
        record['measuredHdr'] = hdr
        record['stdMaps'] = [[] if i == empty_map or (huge and i == 2) else m
                             for i, m in enumerate(maps)]
    return ini, record


def calibration_fixtures():
    damaged = [
        (small_solt('version2', version=2), False, 'Invalid calibration file version.'),
        (small_solt('emptymap3', empty_map=3), False, 'Unable to find standard ID mapping'),
        (small_solt('caltype7', cal_type=7), False, 'Invalid calibration type'),
        (small_solt('kitversion2', kit_version=2), True, ''),
        (small_solt('hugecounts', huge=True), False,
         'Invalid value: Calibration/Stimulus/SweepPoints is not a whole number from 1 to 100001'),
    ]
    return [(solt_fixture(), True, ''), (sol_fixture(), True, '')] + damaged


# ---------------------------------------------------------------------------------------------
# Single values for the readers of the settings file


def values_fixture():
    """[Values] keys, and a listing of what each reader gives for each: `reader key = result`,
    "unchanged" where the reader must keep what it had."""
    sample = bytes([0x00, 0x31, 0x61, 0x7F, 0x80, 0x5C, 0x22, 0x0A, 0x1F, 0x46, 0x3B, 0x20])
    nineteen = complex_bytes([(f32(0.25), f32(-1.5)), (f32(1e-3), f32(7.0))]) + b'\x01\x02\x03'
    reals = double_bytes([0.1, -2.5e9, 1e-300]) + b'\x05\x06\x07\x08\x09'
    stamp = datetime.datetime(2024, 3, 5, 10, 20, 30, 250000)
    ini = Ini()
    keys = [('Sample', byte_array(sample)), ('Four', byte_array(b'\x00\x00\x80\x3f')),
            ('Empty', byte_array(b'')), ('Nineteen', byte_array(nineteen)),
            ('Reals', byte_array(reals)), ('Number', '12.5'), ('Whole', '-42'),
            ('Word', 'abc'), ('Rect', '@Rect(1 2 3 4)'), ('Yes', 'true'),
            ('Quoted', escape('a, b; c = d')), ('Stamp', date_time(stamp)),
            ('StampIso', '2024-03-05T10:20:30Z'), ('StampOffset', '2024-03-05T12:20:30+02:00'),
            ('StampBad', 'yesterday'),
            ('List\\1\\0', '3'), ('List\\2\\1', '7'), ('List\\3\\2', 'x'), ('List\\size', '3'),
            ('Huge\\1\\0', '3'), ('Huge\\size', '2000000000'), ('Negative\\size', '-3')]
    for key, text in keys:
        ini.raw('Values', key, text)

    def points(data):
        return ' '.join(repr(v) for v in struct.unpack('<%df' % (len(data) // 8 * 2),
                                                         data[:len(data) // 8 * 8]))

    def doubles(data):
        return ' '.join(repr(v) for v in struct.unpack('<%dd' % (len(data) // 8),
                                                         data[:len(data) // 8 * 8]))
    listing = [
        ('complex Sample', points(sample)), ('real Sample', doubles(sample)),
        ('complex Four', ''), ('real Four', ''),
        ('complex Empty', 'unchanged'), ('real Empty', 'unchanged'),
        ('complex Missing', 'unchanged'), ('real Missing', 'unchanged'),
        ('complex Nineteen', points(nineteen)), ('real Reals', doubles(reals)),
        ('double Number', '12.5'), ('double Whole', '-42.0'), ('double Word', 'unchanged'),
        ('double Rect', 'unchanged'), ('double Missing', 'unchanged'),
        ('int Whole', '-42'), ('int Number', 'unchanged'), ('int Word', 'unchanged'),
        ('int Missing', 'unchanged'),
        ('bool Yes', 'true'), ('bool Rect', 'false'), ('bool Missing', 'unchanged'),
        ('string Word', 'abc'), ('string Quoted', 'a, b; c = d'), ('string Number', '12.5'),
        ('string Rect', ''), ('string Missing', 'unchanged'),
        ('datetime Stamp', iso(stamp)), ('datetime StampIso', '2024-03-05T10:20:30.000Z'),
        ('datetime StampOffset', '2024-03-05T10:20:30.000Z'), ('datetime StampBad', 'null'),
        ('datetime Missing', 'unchanged'),
        ('intlist List', '99'), ('intlist Huge', '99'), ('intlist Negative', '99'),
        ('intlist Missing', ''),
    ]
    text = ''.join('%s = %s\n' % line if line[1] else '%s =\n' % line[0] for line in listing)
    return ini, text


# ---------------------------------------------------------------------------------------------


def self_check():
    # What the settings store writes for these bytes.
    sample = bytes([0x00, 0x31, 0x61, 0x7F, 0x80, 0x5C, 0x22, 0x0A, 0x1F, 0x46, 0x3B, 0x20])
    expected = '"@ByteArray(\\0\\x31\\x61\\x7f\\x80\\\\\\"\\n\\x1f\\x46; )"'
    assert byte_array(sample) == expected, byte_array(sample)
    stamp = date_time(datetime.datetime(2024, 3, 5, 10, 20, 30, 250000))
    assert stamp == '@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x8a\\xd7\\x2\\x38\\x16\\xaa\\x1)', stamp


def write_all(folder):
    self_check()
    os.makedirs(folder, exist_ok=True)
    written = []

    def put(name, text):
        with open(os.path.join(folder, name), 'w', encoding='utf-8', newline='\n') as out:
            out.write(text)
        written.append(name)

    for (ini, record), ok, error in calibration_fixtures():
        put(record['name'] + '.cal.ini', ini.text())
        put(record['name'] + '.expected.txt', record_listing(record, ok, error))
    ini, listing = values_fixture()
    put('values.ini', ini.text())
    put('values.expected.txt', listing)
    return written


def main(argv):
    if len(argv) == 3 and argv[1] == '--check':
        with tempfile.TemporaryDirectory() as fresh:
            names = write_all(fresh)
            stale = sorted(set(os.listdir(argv[2])) - set(names))
            match, mismatch, missing = filecmp.cmpfiles(fresh, argv[2], names, shallow=False)
            if mismatch or missing or stale:
                print('fixtures differ from the generator: %s' % (mismatch + missing + stale))
                return 1
        return 0
    if len(argv) == 2:
        write_all(argv[1])
        return 0
    print(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
