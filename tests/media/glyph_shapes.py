#!/usr/bin/env python3
"""Counts the distinct shapes of the ink in a grey screenshot, as a face
without the glyphs draws every character as the same box.

Usage: glyph_shapes.py < IMAGE.pgm   (binary PGM, as ImageMagick writes it)
Prints: SHAPES DISTINCT, the shapes between blank columns of each band of
rows that holds ink (lines longer than a glyph, frames, left out), and how
many of them differ."""
import sys


def main():
    data = sys.stdin.buffer.read()
    if not data.startswith(b"P5"):
        sys.exit("glyph_shapes.py: not a binary PGM")
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:at + 1 + width * height]
    ink = [[pixels[y * width + x] < 96 for x in range(width)] for y in range(height)]
    # Frames and edges are lines longer than any glyph: left out.
    long_lines = set()
    lines = [[(y, x) for x in range(width)] for y in range(height)]
    lines += [[(y, x) for y in range(height)] for x in range(width)]
    for line in lines:
        run = []
        for y, x in line + [(-1, -1)]:
            if y >= 0 and ink[y][x]:
                run.append((y, x))
                continue
            if len(run) >= 40:
                long_lines.update(run)
            run = []
    for y, x in long_lines:
        ink[y][x] = False
    shapes, distinct = 0, set()
    y = 0
    while y < height:
        if not any(ink[y]):
            y += 1
            continue
        top = y
        while y < height and any(ink[y]):
            y += 1
        band = ink[top:y]
        x = 0
        while x < width:
            if not any(row[x] for row in band):
                x += 1
                continue
            left = x
            while x < width and any(row[x] for row in band):
                x += 1
            shapes += 1
            distinct.add(tuple(tuple(row[left:x]) for row in band))
    print(shapes, len(distinct))


if __name__ == "__main__":
    main()
