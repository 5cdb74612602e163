"""The library's SGP4/SDP4 against the published verification set and python3-sgp4.

The verification set of the 2006 revision of Spacetrack Report #3, as python3-sgp4 installs it
(SGP4-VER.TLE, and tcppver.out with the reference's states): every set propagated at the times
its second line names (start, stop, step, minutes, after column 69; the loop of the reference),
the largest difference from the printed states (8 and 9 decimals), the sets that fail there
failing here at the same time with the code python3-sgp4 gives, and the edited sets refused by
the parser for their checksums.  Then random near-Earth and deep-space element sets at random
times within 30 days, against python3-sgp4 (its Satrec.sgp4_tsince, the documented call).

The library is called through ctypes (nav_tle_parse, nav_sgp4_init, nav_sgp4_propagate at
minutes from the epoch, as the tests/orbit verification test calls it).  Prints key=value lines.
Usage: python3 bench/sgp4_accuracy.py --library LIBGEONAV [--sets N]
"""

import argparse
import ctypes
import os
import random

import sgp4
from sgp4.api import Satrec

NAV_TLE_CHECKSUM = 4
NAV_TLE_IGNORE_CHECKSUM = 1
D3 = ctypes.c_double * 3
# Opaque buffers, larger than geonav_tle, geonav_tle_fault and geonav_sgp4.
TLE_BYTES, FAULT_BYTES, RECORD_BYTES = 512, 64, 4096


class Library:
    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        self.lib.nav_sgp4_propagate.argtypes = [ctypes.c_void_p, ctypes.c_double, D3, D3]

    def parse(self, line1, line2, options):
        tle = ctypes.create_string_buffer(TLE_BYTES)
        fault = ctypes.create_string_buffer(FAULT_BYTES)
        status = self.lib.nav_tle_parse(line1.encode(), line2.encode(), options, tle, fault)
        return status, tle

    def record(self, tle):
        sat = ctypes.create_string_buffer(RECORD_BYTES)
        return self.lib.nav_sgp4_init(tle, 0, 0, sat), sat

    def state(self, sat, minutes):
        r, v = D3(), D3()
        status = self.lib.nav_sgp4_propagate(sat, minutes, r, v)
        return status, list(r), list(v)


def element_sets(directory):
    sets, first = [], None
    with open(os.path.join(directory, "SGP4-VER.TLE")) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("1"):
                first = line
                continue
            start, stop, step = (float(x) for x in line[69:].split()[:3])
            sets.append((first, line[:69], start, stop, step))
    return sets


def reference_states(directory):
    sets = []
    with open(os.path.join(directory, "tcppver.out")) as f:
        for line in f:
            if "xx" in line:
                sets.append([])
                continue
            fields = line.split()
            try:
                sets[-1].append([float(x) for x in fields[:7]])
            except (ValueError, IndexError):
                continue
    return sets


def loop_times(start, stop, step):
    """The epoch, then the reference's loop: start, start + step, ..., and stop itself."""
    times, t = [0.0], start
    if abs(t) > 1e-8:
        t -= step
    while t < stop:
        t += step
        if t > stop:
            t = stop
        times.append(t)
    return times


def verification(lib, directory):
    worst_r = worst_v = 0.0
    compared = failures = matched = edited = refused = 0
    for (line1, line2, start, stop, step), rows in zip(element_sets(directory),
                                                        reference_states(directory)):
        theirs = Satrec.twoline2rv(line1, line2)
        status, _ = lib.parse(line1, line2, 0)
        if status != 0:
            edited += 1
            refused += status == NAV_TLE_CHECKSUM
        status, tle = lib.parse(line1, line2, NAV_TLE_IGNORE_CHECKSUM)
        assert status == 0, line1
        init, sat = lib.record(tle)
        if init:  # the epoch state fails: no record (the reference prints a leftover state)
            failures += 1
            matched += init == theirs.sgp4_tsince(0.0)[0]
            continue
        for k, t in enumerate(loop_times(start, stop, step)):
            code, r, v = lib.state(sat, t)
            if k == len(rows):  # the reference stops here: it failed at this time
                failures += 1
                matched += code != 0 and code == theirs.sgp4_tsince(t)[0]
                break
            assert code == 0 and abs(rows[k][0] - t) < 1e-8, (line1, t)
            worst_r = max([worst_r] + [abs(a - b) for a, b in zip(r, rows[k][1:4])])
            worst_v = max([worst_v] + [abs(a - b) for a, b in zip(v, rows[k][4:7])])
            compared += 1
    print(f"sgp4_ver_states={compared}")
    print(f"sgp4_ver_worst_km={worst_r:.3g}")
    print(f"sgp4_ver_worst_km_s={worst_v:.3g}")
    print(f"sgp4_ver_failures={failures}")
    print(f"sgp4_ver_failures_matched={matched}")
    print(f"sgp4_ver_edited={edited}")
    print(f"sgp4_ver_edited_refused={refused}")


def checksum(line):
    return line[:68] + str(sum(int(c) if c.isdigit() else (c == "-") for c in line[:68]) % 10)


def random_set(rng, deep):
    """TLE lines of a random element set: near Earth (11 to 16 rev/day) or deep space
    (0.9 to 6.3 rev/day, the one-day and half-day resonances among them)."""
    motion = rng.choice([rng.uniform(0.9, 1.1), rng.uniform(1.9, 2.1),
                         rng.uniform(1.1, 6.3)]) if deep else rng.uniform(11.0, 16.0)
    e = rng.uniform(0.0, 0.75 if deep else 0.05)
    bstar = rng.uniform(-2e-4, 5e-4)
    mantissa = f"{abs(bstar):.4e}"
    digits, exponent = mantissa.split("e")
    bstar_text = ("-" if bstar < 0 else " ") + digits.replace(".", "") + \
        f"{int(exponent) + 1:+d}"
    line1 = checksum(f"1 99999U 24001A   24{rng.randint(1, 365):03d}.{rng.randint(0, 10**8 - 1):08d}"
                     f"  .00000000  00000-0 {bstar_text} 0  9990")
    line2 = checksum(f"2 99999 {rng.uniform(0, 180):8.4f} {rng.uniform(0, 360):8.4f} "
                     f"{int(e * 1e7):07d} {rng.uniform(0, 360):8.4f} {rng.uniform(0, 360):8.4f} "
                     f"{motion:11.8f}000010")
    return line1, line2


def against_python_sgp4(lib, sets):
    rng = random.Random(20270102)
    for deep in (False, True):
        worst_r = worst_v = 0.0
        states = failures = same_code = refused = refused_same = 0
        for _ in range(sets):
            line1, line2 = random_set(rng, deep)
            status, tle = lib.parse(line1, line2, 0)
            assert status == 0, (status, line1, line2)
            theirs = Satrec.twoline2rv(line1, line2)
            init, sat = lib.record(tle)
            times = [rng.uniform(-30 * 1440.0, 30 * 1440.0) for _ in range(20)]
            if init:  # no record where the epoch state fails; python3-sgp4 fails there too
                refused += 1
                refused_same += init == theirs.sgp4_tsince(0.0)[0]
                continue
            for t in times:
                code, r, v = lib.state(sat, t)
                their_code, their_r, their_v = theirs.sgp4_tsince(t)
                if code or their_code:
                    failures += 1
                    same_code += code == their_code
                    continue
                worst_r = max([worst_r] + [abs(a - b) for a, b in zip(r, their_r)])
                worst_v = max([worst_v] + [abs(a - b) for a, b in zip(v, their_v)])
                states += 1
        kind = "deep" if deep else "near"
        print(f"sgp4_random_{kind}_states={states}")
        print(f"sgp4_random_{kind}_worst_km={worst_r:.3g}")
        print(f"sgp4_random_{kind}_worst_km_s={worst_v:.3g}")
        print(f"sgp4_random_{kind}_failures={failures}")
        print(f"sgp4_random_{kind}_failures_same_code={same_code}")
        print(f"sgp4_random_{kind}_sets_refused={refused}")
        print(f"sgp4_random_{kind}_sets_refused_same_code={refused_same}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--library", required=True)
    parser.add_argument("--sets", type=int, default=500)
    args = parser.parse_args()
    lib = Library(args.library)
    verification(lib, os.path.dirname(sgp4.__file__))
    against_python_sgp4(lib, args.sets)


if __name__ == "__main__":
    main()
