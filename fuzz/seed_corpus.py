#!/usr/bin/env python3
"""Seeds the fuzz corpora from the media files installed on this machine.

Usage: seed_corpus.py CORPUS_ROOT   (fills CORPUS_ROOT/fuzz_<target>/)

Files come from their installed paths under /usr/share (the media packages: assimp-testmodels,
libirrlicht-doc, allegro5-doc, openttd-openmsx, planetblupi-music-midi, alsa-utils, ...); gzipped
copies are unpacked. Seeds are named by a hash of their bytes, so running again adds nothing twice.
Large files are left out: they slow every run and add little the small ones do not reach.
"""
import gzip
import hashlib
import os
import struct
import subprocess
import sys
import zlib

ROOTS = ["/usr/share"]
MAX_SEED = 256 * 1024
# Binary models are few and need their whole file (offsets point across it): their larger files
# are kept. Text .x files above this size only slow the runs.
MAX_MODEL_SEED = 1024 * 1024
MODEL_TARGETS = {"tds_reader", "mdl_reader", "md2_reader"}
# Target -> the file extensions it takes.
TARGETS = {
    "bmp_decoder": ["bmp"],
    "gif_decoder": ["gif"],
    "jpeg_decoder": ["jpg", "jpeg"],
    "pcx_reader": ["pcx"],
    "tga_reader": ["tga"],
    "x_reader": ["x"],
    "tds_reader": ["3ds"],
    "mdl_reader": ["mdl"],
    "md2_reader": ["md2"],
    "wav_reader": ["wav"],
    "smf_reader": ["mid", "midi"],
}
# The height-map target reads one spacing byte, then the picture.
HEIGHTMAP_SOURCES = ["bmp", "gif", "jpg"]
HEIGHTMAP_MAX = 64 * 1024


def installed(extensions):
    for root in ROOTS:
        for folder, _, names in os.walk(root):
            for name in names:
                low = name.lower()
                if low.endswith(".gz"):
                    low = low[:-3]
                if low.rsplit(".", 1)[-1] in extensions and "." in low:
                    path = os.path.join(folder, name)
                    if os.path.isfile(path):
                        yield path


def contents(path, limit=MAX_SEED):
    try:
        if path.lower().endswith(".gz"):
            with gzip.open(path) as f:
                return f.read(limit + 1)
        with open(path, "rb") as f:
            return f.read(limit + 1)
    except (OSError, EOFError):
        return None


def mszip(xfile, block):
    """The .x file compressed as its writers do: blocks of deflate, each with the 32 KB before it
    as its dictionary."""
    body = xfile[16:]
    out = xfile[:8] + b"tzip" + xfile[12:16] + struct.pack("<I", len(xfile))
    done = b""
    for i in range(0, len(body), block):
        chunk = body[i:i + block]
        c = zlib.compressobj(9, zlib.DEFLATED, -15, zdict=done[-32768:]) if done else zlib.compressobj(9, zlib.DEFLATED, -15)
        packed = c.compress(chunk) + c.flush()
        out += struct.pack("<HH", len(chunk), len(packed) + 2) + b"CK" + packed
        done += chunk
    return out


def bmp(bpp, compression=0, w=5, h=3, masks=None, pixels=None):
    """A small BMP of the given depth (the installed files lack some depths)."""
    colours = 1 << bpp if bpp <= 8 else 0
    stride = ((w * bpp + 31) // 32) * 4
    if pixels is None:
        pixels = bytes((i * 37) % 256 for i in range(stride * h))
    extra = b"".join(struct.pack("<I", m) for m in masks) if masks else b""
    palette = b"".join(bytes((i * 5 % 256, i * 11 % 256, i * 17 % 256, 0)) for i in range(colours))
    off = 14 + 40 + len(extra) + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bpp, compression, len(pixels), 2835, 2835, colours, 0)
    return b"BM" + struct.pack("<IHHI", off + len(pixels), 0, 0, off) + info + extra + palette + pixels


def pcx(planes, bpp=8, w=5, h=3, palette=True):
    """A small run-length PCX (the installed files are all 8-bit, one plane)."""
    line = w + (w & 1)
    hdr = struct.pack("<BBBBHHHHHH", 10, 5, 1, bpp, 0, 0, w - 1, h - 1, 72, 72) + bytes(48)
    hdr += struct.pack("<BBHH", 0, planes, line, 1) + bytes(58)
    body = b""
    for y in range(h):
        for plane in range(planes):
            x = 0
            while x < line:
                v = (x * 40 + y * 90 + plane * 70) % 256
                n = 2 if x + 1 < line and x % 3 == 0 else 1
                body += bytes([v]) if n == 1 and v < 0xC0 else bytes([0xC0 | n, v])
                x += n
    tail = bytes([12]) + bytes((i * 3) % 256 for i in range(768)) if palette else b""
    return hdr + body + tail


def add(folder, data):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, hashlib.sha1(data).hexdigest())
    if not os.path.exists(path):
        with open(path, "wb") as f:
            f.write(data)


def main():
    root = sys.argv[1]
    counts = {}
    for target, extensions in TARGETS.items():
        n = 0
        limit = MAX_MODEL_SEED if target in MODEL_TARGETS else MAX_SEED
        for path in installed(extensions):
            data = contents(path, limit)
            if data is not None and len(data) <= limit:
                add(os.path.join(root, "fuzz_" + target), data)
                n += 1
        counts[target] = n
    n = 0
    for path in installed(HEIGHTMAP_SOURCES):
        data = contents(path)
        if data is not None and len(data) <= HEIGHTMAP_MAX:
            add(os.path.join(root, "fuzz_heightmap_picture"), bytes([8]) + data)
            n += 1
    counts["heightmap_picture"] = n
    for picture in (bmp(1), bmp(4), bmp(8), bmp(16), bmp(24), bmp(32), bmp(16, 3, masks=(0xF800, 0x7E0, 0x1F)),
                    bmp(32, 3, masks=(0xFF0000, 0xFF00, 0xFF)), bmp(32, 3, masks=(0xFF000000, 0xFF0000, 0xFF00)),
                    bmp(8, 1, pixels=bytes([3, 7, 0, 3, 2, 1, 2, 0, 0, 0, 2, 1, 1, 0, 1])),
                    bmp(4, 2, pixels=bytes([4, 0x12, 0, 4, 0x34, 0x56, 0, 2, 1, 1, 0, 0, 0, 1])), bmp(8, h=-3)):
        add(os.path.join(root, "fuzz_bmp_decoder"), picture)
    for picture in (pcx(3), pcx(3, w=6, palette=False), pcx(1), pcx(1, palette=False), pcx(1, bpp=4), pcx(4)):
        add(os.path.join(root, "fuzz_pcx_reader"), picture)
    # An MDL model with its companions (texture file <name>t.mdl, sequence groups <name>NN.mdl),
    # joined as fuzz_mdl_reader takes them.
    n = 0
    for path in installed(["mdl"]):
        folder, name = os.path.split(path)
        stem = name[:-4]
        if name.lower().endswith(".gz") or stem[-2:].isdigit() or stem.lower().endswith("t"):
            continue
        parts = []
        for other in sorted(os.listdir(folder)):
            low, base = other.lower(), stem.lower()
            if low == base + "t.mdl" or (low.startswith(base) and low[len(base):-4].isdigit() and low.endswith(".mdl")):
                parts.append(os.path.join(folder, other))
        if parts:
            data = contents(path, MAX_MODEL_SEED)
            for p in parts:
                data += contents(p, MAX_MODEL_SEED)
            add(os.path.join(root, "fuzz_mdl_reader"), data)
            n += 1
    counts["mdl_with_companions"] = n
    # Text .x files compressed in several MSZIP blocks, so that the blocks after the first (which
    # inflate against the 32 KB before them) are reached too.
    n = 0
    for path in installed(["x"]):
        data = contents(path, MAX_MODEL_SEED)
        if data and data.startswith(b"xof ") and data[8:12] == b"txt " and len(data) > 4096:
            packed = mszip(data[:120000], 4096)
            if len(packed) <= 65536:
                add(os.path.join(root, "fuzz_x_reader"), packed)
                n += 1
    counts["x_mszip"] = n
    mesh = os.path.join(root, "mesh-seeds")
    subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "make_mesh_seeds.py"), mesh], check=True)
    for kind in ("tvlm", "texture_pack"):
        for name in os.listdir(os.path.join(mesh, kind)):
            with open(os.path.join(mesh, kind, name), "rb") as f:
                add(os.path.join(root, "fuzz_" + kind + "_reader"), f.read())
    print(" ".join(f"{k}={v}" for k, v in counts.items()))


if __name__ == "__main__":
    main()
