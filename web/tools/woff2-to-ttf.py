"""Writes a WOFF2 font out as the TrueType font it wraps.

Usage: woff2-to-ttf.py INPUT.woff2 OUTPUT.ttf

The font's own timestamps are kept, so the same input always gives the same bytes.
"""
import sys

from fontTools.ttLib import TTFont

source, target = sys.argv[1:3]
font = TTFont(source, recalcTimestamp=False)
font.flavor = None
font.save(target, reorderTables=True)
