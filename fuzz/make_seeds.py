#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into corpus/<target>/seed-NN, from small valid
files built here. Pieces of one input are joined with the marker the targets cut at (see
README.md). Other files there (finding-*: inputs of past findings) are kept.

    python3 fuzz/make_seeds.py
"""
import os
import struct

SEP = b"--8<"
HERE = os.path.dirname(os.path.abspath(__file__))


def le16(v):
    return struct.pack("<H", v)


def le32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def be32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


def pattern(size, seed=0):
    return bytes((i * 7 + seed * 31 + 3) & 0xFF for i in range(size))


def pad16(data):
    return data + b"\0" * (-len(data) % 16)


# TIM2: a 64-byte header with the width at 36 and the height at 38, pixels, palette.
def tim2(width, height, tail=1024, cut=None):
    header = bytearray(b"TIM2" + bytes(60))
    header[36:38] = le16(width)
    header[38:40] = le16(height)
    data = bytes(header) + pattern(width * height, 1) + pattern(tail, 2)
    return data if cut is None else data[:cut]


# TXA: header with textureCount at 6, texture records at 64 (animationCount, and at 68 the
# first texture's animation table offset), pixels, then per texture its animation records and
# frame lists.
def txa(textures, pixel_blocks=4):
    pixels_at = 64 + 56 * max(1, len(textures))
    pixels = pattern(16 * pixel_blocks * 8, 3)
    tables_at = pixels_at + len(pixels)
    head = bytearray(pixels_at)
    head[6:10] = le32(len(textures))
    tables = b""
    at = tables_at
    for t, anims in enumerate(textures):
        head[64 + 56 * t:66 + 56 * t] = le16(len(anims))
        if t == 0:
            head[68:72] = le32(at)
        records = b""
        lists = b""
        list_at = at + 24 * len(anims)
        for name, frames in anims:
            records += name.ljust(16, b"\0")[:16] + b"\xee\xee" + le16(len(frames))
            records += le32(list_at if frames else 0)
            for index in frames:
                lists += le32(pixels_at + 16 * index) + b"\xee" * 8
            list_at += 12 * len(frames)
        tables += records + lists
        at += len(records) + len(lists)
    return bytes(head) + pixels + tables


# SSCF: header with archiveSize at 16, the table's start and end at 60 and 64, the table, then
# the entries, each a 32-byte header and a body padded to whole blocks.
def vag_entry(data, rate=22050):
    return le32(len(data) + 16) + le32(1) + le32(rate) + le32(3) + bytes(32) + data


def atrac3_entry(riff):
    return le32(len(riff)) + le32(7) + le32(44100) + le32(2) + b"\x11" * 16 + riff


def riff(size, seed=1):
    return b"RIFF" + pattern(size - 4, seed)


def sscf(entries, table_at=80):
    table_end = table_at + 4 * len(entries)
    first = (table_end + 15) // 16 * 16
    offsets, body, at = [], b"", first
    for entry in entries:
        if entry is None:
            offsets.append(0)
            continue
        offsets.append(at)
        body += pad16(entry)
        at += len(pad16(entry))
    out = bytearray(b"\xa5" * table_at + b"".join(le32(o) for o in offsets))
    out += bytes(first - len(out)) + body
    out[16:20] = le32(len(out))
    out[60:64] = le32(table_at)
    out[64:68] = le32(table_end)
    return bytes(out)


def absent_vag():
    return le32(0) + le32(1) + le32(22050) + le32(3) + bytes(16)


def vag_file(data, rate=22050):
    return b"VAGp" + be32(3) + be32(0) + be32(len(data)) + be32(rate) + bytes(60) + data


def options(*values):
    return b"".join(values)


def seeds():
    small_tim2 = tim2(16, 4, tail=64)
    walk = [(b"walk", [0, 1, 2]), (b"idle", [1, 3])]
    two = [[(b"a", [0, 1])], [(b"b", [2]), (b"c", [0, 3])]]
    mixed = sscf([absent_vag(), vag_entry(pattern(40)), atrac3_entry(riff(100)), None,
                  vag_entry(pattern(16, 2))])
    return {
        "fuzz_tim2_interlace": [tim2(32, 16), tim2(16, 8), tim2(24, 8), tim2(5, 3, tail=64),
                                tim2(32, 16, cut=300), tim2(0, 0, tail=100), b""],
        "fuzz_txa_tables": [txa([walk]), txa(two), txa([[(b"x" * 16, [0])]]), txa([])],
        "fuzz_txa_extract": [txa([walk]) + SEP + small_tim2, txa(two) + SEP + tim2(5, 5, tail=20),
                             txa([walk])],
        "fuzz_txa_insert": [txa([walk]) + SEP + tim2(16, 4, tail=0) + SEP + tim2(16, 4, tail=0),
                            txa(two) + SEP + tim2(4, 4, tail=0) + SEP + tim2(16, 2, tail=0)],
        "fuzz_vag_convert": [pad16(vag_entry(pattern(100))), vag_file(pattern(40)),
                             vag_file(b""), pattern(20)],
        "fuzz_sscf_extract": [mixed, sscf([vag_entry(pattern(64))]), sscf([]),
                              sscf([atrac3_entry(riff(0))])],
        "fuzz_sscf_insert": [
            options(b"\0", le16(0)) + SEP + mixed + SEP + b"\0" + vag_file(pattern(48)) + SEP
            + b"\1" + riff(60) + SEP + b"\0" + vag_file(pattern(8)),
            options(b"\1", le16(0)) + SEP + mixed + SEP + b"\0" + pad16(vag_entry(pattern(32))),
            options(b"\2", le16(512)) + SEP + mixed + SEP + b"\0" + vag_file(pattern(16)),
            options(b"\2", le16(100)) + SEP + mixed,
        ],
        "fuzz_sound_shrink": [
            options(le32(10), b"\0") + SEP + vag_file(pattern(960)),
            options(le32(2), b"\1") + SEP + pad16(vag_entry(pattern(100))),
            options(le32(3), b"\0") + SEP + riff(200),
            options(le32(0), b"\0") + SEP + vag_file(pattern(16)),
        ],
    }


def main():
    root = os.path.join(HERE, "corpus")
    for target, inputs in seeds().items():
        folder = os.path.join(root, target)
        os.makedirs(folder, exist_ok=True)
        for old in os.listdir(folder):
            if old.startswith("seed-"):
                os.remove(os.path.join(folder, old))
        for i, data in enumerate(inputs):
            with open(os.path.join(folder, "seed-%02d" % i), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
