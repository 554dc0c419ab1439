#!/usr/bin/env python3
"""Writes seed files for fuzz_tvlm_reader and fuzz_texture_pack_reader.

Usage: make_mesh_seeds.py OUT_DIR   (creates OUT_DIR/tvlm and OUT_DIR/texture_pack)
"""
import os
import struct
import sys


def tvlm(maps, magic=b"TVLM", count=None):
    out = magic + struct.pack("<h", len(maps) if count is None else count)
    for w, h, group, pixels in maps:
        out += struct.pack("<iih", w, h, group) + b"".join(struct.pack("<i", p) for p in pixels)
    return out


def pack(w, h, n, images=None):
    out = b"TXPK" + bytes(16) + struct.pack("<iii", w, h, n) + bytes(8) + struct.pack("<h", 0)
    out += bytes((i * 7) % 256 for i in range(768))
    for k in range(n if images is None else images):
        out += bytes(20) + bytes((k + i) % 256 for i in range(max(w, 0) * max(h, 0)))
    return out


def main():
    root = sys.argv[1]
    seeds = {
        "tvlm": {
            "one": tvlm([(3, 2, 1, list(range(7)))]),
            "two": tvlm([(2, 2, 1, [0xFF] * 5), (1, 1, 3, [0, 0])]),
            "zero_count": tvlm([]),
            "bad_magic": tvlm([(1, 1, 1, [0, 0])], magic=b"TVLX"),
            "short": tvlm([(4, 4, 1, [1, 2, 3])]),
            "big_size": tvlm([(65536, 65536, 1, [0])]),
            "negative": tvlm([(-1, 5, 2, [0])]),
            "bad_group": tvlm([(1, 1, 40, [0, 0])]),
        },
        "texture_pack": {
            "four": pack(4, 4, 4),
            "wide": pack(100, 60, 1),
            "empty": pack(8, 8, 0),
            "short": pack(4, 4, 3, images=1),
            "negative": pack(-4, 4, 1, images=0),
            "zero_width": pack(0, 4, 50, images=0) + bytes(1000),
            "header_only": pack(2, 2, 1)[:40],
        },
    }
    for folder, files in seeds.items():
        path = os.path.join(root, folder)
        os.makedirs(path, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(path, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
