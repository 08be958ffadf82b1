#!/usr/bin/env python3
"""Regenerates the program's generated resources in app/resources:

- qpsk.bin, qam16.bin, qam16_1ghz.bin: 2044 I/Q samples each, 16-bit little-endian signed I then Q,
  no header. Random symbols (fixed seeds), 4 samples per symbol, root-raised-cosine pulse shaping
  applied circularly so the waveform repeats without a seam.
- splash.png: the 1280 x 700 splash picture.
- vt-logo.png: the 937 x 159 maker's logo of the report letterhead.

Only the Python standard library is used; the output is the same on every run.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "resources")
SAMPLES = 2044
SPS = 4
SYMBOLS = SAMPLES // SPS  # 511
PEAK = 16000  # loaded with scale 2.0 the peak reads just below 1.0


def lcg(seed):
    state = seed & 0xFFFFFFFF
    while True:
        state = (1664525 * state + 1013904223) & 0xFFFFFFFF
        yield state >> 16


def rrc_taps(beta, span, sps):
    taps = []
    n_half = span * sps // 2
    for n in range(-n_half, n_half + 1):
        t = n / sps
        if t == 0:
            h = 1.0 - beta + 4 * beta / math.pi
        elif beta and abs(abs(4 * beta * t) - 1.0) < 1e-9:
            h = (beta / math.sqrt(2)) * ((1 + 2 / math.pi) * math.sin(math.pi / (4 * beta)) +
                                         (1 - 2 / math.pi) * math.cos(math.pi / (4 * beta)))
        else:
            h = (math.sin(math.pi * t * (1 - beta)) + 4 * beta * t * math.cos(math.pi * t * (1 + beta))) / \
                (math.pi * t * (1 - (4 * beta * t) ** 2))
        taps.append(h)
    return taps


def modulate(points, seed, beta):
    rnd = lcg(seed)
    symbols = [points[next(rnd) % len(points)] for _ in range(SYMBOLS)]
    upsampled = [0j] * SAMPLES
    for k, s in enumerate(symbols):
        upsampled[k * SPS] = s
    taps = rrc_taps(beta, 10, SPS)
    half = len(taps) // 2
    out = []
    for n in range(SAMPLES):
        acc = 0j
        for m, h in enumerate(taps):
            acc += h * upsampled[(n - m + half) % SAMPLES]
        out.append(acc)
    peak = max(max(abs(v.real), abs(v.imag)) for v in out)
    return [complex(round(v.real / peak * PEAK), round(v.imag / peak * PEAK)) for v in out]


def write_iq(name, samples):
    with open(os.path.join(OUT, name), "wb") as f:
        for v in samples:
            f.write(struct.pack("<hh", int(v.real), int(v.imag)))


def png(name, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) \
        + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def splash_pixel(x, y):
    # A dark blue field with a faint grid and a spectrum-like trace across the lower half.
    r, g, b = 10 + y * 20 // 700, 30 + y * 40 // 700, 70 + y * 60 // 700
    if x % 80 == 0 or y % 70 == 0:
        r, g, b = r + 25, g + 30, b + 40
    level = 520 - 260 * math.exp(-((x - 640) / 60.0) ** 2) - 40 * math.exp(-((x - 300) / 25.0) ** 2) \
        - 25 * math.exp(-((x - 980) / 20.0) ** 2) + 6 * math.sin(x * 0.37) * math.sin(x * 0.053)
    if abs(y - level) < 2.0:
        return (0, 174, 239)
    return (min(r, 255), min(g, 255), min(b, 255))


# 5 x 7 block glyphs of the letters of the maker's name, one string per row.
GLYPHS = {
    "V": ["X...X", "X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."],
    "E": ["XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"],
    "L": ["X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"],
    "T": ["XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."],
    "R": ["XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"],
    "A": [".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
    "C": [".XXXX", "X....", "X....", "X....", "X....", "X....", ".XXXX"],
}
LOGO_WIDTH, LOGO_HEIGHT = 937, 159
LOGO_WORD = "VELTRACE"
LOGO_CELL = 14  # pixels per glyph dot
LOGO_TEXT_LEFT = 200
LOGO_TEXT_TOP = (LOGO_HEIGHT - 7 * LOGO_CELL) // 2
LOGO_BLUE = (0, 94, 170)


def logo_pixel(x, y):
    # A blue square with a white spectrum peak, then the name in dark blue block letters on white.
    if 20 <= x < 159 and 10 <= y < 149:
        peak = 128 - 100 * math.exp(-((x - 89) / 12.0) ** 2) - 4 * math.sin(x * 0.9)
        if abs(y - peak) < 3.0:
            return (255, 255, 255)
        return LOGO_BLUE
    column = x - LOGO_TEXT_LEFT
    row = y - LOGO_TEXT_TOP
    pitch = 6 * LOGO_CELL
    if column >= 0 and 0 <= row < 7 * LOGO_CELL and column // pitch < len(LOGO_WORD):
        dot_x = (column % pitch) // LOGO_CELL
        dot_y = row // LOGO_CELL
        if dot_x < 5 and GLYPHS[LOGO_WORD[column // pitch]][dot_y][dot_x] == "X":
            return (20, 40, 90)
    return (255, 255, 255)


def main():
    os.makedirs(OUT, exist_ok=True)
    qpsk = [complex(i, q) for i in (-1, 1) for q in (-1, 1)]
    qam16 = [complex(i, q) for i in (-3, -1, 1, 3) for q in (-3, -1, 1, 3)]
    write_iq("qpsk.bin", modulate(qpsk, 0x5153, 0.35))
    write_iq("qam16.bin", modulate(qam16, 0x16A1, 0.35))
    write_iq("qam16_1ghz.bin", modulate(qam16, 0x1A9E, 0.22))
    png("splash.png", 1280, 700, splash_pixel)
    png("vt-logo.png", LOGO_WIDTH, LOGO_HEIGHT, logo_pixel)


if __name__ == "__main__":
    main()
