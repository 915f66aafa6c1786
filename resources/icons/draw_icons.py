#!/usr/bin/env python3
"""Draws the program's pictures: tool bar buttons, macro slots, window icon, product information.
(The desktop icon is the drawing scalable/zarnpm.svg; render_icons makes its PNGs.)

Run from this folder; writes the PNG files beside it. Pure Python, no imaging library needed.
"""
import math
import struct
import zlib

PALETTE = {
    'k': (0, 0, 0), 'w': (255, 255, 255), 'g': (128, 128, 128), 'l': (192, 192, 192),
    'r': (200, 0, 0), 'R': (255, 80, 80), 'G': (0, 150, 0), 'L': (80, 220, 80),
    'b': (0, 0, 170), 'B': (70, 130, 255), 'y': (230, 190, 0), 'Y': (255, 255, 120),
    'c': (0, 150, 160), 'C': (120, 230, 240), 'm': (150, 0, 150), 'o': (220, 120, 0),
    'n': (140, 90, 40),
}


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[None] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = PALETTE[c]

    def rect(self, x0, y0, x1, y1, c, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge:
                    self.set(x, y, c)
                elif fill:
                    self.set(x, y, fill)

    def fill(self, x0, y0, x1, y1, c):
        self.rect(x0, y0, x1, y1, c, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        steps = int(max(abs(x1 - x0), abs(y1 - y0), 1))
        for i in range(steps + 1):
            x = round(x0 + (x1 - x0) * i / steps)
            y = round(y0 + (y1 - y0) * i / steps)
            for dx in range(width):
                for dy in range(width):
                    self.set(x + dx - width // 2, y + dy - width // 2, c)

    def disc(self, cx, cy, r, c, ring=None):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x - cx, y - cy)
                if d <= r:
                    self.set(x, y, ring if ring and d > r - 1.2 else c)

    def circle(self, cx, cy, r, c, width=1.0):
        for y in range(self.h):
            for x in range(self.w):
                if abs(math.hypot(x - cx, y - cy) - r) <= width / 2:
                    self.set(x, y, c)

    def polygon(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            xs = []
            for i in range(len(pts)):
                (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % len(pts)]
                if (ya <= y + 0.5 < yb) or (yb <= y + 0.5 < ya):
                    xs.append(xa + (y + 0.5 - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(round(xs[i]), round(xs[i + 1])):
                    self.set(x, y, c)

    def glyphs(self, text, x, y, c, font, scale=1):
        for ch in text:
            rows = font[ch]
            for gy, row in enumerate(rows):
                for gx, bit in enumerate(row):
                    if bit == '#':
                        for sx in range(scale):
                            for sy in range(scale):
                                self.set(x + gx * scale + sx, y + gy * scale + sy, c)
            x += (len(rows[0]) + 1) * scale

    def save(self, name):
        raw = b''
        for row in self.px:
            raw += b'\0' + b''.join(
                bytes(p if len(p) == 4 else p + (255,)) if p else b'\0\0\0\0'
                for p in row)

        def chunk(kind, data):
            return (struct.pack('>I', len(data)) + kind + data +
                    struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))

        png = (b'\x89PNG\r\n\x1a\n' +
               chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 6, 0, 0, 0)) +
               chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
        with open(name, 'wb') as f:
            f.write(png)


DIGITS = {
    '0': ['###', '#.#', '#.#', '#.#', '###'], '1': ['.#.', '##.', '.#.', '.#.', '###'],
    '2': ['###', '..#', '###', '#..', '###'], '3': ['###', '..#', '.##', '..#', '###'],
    '4': ['#.#', '#.#', '###', '..#', '..#'], '5': ['###', '#..', '###', '..#', '###'],
    '6': ['###', '#..', '###', '#.#', '###'], '7': ['###', '..#', '.#.', '.#.', '.#.'],
    '8': ['###', '#.#', '###', '#.#', '###'], '9': ['###', '#.#', '###', '..#', '###'],
}
LETTERS = {
    'O': ['.###.', '#...#', '#...#', '#...#', '#...#', '#...#', '.###.'],
    'K': ['#...#', '#..#.', '#.#..', '##...', '#.#..', '#..#.', '#...#'],
    'Z': ['#####', '....#', '...#.', '..#..', '.#...', '#....', '#####'],
    'R': ['####.', '#...#', '#...#', '####.', '#.#..', '#..#.', '#...#'],
    'x': ['.....', '.....', '#...#', '.#.#.', '..#..', '.#.#.', '#...#'],
}


def person(c, x, y, body='B', head='y', s=1):
    """A small user figure: head and shoulders, top-left at (x, y), 7*s wide."""
    c.disc(x + 3.5 * s - 0.5, y + 2 * s, 2 * s, head, 'k')
    c.polygon([(x, y + 10 * s), (x + 1 * s, y + 5 * s), (x + 6 * s, y + 5 * s),
               (x + 7 * s, y + 10 * s)], body)
    c.line(x, y + 10 * s, x + 7 * s - 1, y + 10 * s, 'k')


def sort_icon():
    c = Canvas(16, 16)
    for i, length in enumerate((10, 8, 6, 4)):
        c.fill(6, 2 + i * 3, 6 + length - 1, 3 + i * 3, 'b')
    c.line(2, 2, 2, 13, 'k')
    c.polygon([(0, 10), (5, 10), (2.5, 14)], 'r')
    c.polygon([(0, 5), (5, 5), (2.5, 1)], 'G')
    return c


def macro_icon():
    c = Canvas(16, 16)
    c.rect(2, 1, 12, 14, 'k', 'w')
    for y in (4, 6, 8):
        c.line(4, y, 10, y, 'g')
    c.polygon([(8, 9), (15, 12.5), (8, 16)], 'G')
    c.line(8, 9, 14, 12, 'k')
    return c


def save_icon():
    c = Canvas(16, 16)
    c.rect(1, 1, 14, 14, 'k', 'b')
    c.fill(4, 2, 11, 6, 'w')
    c.fill(9, 3, 10, 5, 'g')
    c.fill(3, 9, 12, 13, 'l')
    c.line(4, 11, 11, 11, 'g')
    return c


def revert_icon():
    c = Canvas(16, 16)
    for a in range(40, 330, 3):
        r = math.radians(a)
        c.line(round(8 + 5.5 * math.cos(r)), round(8 - 5.5 * math.sin(r)),
               round(8 + 5.5 * math.cos(r)), round(8 - 5.5 * math.sin(r)), 'c', 2)
    c.polygon([(9, 0), (14, 4), (8, 6)], 'c')
    return c


def pack_icon():
    c = Canvas(16, 16)
    c.rect(3, 6, 12, 9, 'k', 'y')
    c.polygon([(5, 0), (11, 0), (8, 5)], 'r')
    c.polygon([(5, 15), (11, 15), (8, 10)], 'r')
    return c


def find_icon():
    c = Canvas(16, 16)
    c.disc(6, 6, 5, 'C', 'k')
    c.circle(6, 6, 4.5, 'k', 1.2)
    c.line(10, 10, 14, 14, 'n', 2)
    c.set(4, 4, 'w')
    c.set(5, 3, 'w')
    return c


def edit_icon():
    c = Canvas(16, 16)
    c.rect(1, 2, 10, 14, 'g', 'w')
    for y in (5, 7, 9, 11):
        c.line(3, y, 8, y, 'l')
    c.line(14, 1, 6, 11, 'y', 3)
    c.line(14, 1, 15, 0, 'r', 2)
    c.line(6, 11, 5, 13, 'k', 1)
    return c


def append_icon():
    c = Canvas(16, 16)
    person(c, 1, 3)
    c.fill(10, 4, 15, 5, 'G')
    c.fill(12, 2, 13, 7, 'G')
    return c


def template_icon():
    c = Canvas(16, 16)
    c.fill(5, 1, 10, 6, 'n')
    c.fill(6, 7, 9, 9, 'n')
    c.fill(2, 10, 13, 12, 'r')
    c.line(2, 14, 13, 14, 'r')
    return c


def del_icon():
    c = Canvas(16, 16)
    person(c, 1, 3)
    c.line(9, 2, 15, 8, 'r', 2)
    c.line(15, 2, 9, 8, 'r', 2)
    return c


def slot_icon(number):
    c = Canvas(16, 16)
    c.rect(1, 1, 14, 14, 'b', 'B')
    for x, y in ((1, 1), (14, 1), (1, 14), (14, 14)):
        c.px[y][x] = None
    text = str(number)
    width = len(text) * 4 - 1
    c.glyphs(text, 8 - width // 2, 5, 'w', DIGITS)
    return c


def app_icon():
    c = Canvas(32, 32)
    c.rect(0, 0, 31, 31, 'k', 'b')
    c.glyphs('Z', 3, 4, 'Y', LETTERS, 3)
    person(c, 19, 14, 'L', 'y', 1.6)
    return c


def product_frame(step):
    c = Canvas(48, 48)
    c.disc(23.5, 23.5, 22, 'C', 'c')
    person(c, 14, 10, 'B', 'y', 2.8)
    for i in range(4):
        a = math.radians(90 * i + 45 + step * 22.5)
        colour = 'r' if i == 0 else 'Y'
        c.disc(23.5 + 18 * math.cos(a), 23.5 - 18 * math.sin(a), 3, colour, 'k')
    return c


def ok_picture():
    c = Canvas(48, 32)
    c.line(6, 16, 14, 24, 'G', 4)
    c.line(14, 24, 22, 8, 'G', 4)
    c.glyphs('OK', 26, 10, 'k', LETTERS, 2)
    return c


PICTURES = {
    602: sort_icon, 603: macro_icon, 604: save_icon, 605: revert_icon, 606: pack_icon,
    607: find_icon, 608: edit_icon, 609: append_icon, 610: template_icon, 611: del_icon,
    500: app_icon, 601: ok_picture,
}

if __name__ == '__main__':
    for ident, draw in PICTURES.items():
        draw().save('%d.png' % ident)
    for k in range(10):
        slot_icon(k + 1).save('%d.png' % (612 + k))
    for ident, step in ((600, 0), (622, 1), (623, 2), (624, 3)):
        product_frame(step).save('%d.png' % ident)
