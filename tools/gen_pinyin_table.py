#!/usr/bin/env python3
"""Generate store/pinyin_table.inc, the GB2312 syllable table of the pinyin index.

Run by hand after changing the rules below; the output is committed.

Reading data comes from Debian packages (apt-get install -y <package>):

  rime-data-luna-pinyin  /usr/share/rime-data/luna_pinyin.dict.yaml
      Character readings, every reading a character has (polyphones too).
  unicode-data           /usr/share/unicode/Unihan_Readings.txt.bz2
                         /usr/share/unicode/Unihan_OtherMappings.txt.bz2
      kMandarin: the customary reading of a character (its first value is
      the mainland one); kTGH: the 2013 list of characters in general use
      (serial numbers 1-3500, 3501-6500, 6501-8105 for its three tiers).
  pinyin-database        /usr/share/pinyin-database/main.db
      SQLite; single-character frequencies (table py_phrase_0) and phrases
      (py_phrase_1 ... py_phrase_15), used only to rank rare characters.

The --sample mode reads a second, independent source and writes the test
sample tests/data/pinyin_sample.tsv:

  elpa-pyim-basedict
      /usr/share/emacs/site-lisp/elpa-src/pyim-basedict-*/pyim-basedict.pyim
      Lines "syllable char char ..."; a polyphone appears on several lines.

Syllables are upper case, without tone, "V" standing for u-umlaut
(LV, LVE, NV, NVE).

Level 1 (areas 16-55, codes 1601-5589) is ordered by reading in GB2312, so
it is stored as consecutive ranges, one per syllable. The ranges are found
by a dynamic programme over the codes: each code gets one of its readings,
the syllables must not decrease along the codes (Hanyu Pinyin order, u-umlaut
sorting right after u), and among such assignments the one with the fewest
codes given a reading they do not have, then the fewest codes moved off
their customary reading (kMandarin), then the fewest syllable changes is
taken. A polyphone therefore keeps its customary reading where that fits its
place (揣 CHUAI, 剖 POU: ranges of one code) and otherwise gets the reading
its place demands (长 CHANG, 地 DI, 了 LIAO, 着 ZHUO; 47 such codes today).
The codes in LEVEL1_NO_SYLLABLE are left out and give no syllable.

Level 2 (areas 56-87, codes 5601-8794) is ordered by radical, so every code
has its own entry: the customary reading (kMandarin), but for the four
characters in READING_FIXES, where kMandarin is out of date. 2825 of its 3008
characters get a syllable; the 183 others get none. Those are, in this
order, until 183 are taken:
  1. characters outside the general-use list (kTGH): radical shapes such as
     U+4E28 or U+6C35, and old variant forms; except the ones in
     LEVEL2_KEEP;
  2. characters of the list's third tier (serials 6501-8105: characters of
     names, places and science) never seen in pinyin-database (frequency 0 and in
     no phrase), taken from the highest code down. The order inside this
     group means nothing; it only makes the cut reproducible.
The script stops with an error when a rule no longer gives these counts.

Usage:
  tools/gen_pinyin_table.py [--out store/pinyin_table.inc]
  tools/gen_pinyin_table.py --sample [--stride N] [--out tests/data/pinyin_sample.tsv]
"""

import argparse
import bz2
import collections
import glob
import os
import re
import sqlite3
import sys
import unicodedata

LUNA_DICT = "/usr/share/rime-data/luna_pinyin.dict.yaml"
UNIHAN_READINGS = "/usr/share/unicode/Unihan_Readings.txt.bz2"
UNIHAN_MAPPINGS = "/usr/share/unicode/Unihan_OtherMappings.txt.bz2"
PINYIN_DB = "/usr/share/pinyin-database/main.db"
PYIM_GLOB = "/usr/share/emacs/site-lisp/elpa-src/pyim-basedict-*/pyim-basedict.pyim"

LEVEL1_FIRST, LEVEL1_LAST = 1601, 5589
LEVEL2_FIRST, LEVEL2_LAST = 5601, 8794

# Level-1 codes that deliberately give no syllable (the converter returns
# "?" for them): the first BI (逼), the only COU (凑), the last DAI (怠),
# both GA (噶 嘎) and the first XIE (楔).
LEVEL1_NO_SYLLABLE = (1738, 2053, 2101, 2433, 2434, 4808)

# Outside the general-use list but kept: 齄 is GB2312's form of 齇 (zha1,
# serial 8103 in the list); Unihan does not link the two.
LEVEL2_KEEP = {8794: "ZHA"}

LEVEL2_WITH_SYLLABLE = 2825

# Level-2 characters whose kMandarin value is replaced, each checked by hand
# against luna and the 2013 standard dictionary (Unihan kTGHZ2013).
READING_FIXES = {
    "呒": "FU",  # kMandarin wu3 is obsolete; the 2013 dictionary has only m, luna fu
    "嗯": "EN",  # the interjection as it is typed; kMandarin gives the bare nasal n
    "嗲": "DIA",  # dia3 in the 2013 dictionary; kMandarin has die1
    "蹒": "PAN",  # pan2 as in 蹒跚; kMandarin has man2
}


def die(msg):
    sys.exit("gen_pinyin_table: " + msg)


def area_pos(code):
    return divmod(code, 100)


def gb_char(code):
    area, pos = area_pos(code)
    return bytes([area + 160, pos + 160]).decode("gb2312")


def codes(first, last):
    """Existing codes between first and last: positions 1 to 94 only."""
    out = []
    for code in range(first, last + 1):
        area, pos = area_pos(code)
        if 1 <= pos <= 94:
            out.append(code)
    return out


def plain_syllable(reading):
    """'lǘ' -> 'LV', 'zhā' -> 'ZHA'."""
    s = unicodedata.normalize("NFD", reading.strip())
    s = s.replace("u\u0308", "v").replace("U\u0308", "v").replace("ü", "v")
    s = "".join(ch for ch in s if not unicodedata.combining(ch))
    s = s.upper()
    if not re.fullmatch(r"[A-Z]+", s):
        die("odd reading %r" % reading)
    return s


def order_key(syllable):
    # Hanyu Pinyin order: u-umlaut compares as u, and only a tie puts it after u.
    return (syllable.replace("V", "U"), syllable)


def read_luna():
    """char -> list of syllables, in file order."""
    readings = collections.defaultdict(list)
    with open(LUNA_DICT, encoding="utf-8") as f:
        body = False
        for line in f:
            if line.startswith("..."):
                body = True
                continue
            if not body or line.startswith("#"):
                continue
            # Whitespace split: a few lines use a blank instead of a tab.
            parts = line.split()
            if len(parts) < 2 or len(parts[0]) != 1:
                continue
            if not re.fullmatch(r"[a-z]+", parts[1]):
                continue
            syl = parts[1].upper()
            if syl not in readings[parts[0]]:
                readings[parts[0]].append(syl)
    return readings


def read_unihan(path, fields):
    out = collections.defaultdict(dict)
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if not line.startswith("U+"):
                continue
            cp, field, value = line.rstrip("\n").split("\t", 2)
            if field in fields:
                out[chr(int(cp[2:], 16))][field] = value
    return out


def read_usage():
    """char -> (single-character frequency, number of phrases it is in)."""
    db = sqlite3.connect("file:%s?mode=ro" % PINYIN_DB, uri=True)
    freq = collections.Counter()
    phrases = collections.Counter()
    for phrase, f in db.execute("SELECT phrase, freq FROM py_phrase_0"):
        freq[phrase] += f
    for n in range(1, 16):
        for (phrase,) in db.execute("SELECT phrase FROM py_phrase_%d" % n):
            for ch in set(phrase):
                phrases[ch] += 1
    db.close()
    return freq, phrases


def customary(unihan, ch):
    value = unihan.get(ch, {}).get("kMandarin")
    return plain_syllable(value.split()[0]) if value else None


def level1_ranges(luna, unihan):
    """Return [(last_code, syllable or None)] covering 1601..5589."""
    todo = [c for c in codes(LEVEL1_FIRST, LEVEL1_LAST) if c not in LEVEL1_NO_SYLLABLE]
    cand = []
    for code in todo:
        ch = gb_char(code)
        main = customary(unihan, ch)
        readings = list(luna.get(ch, []))
        if main and main not in readings:
            readings.append(main)
        if not readings:
            die("no reading for level-1 code %d" % code)
        cand.append((main or readings[0], set(readings)))

    syllables = sorted({s for _, rs in cand for s in rs}, key=order_key)
    n = len(syllables)
    # Cost weights: a missing reading outweighs any number of non-customary
    # picks, and one of those outweighs any number of changes.
    MISSING, OTHER, CHANGE = 10**8, 10**4, 1
    INF = float("inf")

    def pen(j, k):
        main, rs = cand[k]
        s = syllables[j]
        if s == main:
            return 0
        return OTHER if s in rs else MISSING

    cost = [pen(j, 0) for j in range(n)]
    back = []  # back[k][j]: state of code k-1 when code k is in state j
    for k in range(1, len(todo)):
        best, best_i = INF, -1
        new, came = [0] * n, [0] * n
        for j in range(n):
            # Either stay on j, or come from the cheapest state before j.
            stay = cost[j]
            move = best + CHANGE
            if move < stay:
                new[j], came[j] = move + pen(j, k), best_i
            else:
                new[j], came[j] = stay + pen(j, k), j
            if cost[j] < best:
                best, best_i = cost[j], j
        back.append(came)
        cost = new

    j = min(range(n), key=lambda x: cost[x])
    total = cost[j]
    chosen = [0] * len(todo)
    for k in range(len(todo) - 1, -1, -1):
        chosen[k] = j
        if k:
            j = back[k - 1][j]
    if total >= MISSING:
        for k, code in enumerate(todo):
            if syllables[chosen[k]] not in cand[k][1]:
                print("level 1: %d %s placed as %s, not one of its readings %s"
                      % (code, gb_char(code), syllables[chosen[k]], sorted(cand[k][1])),
                      file=sys.stderr)

    by_code = {code: syllables[chosen[k]] for k, code in enumerate(todo)}
    ranges = []
    for code in codes(LEVEL1_FIRST, LEVEL1_LAST):
        syl = by_code.get(code)
        if ranges and ranges[-1][1] == syl:
            ranges[-1] = (code, syl)
        else:
            ranges.append((code, syl))
    named = [s for _, s in ranges if s]
    if len(named) != len(set(named)):
        die("a level-1 syllable has two ranges")
    return ranges


def level2_syllables(luna, unihan, mappings):
    """Return {code: syllable} for the level-2 codes that get one."""
    freq, phrases = read_usage()

    def serial(ch):
        value = mappings.get(ch, {}).get("kTGH")
        return int(value.split(":")[1].split()[0]) if value else None

    table = {}
    for code in codes(LEVEL2_FIRST, LEVEL2_LAST):
        ch = gb_char(code)
        syl = READING_FIXES.get(ch) or customary(unihan, ch)
        if not syl:
            readings = luna.get(ch)
            if not readings:
                die("no reading for level-2 code %d" % code)
            syl = readings[0]
        table[code] = syl

    for code, syl in LEVEL2_KEEP.items():
        if table[code] != syl:
            die("kept code %d reads %s, not %s" % (code, table[code], syl))

    drop_count = len(table) - LEVEL2_WITH_SYLLABLE
    outside = [c for c in table if serial(gb_char(c)) is None and c not in LEVEL2_KEEP]
    unseen = [
        c for c in sorted(table, reverse=True)
        if (serial(gb_char(c)) or 0) > 6500
        and freq[gb_char(c)] == 0 and phrases[gb_char(c)] == 0
    ]
    drop = (outside + unseen)[:drop_count]
    if len(outside) > drop_count or len(drop) != drop_count:
        die("the level-2 rules give %d and %d candidates for %d places"
            % (len(outside), len(unseen), drop_count))
    for code in drop:
        del table[code]
    return table


def write_table(out_path, ranges, level2):
    syllables = sorted({s for _, s in ranges if s} | set(level2.values()), key=order_key)
    index = {s: i + 1 for i, s in enumerate(syllables)}  # 0 is "?"
    lines = [
        "// Generated by tools/gen_pinyin_table.py; do not edit by hand, run the script.",
        "// GB2312 syllable table of the pinyin index, included by store/pinyin.cpp.",
        "// %d level-1 ranges (%d with a syllable), %d level-2 codes with a syllable."
        % (len(ranges), sum(1 for _, s in ranges if s), len(level2)),
        "",
        "// Syllables; index 0 is the answer for a code without one.",
        "constexpr const char* kSyllables[%d] = {" % (len(syllables) + 1),
    ]
    row = ['"?",']
    for s in syllables:
        item = '"%s",' % s
        if len(" ".join(row + [item])) > 76:
            lines.append("    " + " ".join(row))
            row = []
        row.append(item)
    lines.append("    " + " ".join(row))
    lines.append("};")
    lines.append("")
    lines.append("// Level 1 (areas 16-55): last code of each range and its syllable.")
    lines.append("// A range starts after the previous one ends; positions above 94 do not exist.")
    lines.append("constexpr std::uint16_t kLevel1RangeEnd[%d] = {" % len(ranges))
    lines += wrap(["%d," % last for last, _ in ranges])
    lines.append("};")
    lines.append("constexpr std::uint16_t kLevel1RangeSyllable[%d] = {" % len(ranges))
    lines += wrap(["%d," % (index[s] if s else 0) for _, s in ranges])
    lines.append("};")
    lines.append("")
    lines.append("// Level 2 (areas 56-87): syllable of each code, (area - 56) * 94 + position - 1.")
    all2 = codes(LEVEL2_FIRST, LEVEL2_LAST)
    lines.append("constexpr std::uint16_t kLevel2Syllable[%d] = {" % len(all2))
    lines += wrap(["%d," % index.get(level2.get(c), 0) for c in all2])
    lines.append("};")
    with open(out_path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def wrap(items, width=76):
    out, row = [], []
    for item in items:
        if row and len(" ".join(row + [item])) > width:
            out.append("    " + " ".join(row))
            row = []
        row.append(item)
    if row:
        out.append("    " + " ".join(row))
    return out


def write_sample(out_path, stride):
    paths = sorted(glob.glob(PYIM_GLOB))
    if not paths:
        die("pyim-basedict not found (apt-get install -y elpa-pyim-basedict)")
    readings = collections.defaultdict(list)
    with open(paths[-1], encoding="utf-8") as f:
        for line in f:
            if line.startswith(";"):
                continue
            parts = line.split()
            if len(parts) < 2 or "-" in parts[0] or not re.fullmatch(r"[a-z]+", parts[0]):
                continue
            syl = parts[0].upper()
            for ch in parts[1:]:
                if len(ch) == 1 and syl not in readings[ch]:
                    readings[ch].append(syl)
    rows = []
    # All of level 1, where a misplaced range end is the likely fault, and
    # every Nth code of level 2.
    sample_codes = codes(LEVEL1_FIRST, LEVEL1_LAST) + codes(LEVEL2_FIRST, LEVEL2_LAST)[::stride]
    for code in sample_codes:
        ch = gb_char(code)
        if readings.get(ch):
            rows.append("%d\t%s\t%s" % (code, ch, ",".join(readings[ch])))
    header = [
        "# Sample of GB2312 characters with all their readings, for the pinyin table test.",
        "# Made by tools/gen_pinyin_table.py --sample from elpa-pyim-basedict",
        "# (%s): every level-1 code, every %dth level-2 code." % (os.path.basename(paths[-1]), stride),
        "# code<TAB>character<TAB>readings",
    ]
    with open(out_path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(header + rows) + "\n")
    print("%d sample rows written to %s" % (len(rows), out_path))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(
        description="Generate the GB2312 pinyin syllable table (or, with --sample, "
        "the test sample from a second source).",
        epilog="Needs the Debian packages rime-data-luna-pinyin (%s), unicode-data (%s, %s) "
        "and pinyin-database (%s); --sample needs elpa-pyim-basedict (%s)."
        % (LUNA_DICT, UNIHAN_READINGS, UNIHAN_MAPPINGS, PINYIN_DB, PYIM_GLOB),
    )
    ap.add_argument("--sample", action="store_true", help="write the test sample instead")
    ap.add_argument("--stride", type=int, default=4, help="sample every Nth level-2 code (default 4)")
    ap.add_argument("--out", help="output file")
    args = ap.parse_args()

    if args.sample:
        write_sample(args.out or os.path.join(root, "tests/data/pinyin_sample.tsv"), args.stride)
        return

    for path in (LUNA_DICT, UNIHAN_READINGS, UNIHAN_MAPPINGS, PINYIN_DB):
        if not os.path.exists(path):
            die("%s not found; see --help for the packages to install" % path)
    luna = read_luna()
    unihan = read_unihan(UNIHAN_READINGS, {"kMandarin"})
    mappings = read_unihan(UNIHAN_MAPPINGS, {"kTGH"})
    ranges = level1_ranges(luna, unihan)
    level2 = level2_syllables(luna, unihan, mappings)
    out = args.out or os.path.join(root, "store/pinyin_table.inc")
    write_table(out, ranges, level2)
    print("%d level-1 ranges (%d with a syllable), %d level-2 codes with a syllable -> %s"
          % (len(ranges), sum(1 for _, s in ranges if s), len(level2), out))


if __name__ == "__main__":
    main()
