#!/usr/bin/python3
"""Times the packer against zip -9 on one large feed, checks its archive and its memory.

usage: zip_pack.py [BUILD] [--runs N] [--size MB | --feed FILE]

BUILD is a release build folder (default: build-bench below the source tree) in which
bench_zip_pack has been built; the script builds nothing (cmake --build BUILD --target
bench_zip_pack). The feed is FILE, or one written like the program's own, MB megabytes
(default 200; the largest feeds sent are about 740): vehicles in windows-1250 with CR LF lines,
most of them with embedded photos in Base64 (pseudo-random bytes stand in for the JPEG data).
Each round packs it into a copy of the archive of an earlier send, as a send does, once with
the packer and once with zip -9, the two taking turns at going first (default 5 rounds).

Prints the median times, the archives' sizes, the packer's peak resident memory (its own
getrusage, its threads included) and a last line with the ratio of the medians and each
target met or MISSED. The packer's archive is checked by unzip -t and Python's zipfile.
Exit status 0 when every target is met.
"""

import argparse
import base64
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

TARGET_RATIO = 0.3  # of zip -9's time
SIZE_SLACK = 0.005  # the archive at most this much larger than zip -9's
TARGET_RSS_KB = 64 * 1024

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


def write_feed(path, size, seed):
    """Writes a feed of about `size` bytes a vehicle at a time."""
    rng = random.Random(seed)
    with open(path, "wb") as f:
        written = f.write('<?xml version="1.0" encoding="windows-1250" ?>\r\n'
                          '<cars xmlns:xs="http://www.w3.org/2001/XMLSchema" >\r\n  <cars>\r\n'
                          .encode("cp1250"))
        number = 1000
        while written < size:
            written += f.write(vehicle(rng, number).encode("cp1250"))
            number += 1
        f.write("  </cars>\r\n</cars>\r\n".encode("cp1250"))


def timed(command, archive, previous):
    """Seconds the command takes to update a copy of the previous archive, and its output."""
    shutil.copyfile(previous, archive)
    start = time.perf_counter()
    done = subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True)
    return time.perf_counter() - start, done.stdout


def peak_rss_kb(output):
    for line in output.splitlines():
        if line.startswith("peak resident memory "):
            return int(line.split()[3])
    raise RuntimeError("bench_zip_pack printed no peak resident memory")


def faults_of(archive, name):
    """What unzip -t and Python's zipfile find wrong with the packer's archive."""
    faults = []
    unzip = subprocess.run(["unzip", "-tq", archive], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True)
    if unzip.returncode != 0:
        faults.append("unzip -t: " + unzip.stdout.strip())
    with zipfile.ZipFile(archive) as z:
        if z.namelist() != [name]:
            faults.append("zipfile: entries %r" % z.namelist())
        elif z.getinfo(name).compress_type != zipfile.ZIP_DEFLATED:
            faults.append("zipfile: %r is not deflated" % name)
        bad = z.testzip()
        if bad:
            faults.append("zipfile: %r fails its CRC check" % bad)
    return faults


def arguments():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="The packer against zip -9.")
    parser.add_argument("build", nargs="?",
                        default=os.path.join(here, "..", "..", "build-bench"))
    parser.add_argument("--runs", type=int, default=5)
    feed = parser.add_mutually_exclusive_group()
    feed.add_argument("--size", type=float, default=200, help="megabytes of generated feed")
    feed.add_argument("--feed", help="a feed file to pack instead")
    return parser.parse_args()


def met(ok):
    return "met" if ok else "MISSED"


def main():
    args = arguments()
    packer = os.path.join(args.build, "tools", "bench", "bench_zip_pack")
    if not os.access(packer, os.X_OK):
        print("%s is missing: build it first with\n  cmake --build %s --target bench_zip_pack"
              % (packer, args.build), file=sys.stderr)
        return 2
    if shutil.which("zip") is None or shutil.which("unzip") is None:
        print("zip and unzip are needed: sh tools/setup.sh test", file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory(prefix="kobrenta-bench-") as work:
        previous = os.path.join(work, "previous.zip")
        if args.feed:
            feed, origin = os.path.abspath(args.feed), "given"
            subprocess.run(["zip", "-q", "-9", "-j", previous, feed], check=True)
        else:
            feed, origin = os.path.join(work, "client.xml"), "generated"
            size = int(args.size * 2**20)
            write_feed(feed, size, seed=1)
            subprocess.run(["zip", "-q", "-9", "-j", previous, feed], check=True)
            write_feed(feed, size, seed=2)  # this send's feed replaces the earlier one
        ours_archive = os.path.join(work, "prg.zip")
        theirs_archive = os.path.join(work, "zip9.zip")
        ours, theirs, rss = [], [], []
        for round_number in range(args.runs):
            turns = [("zip", ["zip", "-q", "-9", "-j", theirs_archive, feed]),
                     ("packer", [packer, feed, ours_archive])]
            for tool, command in turns[::1 if round_number % 2 == 0 else -1]:
                archive = theirs_archive if tool == "zip" else ours_archive
                seconds, output = timed(command, archive, previous)
                if tool == "zip":
                    theirs.append(seconds)
                else:
                    ours.append(seconds)
                    rss.append(peak_rss_kb(output))
        faults = faults_of(ours_archive, os.path.basename(feed))
        feed_size = os.path.getsize(feed)
        ours_size, theirs_size = os.path.getsize(ours_archive), os.path.getsize(theirs_archive)
    ours_median, theirs_median = statistics.median(ours), statistics.median(theirs)
    ratio = ours_median / theirs_median
    growth = ours_size / theirs_size - 1
    peak = max(rss)
    print("feed %.1f MB (%s), %d rounds, %d cores"
          % (feed_size / 2**20, origin, args.runs, os.cpu_count()))
    print("packer  median %.3f s  (min %.3f, max %.3f)" % (ours_median, min(ours), max(ours)))
    print("zip -9  median %.3f s  (min %.3f, max %.3f)" % (theirs_median, min(theirs), max(theirs)))
    print("archive: packer %d bytes, zip -9 %d bytes (%+.2f %%); unzip -t and zipfile: %s"
          % (ours_size, theirs_size, 100 * growth, "; ".join(faults) or "sound"))
    print("packer peak resident memory %.1f MB" % (peak / 1024))
    ok = [ratio <= TARGET_RATIO, growth <= SIZE_SLACK, peak < TARGET_RSS_KB, not faults]
    print("ratio packer / zip -9: %.2f (target at most %.1f) %s; archive at most zip -9's "
          "+ %.1f %% %s; peak RSS under %d MB %s; archive sound %s"
          % (ratio, TARGET_RATIO, met(ok[0]), 100 * SIZE_SLACK, met(ok[1]),
             TARGET_RSS_KB // 1024, met(ok[2]), met(ok[3])))
    return 0 if all(ok) else 1


if __name__ == "__main__":
    sys.exit(main())
