#!/usr/bin/env python3
"""Times every Corvale tool against a plain `cp` of its main input (see bench/README.md).

Makes synthetic inputs in a temporary folder, runs each case several times, one process per
run (the driver `corvale_bench`, or `cp`), and prints per case the median time, the ratio to
the median `cp` of the same run, and the peak resident memory. The full run does every case at
two input sizes, to show that peak memory does not grow with the input.
"""

import argparse
import datetime
import hashlib
import os
import random
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

MIB = 1 << 20


# The scales: a TIM2 texture (side x side), a TXA archive (frames of 256 x 256), an SSCF
# archive (bytes, entries).
class Scale:
    def __init__(self, name, tim2_side, txa_frames, sscf_bytes, sscf_entries):
        self.name = name
        self.tim2_side = tim2_side
        self.txa_frames = txa_frames
        self.sscf_bytes = sscf_bytes
        self.sscf_entries = sscf_entries


FULL_SCALES = [
    Scale("small", 2048, 256, 128 * MIB, 250),
    Scale("large", 4096, 1024, 512 * MIB, 250),
]
QUICK_SCALES = [Scale("quick", 512, 16, 8 * MIB, 40)]

# Ratios to `cp` that each case must stay within.
TARGETS = {
    "interlace": 1.5,
    "deinterlace": 1.5,
    "txa-extract": 1.5,
    "txa-insert": 1.5,
    "sscf-extract-raw": 1.5,
    "sscf-extract-vag": 2.0,
    "rebuild-raw": 3.0,
    "rebuild-vag": 4.0,
    "rebuild-larger": 3.0,
    "rebuild-smaller": 3.0,
    "sound-shrink": 1.5,
    "archive-shrink": 8.0,
}

# Cases whose cp is shorter than this (with its start) are run `short_runs` times.
SHORT_CP_SECONDS = 0.1

# Peak memory of one case at two sizes may differ by less than this.
MAX_RSS_GROWTH_KIB = 8 * 1024


# --- synthetic inputs ------------------------------------------------------------------------


class Noise:
    """Deterministic incompressible bytes: slices of one random pool."""

    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.pool = self.rng.randbytes(4 * MIB)

    def write(self, f, count):
        while count > 0:
            start = self.rng.randrange(0, len(self.pool) // 2)
            part = min(count, len(self.pool) - start)
            f.write(memoryview(self.pool)[start : start + part])
            count -= part

    def bytes(self, count):
        start = self.rng.randrange(0, len(self.pool) - count)
        return self.pool[start : start + count]


def tim2_header(width, height, seed):
    header = bytearray((seed + i * 7) & 0xFF for i in range(64))
    header[0:4] = b"TIM2"
    struct.pack_into("<HH", header, 36, width, height)
    return bytes(header)


def make_tim2(path, side):
    noise = Noise(2)
    with open(path, "wb") as f:
        f.write(tim2_header(side, side, 1))
        noise.write(f, side * side)
        noise.write(f, 1024)


def make_txa(archive_path, template_path, frames):
    """One texture, animations of 32 frames of 256 x 256 pixels each, every frame its own."""
    frame_bytes = 256 * 256
    pixels_at = 0x400
    animations = (frames + 31) // 32
    tables_at = pixels_at + frames * frame_bytes
    lists_at = tables_at + 24 * animations
    noise = Noise(3)
    with open(archive_path, "wb") as f:
        head = bytearray(b"\xa5" * pixels_at)
        struct.pack_into("<I", head, 6, 1)
        struct.pack_into("<H", head, 64, animations)
        struct.pack_into("<I", head, 68, tables_at)
        f.write(head)
        noise.write(f, frames * frame_bytes)
        for a in range(animations):
            count = min(32, frames - 32 * a)
            name = b"anim%03d" % a
            f.write(name.ljust(16, b"\0") + b"\xee\xee" + struct.pack("<HI", count, lists_at))
            lists_at += 12 * count
        for i in range(frames):
            f.write(struct.pack("<I", pixels_at + i * frame_bytes) + b"\xee" * 8)
    with open(template_path, "wb") as f:
        f.write(tim2_header(256, 256, 9))
        noise.write(f, frame_bytes)
        noise.write(f, 1024)


def entry_sizes(total, count, rng):
    """Mixed sizes, from a few KiB to a few MiB, adding up to about `total`."""
    weights = [rng.lognormvariate(0, 1.2) for _ in range(count)]
    scale = total / sum(weights)
    return [max(4096, int(w * scale)) for w in weights]


def make_sscf(path, size, entries):
    """An archive of VAG and RIFF entries of mixed sizes and one empty slot, with 3% of zeros
    at its end (room for a rebuild to a smaller size). Returns its size and the file name that
    extraction gives its largest entry, a VAG entry."""
    rng = random.Random(5)
    noise = Noise(6)
    table_start = 80
    slots = entries + 1
    first_entry = (table_start + 4 * slots + 15) // 16 * 16
    sizes = entry_sizes(int(size * 0.97) - first_entry - 48 * slots, entries, rng)
    biggest = max(range(entries), key=lambda i: sizes[i])
    layout = []  # (kind, body size, is the largest) per slot; None for the empty slot
    for i in range(entries):
        kind = "riff" if i % 3 == 2 and i != biggest else "vag"
        # A VAG body may end inside a block. A RIFF body ends on a block's end, or a rebuild
        # would store its rounded length: then the rebuild check below could not hold.
        body = sizes[i] - rng.randrange(16)
        layout.append((kind, body if kind == "vag" else body // 16 * 16, i == biggest))
        if i == entries // 3:
            layout.append(None)
    offsets = []
    at = first_entry
    for item in layout:
        offsets.append(at if item else 0)
        if item:
            at += (32 + item[1] + 15) // 16 * 16
    stored = (max(at, size) + 15) // 16 * 16

    vag_number = 0
    largest_name = None
    with open(path, "wb") as f:
        head = bytearray((0x30 + i) & 0xFF for i in range(table_start))
        struct.pack_into("<I", head, 16, stored)
        struct.pack_into("<II", head, 60, table_start, table_start + 4 * len(layout))
        f.write(head)
        f.write(struct.pack("<%dI" % len(layout), *offsets))
        f.write(b"\0" * (first_entry - f.tell()))
        for index, item in enumerate(layout):
            if item is None:
                continue
            kind, body, largest = item
            if kind == "vag":
                # As the tools write a VAG entry: 1, the rate, 3, zeros, then the sound data.
                f.write(struct.pack("<IIII", body, 1, 22050 + 50 * index, 3) + b"\0" * 32)
                noise.write(f, body - 16)
                if largest:
                    largest_name = "%d.vag" % vag_number
                vag_number += 1
            else:
                f.write(struct.pack("<I", body) + noise.bytes(28))
                f.write(b"RIFF" + struct.pack("<I", body - 8) + b"WAVE")
                noise.write(f, body - 12)
            f.write(b"\0" * ((16 - (32 + body) % 16) % 16))
            assert f.tell() == offsets[index] + (32 + body + 15) // 16 * 16
        f.write(b"\0" * (stored - f.tell()))
    return stored, largest_name


# --- running and measuring -------------------------------------------------------------------


class Failure(Exception):
    pass


def run_once(argv, cwd, env=None):
    """Runs one process; returns (seconds it reported or took, peak resident KiB it reported
    or None)."""
    out_path = os.path.join(cwd, ".bench-stdout")
    err_path = os.path.join(cwd, ".bench-stderr")
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        start = time.perf_counter()
        returncode = subprocess.Popen(argv, cwd=cwd, stdout=out, stderr=err, env=env).wait()
        wall = time.perf_counter() - start
    with open(out_path) as f:
        printed = f.read()
    with open(err_path) as f:
        errors = f.read()
    os.remove(out_path)
    os.remove(err_path)
    if returncode != 0:
        last = errors.strip().splitlines()[-3:]
        raise Failure("%s failed (%d): %s" % (" ".join(argv), returncode, " / ".join(last)))
    # The rusage of a child counts, on Linux, this process's size at the fork too: the driver
    # reports its own peak.
    reported = dict(line.split(" ", 1) for line in printed.splitlines() if " " in line)
    seconds = int(reported["ns"]) / 1e9 if "ns" in reported else wall
    peak = int(reported["peak-kib"]) if "peak-kib" in reported else None
    return seconds, peak


def remove(path):
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.remove(path)


def digest(path):
    """A short digest of a file, or of a folder's files with their relative names."""
    h = hashlib.sha256()
    if os.path.isdir(path):
        for root, dirs, files in os.walk(path):
            dirs.sort()
            for name in sorted(files):
                full = os.path.join(root, name)
                h.update(os.path.relpath(full, path).encode() + b"\0")
                h.update(bytes.fromhex(digest(full)))
        return h.hexdigest()[:16]
    with open(path, "rb") as f:
        while True:
            chunk = f.read(4 * MIB)
            if not chunk:
                break
            h.update(chunk)
    return h.hexdigest()[:16]


def same_bytes(a, b):
    return os.path.getsize(a) == os.path.getsize(b) and digest(a) == digest(b)


class Case:
    """One timed case: `prepare` (untimed) readies the work folder before every run, the
    driver's arguments do the work, `output` is what the digest covers."""

    def __init__(self, name, main_input, args, cwd, output, prepare=None):
        self.name = name
        self.main_input = main_input
        self.args = args
        self.cwd = cwd
        self.output = output
        self.prepare = prepare or (lambda: remove(self.output))


class Bench:
    def __init__(self, driver, tmp, runs, short_runs, sync, only=None):
        self.driver = driver
        self.tmp = tmp
        self.runs = runs
        self.short_runs = short_runs
        self.sync = sync
        self.only = only  # names of the cases to time; the others run once, untimed
        self.empty = os.path.join(tmp, "empty")
        open(self.empty, "wb").close()
        # The file dialogs keep their settings: in the temporary folder, not the user's own.
        self.env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(tmp, "config"))
        self.results = []  # dicts, one per case and scale
        self.failures = []
        self.checks = []  # (what, held)

    def time_case(self, scale, case):
        if self.only and case.name not in self.only:
            # Still run: later cases may need its output.
            os.makedirs(case.cwd, exist_ok=True)
            try:
                case.prepare()
                run_once([self.driver] + case.args, case.cwd, self.env)
                return True
            except Failure as failure:
                print("FAILED %s (%s, untimed): %s" % (case.name, scale.name, failure))
                return False
        cp_out = os.path.join(self.tmp, "cp-output")
        cp_times, start_times, tool_times, tool_rss = [], [], [], []
        os.makedirs(case.cwd, exist_ok=True)
        try:
            # Starting a process costs some milliseconds here, and varies by as much as a
            # short cp takes: cases whose cp is short get more runs.
            runs = self.runs
            run = 0
            while run < runs:
                run += 1
                # cp and the tool take turns, so that both see the same machine. The driver
                # times the tool's own work; cp is timed from outside, less what starting
                # it costs (the median of three copies of an empty file a run).
                for _ in range(3):
                    remove(cp_out)
                    seconds, _ = run_once(["cp", self.empty, cp_out], self.tmp)
                    start_times.append(seconds)
                remove(cp_out)
                self.settle()
                seconds, _ = run_once(["cp", case.main_input, cp_out], self.tmp)
                cp_times.append(seconds)
                if run == 1 and seconds < SHORT_CP_SECONDS:
                    runs = max(runs, self.short_runs)
                remove(cp_out)
                case.prepare()
                self.settle()
                seconds, rss = run_once([self.driver] + case.args, case.cwd, self.env)
                tool_times.append(seconds)
                tool_rss.append(rss)
        except Failure as failure:
            self.failures.append("%s (%s): %s" % (case.name, scale.name, failure))
            print("FAILED %s (%s): %s" % (case.name, scale.name, failure), flush=True)
            return False
        result = {
            "case": case.name,
            "scale": scale.name,
            "input": os.path.getsize(case.main_input),
            "cp": statistics.median(cp_times) - statistics.median(start_times),
            "tool": statistics.median(tool_times),
            "rss": max(tool_rss),
            "digest": digest(case.output),
        }
        # With tiny inputs (the quick run) cp's own work can vanish in the noise of its start.
        result["ratio"] = result["tool"] / result["cp"] if result["cp"] > 0 else float("nan")
        self.results.append(result)
        print(
            "%-18s %-6s %8.1f MiB  cp %8.1f ms  tool %8.1f ms  ratio %5.2f (target %.1f)"
            "  peak %6.1f MiB  %s"
            % (
                case.name,
                scale.name,
                result["input"] / MIB,
                result["cp"] * 1e3,
                result["tool"] * 1e3,
                result["ratio"],
                TARGETS[case.name],
                result["rss"] / 1024,
                result["digest"],
            ),
            flush=True,
        )
        return True

    def settle(self):
        """Writes out what earlier runs left in the page cache, so that no run pays for
        another's writing."""
        if self.sync:
            os.sync()

    def skip(self, scale, name, because):
        self.failures.append("%s (%s): not run, %s failed" % (name, scale.name, because))

    def run_scale(self, scale):
        root = os.path.join(self.tmp, scale.name)
        inputs = os.path.join(root, "inputs")
        work = os.path.join(root, "work")
        os.makedirs(inputs)
        os.makedirs(work)

        def cwd(name):
            return os.path.join(work, name)

        # TIM2: interlace a plain texture, then de-interlace what it gave.
        t0 = time.perf_counter()
        plain = os.path.join(inputs, "texture.tm2")
        make_tim2(plain, scale.tim2_side)
        encoded = os.path.join(cwd("interlace"), "texture_ENC.tm2")
        decoded = os.path.join(cwd("deinterlace"), "texture_DEC.tm2")
        if not self.time_case(scale, Case("interlace", plain, ["interlace", plain, encoded],
                                          cwd("interlace"), encoded)):
            self.skip(scale, "deinterlace", "interlace")
        elif self.time_case(scale, Case("deinterlace", encoded,
                                        ["deinterlace", encoded, decoded],
                                        cwd("deinterlace"), decoded)):
            self.checks.append(("%s: de-interlacing the interlaced texture gives it back"
                                % scale.name, same_bytes(plain, decoded)))
        remove(cwd("interlace"))
        remove(cwd("deinterlace"))

        # TXA: extract every frame, then insert the frame folder into a fresh copy.
        archive = os.path.join(inputs, "frames.txa")
        template = os.path.join(inputs, "template.tm2")
        make_txa(archive, template, scale.txa_frames)
        frame_folder = os.path.join(cwd("txa-extract"), "TXA - frames.txa")
        target = os.path.join(cwd("txa-insert"), "frames.txa")
        if not self.time_case(scale, Case("txa-extract", archive,
                                          ["txa-extract", archive, template],
                                          cwd("txa-extract"), frame_folder)):
            self.skip(scale, "txa-insert", "txa-extract")
        elif self.time_case(scale, Case("txa-insert", archive,
                                        ["txa-insert", target, frame_folder],
                                        cwd("txa-insert"), target,
                                        prepare=lambda: shutil.copyfile(archive, target))):
            self.checks.append(("%s: inserting the extracted frames leaves the archive as it was"
                                % scale.name, same_bytes(archive, target)))
        remove(cwd("txa-extract"))
        remove(cwd("txa-insert"))
        remove(archive)
        print("  (texture cases done in %.0f s)" % (time.perf_counter() - t0), flush=True)

        # SSCF: both extractions, whose folders feed the rebuilds.
        t0 = time.perf_counter()
        sscf = os.path.join(inputs, "sounds.sscf")
        stored, largest = make_sscf(sscf, scale.sscf_bytes, scale.sscf_entries)
        print("  (SSCF archive of %.1f MiB made in %.0f s)"
              % (stored / MIB, time.perf_counter() - t0), flush=True)
        raw_folder = os.path.join(cwd("extract-raw"), "SSCF - sounds.sscf")
        vag_folder = os.path.join(cwd("extract-vag"), "SSCF - sounds.sscf")
        have_raw = self.time_case(scale, Case("sscf-extract-raw", sscf,
                                              ["sscf-extract", sscf, "raw"],
                                              cwd("extract-raw"), raw_folder))
        have_vag = self.time_case(scale, Case("sscf-extract-vag", sscf,
                                              ["sscf-extract", sscf, "vag"],
                                              cwd("extract-vag"), vag_folder))

        # The sound-file shrinker on the largest entry, cut by a tenth, as the archive
        # shrinker calls it.
        sound = os.path.join(raw_folder, "@VAG", largest)
        shrunk = os.path.join(cwd("sound-shrink"), "SHRINKED", largest)
        if have_raw:
            blocks = os.path.getsize(sound) // 16 // 10
            self.time_case(scale, Case("sound-shrink", sound,
                                       ["sound-shrink", sound, str(blocks), "raw"],
                                       cwd("sound-shrink"), shrunk))
        else:
            self.skip(scale, "sound-shrink", "sscf-extract-raw")
        remove(cwd("sound-shrink"))

        # Rebuilds, each on a fresh copy of the archive.
        rebuilt = os.path.join(cwd("rebuild"), "sounds.sscf")

        def fresh_copy():
            remove(rebuilt)
            shutil.copyfile(sscf, rebuilt)

        larger = stored + stored // 10 // 16 * 16
        smaller = stored - stored // 50 // 16 * 16
        for name, folder, size, mode in [
            ("rebuild-raw", raw_folder, 0, "raw"),
            ("rebuild-vag", vag_folder, 0, "vag"),
            ("rebuild-larger", raw_folder, larger, "raw"),
            ("rebuild-smaller", raw_folder, smaller, "raw"),
        ]:
            if not (have_raw if mode == "raw" else have_vag):
                self.skip(scale, name, "sscf-extract-" + mode)
                continue
            ran = self.time_case(scale, Case(name, sscf,
                                             ["sscf-insert", rebuilt, folder, str(size), mode],
                                             cwd("rebuild"), rebuilt, prepare=fresh_copy))
            if ran and name in ("rebuild-raw", "rebuild-vag"):
                self.checks.append(("%s: %s from an unchanged extraction gives the archive back"
                                    % (scale.name, name), same_bytes(sscf, rebuilt)))
            remove(rebuilt)
        remove(cwd("extract-raw"))
        remove(cwd("extract-vag"))

        # The archive shrinker, through the window, against a reference 10% smaller (only its
        # size counts: a sparse file).
        reference = os.path.join(inputs, "reference.sscf")
        with open(reference, "wb") as f:
            f.truncate(stored - stored // 10)
        reduced = os.path.join(cwd("archive-shrink"), "REDUCED", "sounds.sscf")
        self.time_case(scale, Case("archive-shrink", sscf,
                                   ["archive-shrink", sscf, reference],
                                   cwd("archive-shrink"), reduced,
                                   prepare=lambda: remove(os.path.dirname(reduced))))
        remove(root)

    def table(self, scales):
        lines = [
            "| case | input | `cp` | tool | ratio | target | peak memory | output digest |",
            "|---|---:|---:|---:|---:|---:|---:|---|",
        ]
        for r in self.results:
            if r["scale"] != scales[-1].name:
                continue
            lines.append(
                "| %s | %.1f MiB | %.1f ms | %.1f ms | %.2f%s | %.1f | %.1f MiB | `%s` |"
                % (
                    r["case"],
                    r["input"] / MIB,
                    r["cp"] * 1e3,
                    r["tool"] * 1e3,
                    r["ratio"],
                    "" if not r["ratio"] > TARGETS[r["case"]] else " **missed**",
                    TARGETS[r["case"]],
                    r["rss"] / 1024,
                    r["digest"],
                )
            )
        return lines

    def memory_table(self, scales):
        small, large = scales[0].name, scales[-1].name
        by = {(r["case"], r["scale"]): r for r in self.results}
        lines = [
            "| case | input (%s / %s) | peak memory (%s / %s) | growth |" % (small, large, small, large),
            "|---|---:|---:|---:|",
        ]
        for case in TARGETS:
            a, b = by.get((case, small)), by.get((case, large))
            if not a or not b:
                continue
            growth = b["rss"] - a["rss"]
            lines.append(
                "| %s | %.1f / %.1f MiB | %.1f / %.1f MiB | %+.1f MiB%s |"
                % (
                    case,
                    a["input"] / MIB,
                    b["input"] / MIB,
                    a["rss"] / 1024,
                    b["rss"] / 1024,
                    growth / 1024,
                    "" if growth < MAX_RSS_GROWTH_KIB else " **too much**",
                )
            )
        return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--driver", required=True, help="the corvale_bench program")
    parser.add_argument("--quick", action="store_true", help="small inputs, one size, 2 runs")
    parser.add_argument("--runs", type=int, help="runs per case (default 5, quick 2)")
    parser.add_argument("--short-runs", type=int,
                        help="runs per case whose cp is short (default 21, quick 2)")
    parser.add_argument("--only", nargs="+", choices=sorted(TARGETS), metavar="CASE",
                        help="time only these cases (the others run once, untimed)")
    parser.add_argument("--tmp", help="folder to make the temporary folder in")
    parser.add_argument("--output", help="also write the report (Markdown) to this file")
    args = parser.parse_args()

    scales = QUICK_SCALES if args.quick else FULL_SCALES
    runs = args.runs or (2 if args.quick else 5)
    driver = os.path.abspath(args.driver)
    # Stopped from outside, the temporary folder still goes.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    tmp = tempfile.mkdtemp(prefix="corvale-bench-", dir=args.tmp)
    short_runs = max(runs, args.short_runs or (2 if args.quick else 21))
    bench = Bench(driver, tmp, runs, short_runs, sync=not args.quick,
                  only=args.only)
    started = time.time()
    try:
        for scale in scales:
            bench.run_scale(scale)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

    load = os.getloadavg()
    report = [
        "Run of %s UTC on %d cores, load average %.2f / %.2f / %.2f at the end; %d runs per"
        " case (%d where cp is short), medians; %.0f s in all."
        % (
            datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"),
            os.cpu_count(),
            *load,
            runs,
            short_runs,
            time.time() - started,
        ),
        "",
    ]
    if args.quick:
        report += [
            "Quick mode: the inputs are too small for the times to mean anything; it shows that"
            " every case builds and runs.",
            "",
        ]
    report += bench.table(scales)
    if len(scales) > 1:
        report += [""] + bench.memory_table(scales)
    if bench.checks:
        report += [""] + [
            "- %s: %s" % (what, "yes" if held else "**no**") for what, held in bench.checks
        ]
    print()
    print("\n".join(report))
    if args.output:
        with open(args.output, "w") as f:
            f.write("\n".join(report) + "\n")
    # A round trip that does not give its input back is a wrong output, not a slow one.
    bench.failures += ["check failed: " + what for what, held in bench.checks if not held]
    if bench.failures:
        print("\n%d failure(s):" % len(bench.failures), file=sys.stderr)
        for failure in bench.failures:
            print("  " + failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
