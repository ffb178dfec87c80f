#!/usr/bin/env python3
# Prints the tables of engine/NameKeys.cpp from the Unicode character database Python carries: each pair
# (base, mark) of the Latin, Greek and Cyrillic letters that composes into one letter, and the lower case
# of their capitals. Run it when Python's Unicode version moves, and paste its output over the tables.
import unicodedata as ud

RANGES = [(0xC0, 0x24F), (0x370, 0x3FF), (0x400, 0x4FF), (0x1E00, 0x1FFF)]
CASED = [(0x41, 0x5A), (0xC0, 0x24F), (0x370, 0x52F), (0x1E00, 0x1FFF)]

pairs = []
for first, last in RANGES:
    for c in range(first, last + 1):
        d = ud.decomposition(chr(c))
        if not d or d.startswith("<"):
            continue
        parts = [int(x, 16) for x in d.split()]
        if len(parts) == 2 and ud.normalize("NFC", chr(parts[0]) + chr(parts[1])) == chr(c):
            pairs.append((parts[0], parts[1], c))
lowers = []
for first, last in CASED:
    for c in range(first, last + 1):
        if not ud.name(chr(c), ""):
            continue
        low = chr(c).lower()
        if len(low) == 1 and low != chr(c):
            lowers.append((c, ord(low)))
print("constexpr Composition kCompositions[] = {")
print(",\n".join("    {0x%04X, 0x%04X, 0x%04X}" % t for t in sorted(pairs)) + "};")
print("constexpr Lower kLowers[] = {")
print(",\n".join("    {0x%04X, 0x%04X}" % t for t in sorted(lowers)) + "};")
