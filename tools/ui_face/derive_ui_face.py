#!/usr/bin/env python3
"""Derives one of the application's UI faces from a face of the system (Inter, JetBrains Mono).

Some faces' contextual alternates draw other characters than a text holds: Inter turns an "x"
between digits into a multiplication sign ("5000x5000" reads "5000×5000") and "->", "<-", "=>"
and their kin into arrows; JetBrains Mono draws "->", "!=", "<=" and the like as joined signs.
The UI shows file names, titles and typed text, which must read as written, and Qt 6.4 cannot
switch a face's features. The derived face keeps every glyph, metric, kerning pair and feature
of the source, including the contextual alternates that only swap a glyph for another form of
the same character (Inter's raised "(" and "-" beside capitals), and drops each contextual
substitution whose glyph belongs to another character or to none. It is renamed so that it
never stands in for the system's face.

usage: derive_ui_face.py SOURCE DESTINATION FAMILY
"""

import re
import sys

from fontTools.ttLib import TTFont

# Features that shaping applies on its own and that work on a glyph's neighbours.
CONTEXTUAL_FEATURES = {"calt", "clig", "rclt"}
CONTEXT_TYPES = (5, 6)
EXTENSION_TYPE = 7


def subtables(lookup):
    """The lookup's subtables, with extension wrappers opened."""
    for table in lookup.SubTable:
        if lookup.LookupType == EXTENSION_TYPE:
            yield table.ExtensionLookupType, table.ExtSubTable
        else:
            yield lookup.LookupType, table


def nested_lookups(lookup):
    """Indexes of the lookups that a contextual lookup applies at its matches."""
    found = set()
    for kind, table in subtables(lookup):
        if kind not in CONTEXT_TYPES:
            continue
        records = list(getattr(table, "SubstLookupRecord", None) or [])
        for attr in ("SubRuleSet", "SubClassSet", "ChainSubRuleSet", "ChainSubClassSet"):
            for rule_set in getattr(table, attr, None) or []:
                if rule_set is None:
                    continue
                for rule_attr in ("SubRule", "SubClassRule", "ChainSubRule", "ChainSubClassRule"):
                    for rule in getattr(rule_set, rule_attr, None) or []:
                        records.extend(rule.SubstLookupRecord or [])
        found.update(record.LookupListIndex for record in records)
    return found


def reachable(lookups, roots):
    """`roots` and every lookup they apply, directly or through other contextual lookups."""
    seen = set()
    pending = list(roots)
    while pending:
        index = pending.pop()
        if index in seen:
            continue
        seen.add(index)
        pending.extend(nested_lookups(lookups[index]))
    return seen


def character_of(font):
    """Maps a glyph name to the character it draws: the character map's own glyphs, and the
    named forms of a character ("uni00D7.case", "x.ss01") after the part before the dot."""
    by_glyph = {}
    for code, glyph in sorted(font.getBestCmap().items()):
        by_glyph.setdefault(glyph, code)

    def lookup(glyph):
        if glyph in by_glyph:
            return by_glyph[glyph]
        base = glyph.split(".", 1)[0]
        if base in by_glyph:
            return by_glyph[base]
        match = re.fullmatch(r"uni([0-9A-Fa-f]{4})|u([0-9A-Fa-f]{4,6})", base)
        if match:
            return int(match.group(1) or match.group(2), 16)
        return None

    return lookup


def keep_characters(font):
    """Removes the contextual substitutions that change which characters are drawn."""
    gsub = font["GSUB"].table
    lookups = gsub.LookupList.Lookup
    contextual_roots, other_roots = set(), set()
    for record in gsub.FeatureList.FeatureRecord:
        target = contextual_roots if record.FeatureTag in CONTEXTUAL_FEATURES else other_roots
        target.update(record.Feature.LookupListIndex)
    contextual = reachable(lookups, contextual_roots)
    shared = contextual & reachable(lookups, other_roots)
    char = character_of(font)
    for index in sorted(contextual):
        for kind, table in subtables(lookups[index]):
            if kind == 1:
                changing = [g for g, out in table.mapping.items() if char(g) != char(out)]
            elif kind == 2:
                changing = [g for g, out in table.mapping.items() if [char(g)] != [char(o) for o in out]]
            elif kind == 4:
                # A ligature draws several characters as one glyph of another.
                changing = list(table.ligatures)
            else:
                continue
            if changing and index in shared:
                sys.exit(f"lookup {index} also serves a feature besides {sorted(CONTEXTUAL_FEATURES)}; "
                         "removing its substitutions would change that feature too")
            for glyph in changing:
                if kind == 4:
                    del table.ligatures[glyph]
                else:
                    del table.mapping[glyph]


def rename(font, family):
    """Gives the face its own family name; copyright, licence and trademark notices stay."""
    source = font["name"].getDebugName(16) or font["name"].getDebugName(1)
    postscript_family = family.replace(" ", "")
    for record in font["name"].names:
        if record.nameID in (1, 3, 4, 16, 21):
            record.string = record.toUnicode().replace(source, family)
        elif record.nameID == 6:
            record.string = record.toUnicode().replace(source.replace(" ", ""), postscript_family)
    font["name"].setName(f"{family} is derived from {source}: the same face without the contextual "
                         "substitutions that draw other characters than the text holds.", 10, 3, 1, 0x409)
    if "CFF " in font:
        cff = font["CFF "].cff
        top = cff.topDictIndex[0]
        cff.fontNames = [name.replace(source.replace(" ", ""), postscript_family) for name in cff.fontNames]
        for key in ("FamilyName", "FullName"):
            if hasattr(top, key):
                setattr(top, key, getattr(top, key).replace(source, family))


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    source, destination, family = argv[1:]
    font = TTFont(source)
    keep_characters(font)
    rename(font, family)
    font.save(destination)


if __name__ == "__main__":
    main(sys.argv)
