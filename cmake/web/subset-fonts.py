#!/usr/bin/python3
"""Cuts the interface's fallback fonts down to what the game's own data can draw with them.

The browser has no system fonts to fall back on, and the full fallback fonts (the CJK collection
alone is 20 MB) would not fit in the page's download. So each fallback font keeps only the
characters of the game's data files (nicknames, scene texts) that the primary font and the
fallbacks before it do not have, plus the Arabic presentation forms the text shaping draws
joined letters with. Outlines in CFF form are converted to TrueType quadratic outlines, which
the browser's glyph rasteriser draws best. Characters outside all of them (a nickname typed by
the player in a script the data never uses) draw as the replacement glyph. A character of the
data files that no font has stops the build.

usage: subset-fonts.py ASSETS_DIR PRIMARY_FONT OUT_DIR FALLBACK_FONT...
Writes OUT_DIR/<file name of each fallback font>, in the fallback order.
"""
import glob
import json
import os
import sys

from fontTools import subset
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable

# The shaping draws Arabic letters in their joined forms from this block.
ARABIC_PRESENTATION_FORMS = range(0xFE70, 0xFF00)


def collect_strings(node, out):
    if isinstance(node, str):
        out.update(node)
    elif isinstance(node, list):
        for value in node:
            collect_strings(value, out)
    elif isinstance(node, dict):
        for key, value in node.items():
            collect_strings(key, out)
            collect_strings(value, out)


def cff_to_glyf(font):
    """Replaces the font's CFF outlines by TrueType ones (cubic curves cut into quadratics)."""
    order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()
    glyf = newTable("glyf")
    glyf.glyphOrder = order
    glyf.glyphs = {}
    for name in order:
        pen = TTGlyphPen(glyph_set)
        glyph_set[name].draw(Cu2QuPen(pen, 1.0, reverse_direction=True))
        glyf[name] = pen.glyph()
    font["glyf"] = glyf
    font["loca"] = newTable("loca")
    maxp = font["maxp"]
    maxp.tableVersion = 0x00010000
    for field in ("maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs",
                  "maxStackElements", "maxSizeOfInstructions", "maxComponentElements",
                  "maxComponentDepth"):
        setattr(maxp, field, 0)
    maxp.maxZones = 1
    font["head"].indexToLocFormat = 0
    font["head"].glyphDataFormat = 0
    post = font["post"]
    post.formatType = 3.0
    post.extraNames = []
    post.mapping = {}
    del font["CFF "]
    if "VORG" in font:
        del font["VORG"]
    font.sfntVersion = "\x00\x01\x00\x00"


def main(argv):
    if len(argv) < 5:
        sys.stderr.write(__doc__)
        return 2
    assets, primary, out_dir, fallbacks = argv[1], argv[2], argv[3], argv[4:]
    wanted = set()
    for path in sorted(glob.glob(os.path.join(assets, "**", "*.json"), recursive=True)):
        with open(path, encoding="utf-8") as f:
            collect_strings(json.load(f), wanted)
    wanted = {ord(c) for c in wanted if ord(c) > 0x20}
    wanted.update(ARABIC_PRESENTATION_FORMS)
    wanted -= set(TTFont(primary, fontNumber=0).getBestCmap())

    os.makedirs(out_dir, exist_ok=True)
    for src in fallbacks:
        font = TTFont(src, fontNumber=0)
        cmap = font.getBestCmap()
        have = sorted(cp for cp in wanted if cp in cmap)
        wanted -= set(have)
        options = subset.Options()
        options.layout_features = []
        options.name_IDs = ["*"]
        options.notdef_outline = True
        options.hinting = False
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=have)
        subsetter.subset(font)
        if "CFF " in font:
            cff_to_glyf(font)
        dst = os.path.join(out_dir, os.path.basename(src))
        font.save(dst)
        print(f"subset-fonts: {os.path.basename(src)}: {len(have)} characters, "
              f"{os.path.getsize(dst)} bytes")
    left = sorted(cp for cp in wanted if cp not in ARABIC_PRESENTATION_FORMS)
    if left:
        # A character of the game's own data that no font draws is a fault of the data or of the
        # font list: say which, and stop the build.
        sys.stderr.write("subset-fonts: no font draws " + " ".join(f"U+{cp:04X}" for cp in left[:20]) +
                         (" ..." if len(left) > 20 else "") + "\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
