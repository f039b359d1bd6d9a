#!/usr/bin/python3
"""Times the packer against zip -9 on the same 20 MB feed.

usage: zip_pack.py [BENCH_ZIP_PACK] [RUNS]

BENCH_ZIP_PACK is the built tools/bench/bench_zip_pack (default: build/tools/bench/ below
the source tree), RUNS the number of runs of each tool (default 9). The feed is written like
the program's own: vehicles in windows-1250 with CR LF lines, most of them with embedded
photos in Base64 (pseudo-random bytes stand in for the JPEG data). Each run packs it into
a copy of the archive of an earlier send, as a send does; the two tools take turns. Prints
the median of each and the ratio packer / zip.
"""

import base64
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FEED_SIZE = 20 * 1024 * 1024
TARGET_RATIO = 1.2

MAKES = [("Škoda", "Octavia", "1.9 TDI Elegance"), ("Volkswagen", "Passat", "2.0 TDI Highline"),
         ("Ford", "Focus", "1.6 Ghia"), ("Renault", "Mégane", "1.5 dCi Dynamique"),
         ("Peugeot", "307", "2.0 HDi XS")]
COLOURS = ["modrá metalíza", "stříbrná", "černá", "červená", "bílá"]


def base64_lines(data):
    text = base64.b64encode(data).decode("ascii")
    return "\r\n".join(text[i:i + 76] for i in range(0, len(text), 76)) + "\r\n"


def vehicle(rng, number):
    make, model, kind = rng.choice(MAKES)
    lines = ["    <car>",
             "      <id>B%d</id>" % number,
             "      <kind>1</kind>",
             "      <manufacturer>%s</manufacturer>" % make,
             "      <model>%s</model>" % model,
             "      <type>%s</type>" % kind,
             "      <color>%s</color>" % rng.choice(COLOURS),
             "      <tachometr>%d</tachometr>" % rng.randrange(5000, 300000),
             "      <price>%d</price>" % rng.randrange(50000, 900000),
             "      <description>Vůz v dobrém technickém stavu, servisní knížka, "
             "první majitel, nehavarováno.</description>",
             "      <equipment>"]
    lines += ["      <equipment_id>%d</equipment_id>" % rng.randrange(1, 80) for _ in range(12)]
    lines += ["      </equipment>", "      <photos>"]
    for slot in range(1, rng.randrange(2, 7)):
        lines.append("        <photo>")
        if rng.random() < 0.5:
            photo = rng.randbytes(rng.randrange(40000, 110000))
            lines.append("          <b64>" + base64_lines(photo) + "</b64>")
        else:
            lines.append("          <url>http://foto.example/autobazar/obr/B%d_%d.JPG</url>"
                         % (number, slot))
        lines.append("          <main>%d</main>" % (1 if slot == 1 else 0))
        lines.append("        </photo>")
    lines += ["      </photos>", "    </car>"]
    return "\r\n".join(lines) + "\r\n"


def write_feed(path, seed):
    rng = random.Random(seed)
    parts = ['<?xml version="1.0" encoding="windows-1250" ?>\r\n',
             '<cars xmlns:xs="http://www.w3.org/2001/XMLSchema" >\r\n  <cars>\r\n']
    size, number = 0, 1000
    while size < FEED_SIZE:
        parts.append(vehicle(rng, number))
        size += len(parts[-1])
        number += 1
    parts.append("  </cars>\r\n</cars>\r\n")
    with open(path, "wb") as f:
        f.write("".join(parts).encode("cp1250"))


def timed(command, archive, previous):
    shutil.copyfile(previous, archive)
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    packer = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "..", "build", "tools", "bench", "bench_zip_pack")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    with tempfile.TemporaryDirectory(prefix="kobrenta-bench-") as work:
        feed = os.path.join(work, "client.xml")
        write_feed(feed, seed=1)
        previous = os.path.join(work, "previous.zip")
        subprocess.run(["zip", "-q", "-9", "-j", previous, feed], check=True)
        write_feed(feed, seed=2)  # this send's feed replaces the earlier one
        archive = os.path.join(work, "prg.zip")
        ours, theirs = [], []
        for _ in range(runs):
            theirs.append(timed(["zip", "-q", "-9", "-j", archive, feed], archive, previous))
            ours.append(timed([packer, feed, archive], archive, previous))
        feed_size, packed = os.path.getsize(feed), os.path.getsize(archive)
    ours_median, theirs_median = statistics.median(ours), statistics.median(theirs)
    ratio = ours_median / theirs_median
    print("feed %.1f MB, archive %.1f MB, %d runs each"
          % (feed_size / 2**20, packed / 2**20, runs))
    print("packer  median %.3f s  (min %.3f, max %.3f)" % (ours_median, min(ours), max(ours)))
    print("zip -9  median %.3f s  (min %.3f, max %.3f)" % (theirs_median, min(theirs), max(theirs)))
    print("ratio packer / zip -9: %.2f (target at most %.1f) %s"
          % (ratio, TARGET_RATIO, "met" if ratio <= TARGET_RATIO else "MISSED"))
    return 0 if ratio <= TARGET_RATIO else 1


if __name__ == "__main__":
    sys.exit(main())
