"""The timings of bench/python_read.sh, in one process.

    python_read.py CLI INPUT TABLE TYPE PAIRS
"""

import statistics
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np
import pandas as pd

import anemconv

cli, data, table, type, pairs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])


def timed(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def read():
    anemconv.read(data, type)


def parse():
    pd.read_csv(table)


def convert():
    with tempfile.TemporaryDirectory(dir="/dev/shm") as out:
        subprocess.run([cli, "--quiet", "--csv", "--type", type, "--output-dir", out, data],
                       check=True)


def convert_anew():
    with tempfile.TemporaryDirectory(dir="/dev/shm") as out:
        anemconv.convert(data, type=type, csv=True, output_dir=out)


def at_once(call):
    def both():
        threads = [threading.Thread(target=call) for _ in range(2)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    return both


def one_after_the_other(call):
    def both():
        call()
        call()
    return both


def paired(a, b, name_a, name_b):
    a(), b()  # a warm-up, not counted
    times = [(timed(a), timed(b)) for _ in range(pairs)]
    median_a = statistics.median(t[0] for t in times)
    median_b = statistics.median(t[1] for t in times)
    ratio = statistics.median(t[0] / t[1] for t in times)
    print(f"{name_a}: {median_a:.3f} s, {name_b}: {median_b:.3f} s, "
          f"median of the {pairs} pairs' ratios: {ratio:.3f}")


# The two give the same table.
ours, theirs = anemconv.read(data, type), pd.read_csv(table)
assert list(ours.columns) == list(theirs.columns) and len(ours) == len(theirs)
for name in theirs.columns:
    if theirs[name].dtype != object:
        assert np.array_equal(ours[name].to_numpy("float64", na_value=np.nan),
                              theirs[name].to_numpy("float64"), equal_nan=True), name
print(f"{data}: {len(ours)} records, {ours.memory_usage(deep=True).sum() / 1e6:.0f} MB in memory")
del ours, theirs

paired(read, parse, "anemconv.read", "pandas.read_csv of its table")
paired(read, convert, "anemconv.read", "anemconv-cli --csv")
paired(at_once(read), one_after_the_other(read), "two reads at once", "one after the other")
paired(at_once(convert_anew), one_after_the_other(convert_anew),
       "two anemconv.convert(csv=True) at once", "one after the other")
