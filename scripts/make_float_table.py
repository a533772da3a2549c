#!/usr/bin/env python3
"""Writes tests/sim/float_table.txt: decimal texts near the points where
rounding to float turns (the midpoints between neighbouring floats, exactly
and a hair either side), at the subnormal edges and at the top of the
range, each with the float it rounds to (round to nearest, ties to even),
worked out exactly with fractions.  One line a text: TEXT BITS, BITS the
float's 32 bits in hex.

    python3 scripts/make_float_table.py > tests/sim/float_table.txt

The same seed gives the same table."""

import random
import struct
import sys
from fractions import Fraction

MANT_BITS = 23
MIN_EXP = -126                 # the smallest normal exponent
TINY = Fraction(1, 2 ** 149)   # the smallest subnormal: one unit of the bottom binade
MAX_FINITE = (2 ** 24 - 1) * Fraction(2) ** (127 - 23)


def bits_of(value):
    """The float32 that value rounds to, ties to even, as its 32 bits."""
    sign = 0
    if value < 0:
        sign = 1
        value = -value
    if value == 0:
        return sign << 31
    # The exponent e with 2^e <= value < 2^(e+1).
    e = value.numerator.bit_length() - value.denominator.bit_length()
    if Fraction(2) ** e > value:
        e -= 1
    elif Fraction(2) ** (e + 1) <= value:
        e += 1
    unit = Fraction(2) ** (max(e, MIN_EXP) - MANT_BITS)
    q = value / unit
    n = q.numerator // q.denominator
    rest = q - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    # n units of `unit`: a subnormal when e < MIN_EXP (n < 2^23 there, or
    # exactly 2^23 when rounding up reached the smallest normal).
    if e < MIN_EXP:
        field = n  # the biased exponent 0 for n < 2^23, and 2^23 carries into 1
        return (sign << 31) | field
    if n == 2 ** 24:
        n = 2 ** 23
        e += 1
    if e > 127:
        return (sign << 31) | 0x7F800000
    return (sign << 31) | ((e + 127) << 23) | (n - 2 ** 23)


def value_of(bits):
    """The exact value of a finite float32's bits."""
    sign = -1 if bits >> 31 else 1
    exp = (bits >> 23) & 0xFF
    frac = bits & 0x7FFFFF
    if exp == 0:
        return sign * frac * TINY
    return sign * (2 ** 23 + frac) * Fraction(2) ** (exp - 127 - 23)


def exact_decimal(value):
    """value, a fraction whose denominator is a power of two, written
    exactly in decimal: digits and an exponent, as D.DDDDe-N."""
    sign = '-' if value < 0 else ''
    value = abs(value)
    if value == 0:
        return sign + '0'
    k = 0
    while value.denominator != 1:
        value *= 10
        k += 1
    digits = str(value.numerator)
    exponent = len(digits) - 1 - k
    mantissa = digits[0] + ('.' + digits[1:].rstrip('0') if digits[1:].rstrip('0') else '')
    return f'{sign}{mantissa}e{exponent}'


def rounded_decimal(value, significant, direction):
    """value written with `significant` digits, cut towards zero (direction
    0), or one unit of the last digit further out (1) or in (-1)."""
    sign = '-' if value < 0 else ''
    value = abs(value)
    exponent = 0
    while value >= 10:
        value /= 10
        exponent += 1
    while value < 1:
        value *= 10
        exponent -= 1
    scaled = value * 10 ** (significant - 1)
    n = scaled.numerator // scaled.denominator + (1 if direction > 0 else 0)
    if direction < 0:
        n -= 1 if scaled.denominator == 1 else 0
    digits = str(n)
    if len(digits) > significant:  # 9.99... rounded out to 10.0...
        exponent += 1
        digits = digits[:significant]
    return f'{sign}{digits[0]}.{digits[1:]}e{exponent}'


def plain(text):
    """A text D.DDDe-N written as plain positional digits, when short."""
    sign = '-' if text.startswith('-') else ''
    body = text.lstrip('-')
    mantissa, exponent = body.split('e')
    exponent = int(exponent)
    digits = mantissa.replace('.', '')
    point = 1 + exponent
    if point <= 0:
        out = '0.' + '0' * (-point) + digits
    elif point >= len(digits):
        out = digits + '0' * (point - len(digits))
    else:
        out = digits[:point] + '.' + digits[point:]
    return sign + out


def main():
    rng = random.Random(20250525)
    lines = []

    def add(text):
        value = Fraction(text) if 'e' not in text else Fraction(text)
        if len(text) > 256:
            return
        lines.append(f'{text} {bits_of(value):08x}')

    def around(lower_bits):
        """Texts at and either side of the midpoint above lower_bits."""
        lo = value_of(lower_bits)
        hi = value_of(lower_bits + 1) if (lower_bits & 0x7FFFFFFF) != 0x7F7FFFFF else Fraction(2) ** 128
        mid = (lo + hi) / 2
        for s in (1, -1):
            add(exact_decimal(s * mid))
            for significant in (9, 12, 17, 25):
                add(rounded_decimal(s * mid, significant, 1))
                add(rounded_decimal(s * mid, significant, -1))
            add(rounded_decimal(s * mid, 9, 0))

    # The subnormals' edges: the first few, the last few below the smallest
    # normal, and the smallest normal's neighbours.
    for b in list(range(0, 12)) + list(range(0x7FFFF0, 0x800008)) + [0x00400000, 0x003FFFFF]:
        around(b)
    # Half the smallest subnormal and a hair either side: 0 or the smallest.
    for s in ('', '-'):
        add(s + exact_decimal(TINY / 2))
        add(s + '7.006492321624086e-46')
        add(s + '7.006492321624085e-46')
        add(s + '2.1019476964872257e-45')
        add(s + '1e-46')
        add(s + '1e-50')
        add(s + '1.401298464324817e-45')
    # The top of the range: the largest float, the midpoint past it (which
    # rounds to infinity), the ones just under it.
    for b in range(0x7F7FFFF8, 0x7F800000):
        around(b)
    add('3.4028235677973366e38')
    add('3.4028236e38')
    add('-3.4028236e38')
    add('1e39')
    # Midpoints between random floats of every exponent, in both forms.
    for _ in range(150):
        b = rng.randrange(0, 0x7F7FFFFF)
        around(b)
        text = rounded_decimal(value_of(b), rng.choice((6, 9, 12)), 0)
        add(text)
        p = plain(text)
        if len(p) <= 256:
            add(p)
    # Integers near 2^24 and beyond, where odd integers are midpoints.
    for n in (16777217, 16777219, 33554434, 33554435, 33554438, 9007199254740993):
        add(str(n))
        add('-' + str(n))
        add('+' + str(n))
    sys.stdout.write('# Decimal texts and the float each rounds to (ties to even); written by\n')
    sys.stdout.write('# scripts/make_float_table.py.  TEXT BITS, BITS in hex.\n')
    seen = set()
    for line in lines:
        text = line.split()[0]
        if text not in seen:
            seen.add(text)
            sys.stdout.write(line + '\n')


if __name__ == '__main__':
    main()
