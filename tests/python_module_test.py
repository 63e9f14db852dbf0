"""The Python module anemconv against the command line.

read() gives the table of anemconv-cli --csv, column by column, for the
examples and generated files of both kinds (every Zelnar setting, mixed
Veltrane kinds, damaged files); convert() makes the outputs and the account
of the command line; failures raise OSError and ValueError; conversions
run without the interpreter's lock, and stop at KeyboardInterrupt.

    python_module_test.py CLI GEN EXAMPLES   (the module on PYTHONPATH)
"""

import datetime
import errno
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

import numpy as np
import pandas as pd

import anemconv

try:
    import netCDF4
except ImportError:
    netCDF4 = None

CLI, GEN, EXAMPLES = (Path(argument).resolve() for argument in sys.argv[1:4])
# Whether this build writes netCDF files, and this Python reads them.
NETCDF = netCDF4 is not None and b"not available" not in subprocess.run(
    [CLI, "--netcdf", "--quiet", "/"], capture_output=True).stderr

# The fields of the JSON account that tell of the outputs written, which
# read() writes none of.
OUTPUT_FIELDS = {"file", "log", "no_log_reason", "csv", "csv_parts", "columns"}

# Generated files: (name, generator arguments), both kinds, damaged ones
# among them.
GENERATED = [
    ("veltrane-damaged.dat", ["veltrane", "--size", "30000", "--seed", "7", "--stray", "0.2",
                              "--damaged", "0.2"]),
    ("veltrane-uvw.dat", ["veltrane", "--size", "5000", "--seed", "8", "--kinds", "10"]),
    ("zelnar-sonic-k.bny", ["zelnar", "--size", "60000", "--seed", "4", "--sos", "sonic-k",
                            "--abs-temp", "c", "--analogue", "63", "--damage", "lose:3",
                            "--damage", "burst:2", "--damage", "separator:1"]),
    ("zelnar-speed.bny", ["zelnar", "--size", "60000", "--seed", "5", "--wind", "polar",
                          "--sos", "speed", "--abs-temp", "off", "--analogue", "5",
                          "--damage", "double:2", "--damage", "lose-separator:1"]),
    ("zelnar-sos-off.bny", ["zelnar", "--size", "20000", "--seed", "6", "--wind", "axis",
                            "--sos", "off", "--abs-temp", "k", "--tail", "cut"]),
]


def run_cli(*arguments):
    return subprocess.run([str(CLI), *map(str, arguments)], capture_output=True, text=True)


def cli_account(*arguments):
    """The JSON account of one FILE converted by the command line."""
    done = run_cli("--json", *arguments)
    return json.loads(done.stdout.splitlines()[0])


class Samples:
    """The examples and the generated files, in a folder of their own."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory()
        root = Path(self.folder.name)
        self.files = []
        for example in sorted(EXAMPLES.iterdir()):
            if example.suffix != ".log":
                (root / example.name).write_bytes(example.read_bytes())
                self.files.append(root / example.name)
        for name, arguments in GENERATED:
            subprocess.run([str(GEN), *arguments, str(root / name)], check=True,
                           capture_output=True)
            self.files.append(root / name)


SAMPLES = None


def setUpModule():
    global SAMPLES
    SAMPLES = Samples()


def tearDownModule():
    SAMPLES.folder.cleanup()


class ReadTest(unittest.TestCase):
    def assert_same_column(self, name, ours, table):
        where = f"column {name}"
        if isinstance(ours.dtype, pd.CategoricalDtype):
            self.assertEqual(list(ours.astype(object).fillna("")), list(table.fillna("")), where)
        elif isinstance(ours.dtype, pd.Int64Dtype):
            self.assertTrue(np.array_equal(ours.to_numpy("float64", na_value=np.nan),
                                           table.to_numpy("float64"), equal_nan=True), where)
        elif ours.dtype == np.int64:
            self.assertEqual(table.dtype, np.int64, where)
            self.assertTrue(np.array_equal(ours.to_numpy(), table.to_numpy()), where)
        else:
            self.assertEqual(ours.dtype, np.float64, where)
            self.assertTrue(np.array_equal(ours.to_numpy(), table.to_numpy("float64"),
                                           equal_nan=True), where)

    def assert_read_as_the_command_line(self, path, type, **time):
        """read() of `path` against the table and account of anemconv-cli --csv."""
        flags = [flag for name, value in time.items() for flag in (f"--{name}", str(value))]
        with tempfile.TemporaryDirectory() as out:
            account = cli_account("--csv", "--type", type, *flags, "--output-dir", out, path)
            table = pd.read_csv(account["csv"])
        frame = anemconv.read(path, type, **time)
        self.assertEqual(list(frame.columns), list(table.columns))
        self.assertEqual(len(frame), len(table))
        self.assertGreater(len(frame), 0)
        for name in table.columns:
            if name == "time":
                self.assertEqual(frame[name].dtype, pd.DatetimeTZDtype(tz="UTC"))
                self.assertTrue(frame[name].equals(pd.to_datetime(table[name], utc=True)))
            else:
                self.assert_same_column(name, frame[name], table[name])
        self.assertEqual(frame.attrs["units"], {c["name"]: c["unit"] for c in account["columns"]})
        self.assertEqual(frame.attrs["kind"], account["converter"])
        self.assertEqual(frame.attrs["header"], account["header"])
        ours = {k: v for k, v in frame.attrs["account"].items() if k not in OUTPUT_FIELDS}
        theirs = {k: v for k, v in account.items() if k not in OUTPUT_FIELDS}
        self.assertEqual(ours, theirs)
        return frame

    def test_read_gives_the_table_of_the_command_line(self):
        # Every sample, as "unknown" and as its own type.
        for path in SAMPLES.files:
            own_type = "zelnar" if path.suffix == ".bny" else "veltrane"
            for type in ("unknown", own_type):
                with self.subTest(file=path.name, type=type):
                    frame = self.assert_read_as_the_command_line(path, type)
                    self.assertEqual(frame.attrs["kind"], own_type)

    def test_read_gives_the_time_of_the_command_line(self):
        named = Path(SAMPLES.folder.name, "tower_20260601_120000.bny")
        named.write_bytes(next(p for p in SAMPLES.files if p.name == "zelnar-sonic-k.bny").read_bytes())
        veltrane = next(p for p in SAMPLES.files if p.name == "veltrane-damaged.dat")
        for path, time in [
            (named, {"start": "name:tower_%Y%m%d_%H%M%S", "rate": 20}),
            (veltrane, {"start": "2026-06-01T02:00:00+02:00", "rate": 12.5}),
        ]:
            with self.subTest(file=path.name):
                frame = self.assert_read_as_the_command_line(path, "unknown", **time)
                # The records after a damaged stretch keep their time.
                steps = frame["time"].diff().dropna()
                self.assertEqual(steps.min(), pd.Timedelta(seconds=1 / time["rate"]))
                self.assertGreater(steps.max(), steps.min())

    def test_the_samples_hold_what_the_comparison_must_see(self):
        frames = {path.name: anemconv.read(path) for path in SAMPLES.files}
        mixed = frames["veltrane-mixed.dat"]
        self.assertEqual(set(mixed["kind"]), {"polar", "uvw", "polar_analogue", "uvw_analogue"})
        self.assertTrue(mixed["Dir"].isna().any() and mixed["Dir"].notna().any())
        damaged = frames["zelnar-sonic-k.bny"]
        self.assertGreater(damaged.attrs["account"]["dropped_stretches"], 0)
        self.assertTrue(damaged["AbsT_C"].isna().any())
        self.assertEqual(frames["veltrane-damaged.dat"]["STATUS"].dtype, np.int64)
        self.assertGreater(frames["veltrane-damaged.dat"].attrs["account"]["damaged_messages"], 0)

    def test_a_frame_holds_its_arrays_once(self):
        frame = anemconv.read(SAMPLES.files[0])
        # One block per column: nothing was gathered into a copy.
        self.assertEqual(frame._mgr.nblocks, frame.shape[1])


class ConvertTest(unittest.TestCase):
    def test_convert_makes_the_outputs_and_the_account_of_the_command_line(self):
        cases = [
            {},
            {"csv": True},
            {"csv": True, "split": 40, "type": "zelnar"},
            {"csv": True, "split": "1min", "start": "2026-06-01T00:00:30Z", "rate": 20},
        ]
        if NETCDF:
            cases += [{"netcdf": True},
                      {"netcdf": True, "csv": True, "start": "2026-06-01T00:00:30Z", "rate": 20}]
        path = next(p for p in SAMPLES.files if p.name == "zelnar-sonic-k.bny")
        for options in cases:
            with self.subTest(options=options), tempfile.TemporaryDirectory() as root:
                ours, theirs = Path(root, "ours"), Path(root, "theirs")
                flags = [flag for name, value in options.items()
                         for flag in ([f"--{name}"] if value is True else [f"--{name}", str(value)])]
                expected = cli_account(*flags, "--output-dir", theirs, path)
                account = anemconv.convert(path, output_dir=ours, **options)
                self.assertEqual(sorted(p.name for p in ours.iterdir()),
                                 sorted(p.name for p in theirs.iterdir()))
                for made in theirs.iterdir():
                    if made.suffix == ".nc":
                        self.assert_same_netcdf(ours / made.name, made)
                    else:
                        self.assertEqual((ours / made.name).read_bytes(), made.read_bytes(),
                                         made.name)
                self.assertEqual(json.dumps(account).replace(str(ours), str(theirs)),
                                 json.dumps(expected))

    def assert_same_netcdf(self, ours, theirs):
        """The same variables, values and attributes; the history names its maker and time."""
        with netCDF4.Dataset(ours) as a, netCDF4.Dataset(theirs) as b:
            self.assertEqual({k: a.getncattr(k) for k in a.ncattrs() if k != "history"},
                             {k: b.getncattr(k) for k in b.ncattrs() if k != "history"})
            self.assertIn("anemconv ", a.getncattr("history"))
            self.assertEqual(list(a.variables), list(b.variables))
            for name, variable in b.variables.items():
                self.assertEqual({k: str(variable.getncattr(k)) for k in variable.ncattrs()},
                                 {k: str(a[name].getncattr(k)) for k in a[name].ncattrs()}, name)
                variable.set_auto_maskandscale(False)
                a[name].set_auto_maskandscale(False)
                np.testing.assert_array_equal(a[name][:], variable[:], err_msg=name)

    def test_no_clobber_skips_and_json_writes_the_account(self):
        path = SAMPLES.files[0]
        with tempfile.TemporaryDirectory() as root:
            anemconv.convert(path, output_dir=root)
            json_path = Path(root, "accounts.jsonl")
            account = anemconv.convert(path, output_dir=root, no_clobber=True, json=json_path)
            expected = cli_account("--no-clobber", "--output-dir", root, path)
            self.assertEqual(account, expected)
            self.assertEqual(account["outcome"], "skipped")
            lines = json_path.read_text().splitlines(keepends=True)
            self.assertEqual(len(lines), 1)
            self.assertTrue(lines[0].endswith("\n"))
            self.assertEqual(json.loads(lines[0]), account)


class ErrorTest(unittest.TestCase):
    def test_files_that_fail_raise_os_errors(self):
        with tempfile.TemporaryDirectory() as root:
            missing = Path(root, "missing.dat")
            for call in (anemconv.read, anemconv.convert):
                with self.subTest(call=call.__name__):
                    with self.assertRaises(FileNotFoundError) as raised:
                        call(missing)
                    self.assertEqual(raised.exception.errno, errno.ENOENT)
                    self.assertIs(raised.exception.filename, missing)
                    self.assertIn(f"Cannot open file {missing} (No such file or directory)",
                                  str(raised.exception))
            with self.assertRaises(IsADirectoryError) as raised:
                anemconv.read(root)
            self.assertEqual(raised.exception.filename, root)
            # An output that cannot take its place: a folder of its name.
            Path(root, "run1.dat").write_bytes(SAMPLES.files[0].read_bytes())
            Path(root, "run1.log").mkdir()
            with self.assertRaises(IsADirectoryError) as raised:
                anemconv.convert(Path(root, "run1.dat"))
            self.assertEqual(raised.exception.filename, str(Path(root, "run1.log")))
            self.assertIn("Cannot create file", str(raised.exception))
            self.assertEqual(raised.exception.account["outcome"], "failed")

    def test_bad_options_raise_value_errors(self):
        path = SAMPLES.files[0]
        for call, options, message in [
            (anemconv.read, {"type": "wind"}, "unknown type 'wind'"),
            (anemconv.convert, {"type": "wind"}, "unknown type 'wind'"),
            (anemconv.convert, {"csv": True, "split": 0}, "split needs a number of rows"),
            (anemconv.convert, {"csv": True, "split": "1 week"}, "not '1 week'"),
            (anemconv.convert, {"split": 10}, "split needs csv=True"),
            (anemconv.convert, {"csv": True, "split": "1h"}, "it needs rate and start"),
            (anemconv.convert, {"start": "2026-06-01T00:00:00Z", "rate": 20}, "need csv=True"),
            (anemconv.read, {"rate": 20}, "rate needs start"),
            (anemconv.read, {"start": "2026-06-01T00:00:00Z"}, "start needs rate"),
            (anemconv.read, {"start": "2026-06-01T00:00:00Z", "rate": -1}, "greater than 0"),
            (anemconv.read, {"start": datetime.datetime(2026, 6, 1), "rate": 20},
             "start '2026-06-01T00:00:00'"),
            (anemconv.read, {"start": "name:%Y%m%d", "rate": 20}, "start name:%Y%m%d"),
        ]:
            with self.subTest(options=options), self.assertRaises(ValueError) as raised:
                call(path, **options)
            self.assertIn(message, str(raised.exception))


class LockTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.large = Path(cls.folder.name, "large.dat")
        subprocess.run([str(GEN), "veltrane", "--size", "60000000", "--seed", "9", str(cls.large)],
                       check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_two_threads_convert_at_once_without_the_lock(self):
        # This thread goes on running Python while two others convert: a
        # conversion that kept the interpreter's lock would stop it for as
        # long as the conversion ran, so that it would run for a small part
        # of the processor time that a conversion takes. The shares of
        # processor time, not the times on the clock, tell it on a busy
        # machine too.
        processor_times = {}

        def convert(name):
            start = time.thread_time()
            anemconv.convert(self.large, output_dir=Path(self.folder.name, name))
            processor_times[name] = time.thread_time() - start

        threads = [threading.Thread(target=convert, args=(name,)) for name in "ab"]
        start = time.thread_time()
        for thread in threads:
            thread.start()
        while any(thread.is_alive() for thread in threads):
            pass
        running = time.thread_time() - start
        for thread in threads:
            thread.join()
        self.assertGreater(running, min(processor_times.values()) / 2, processor_times)
        self.assertEqual(Path(self.folder.name, "a", "large.log").read_bytes(),
                         Path(self.folder.name, "b", "large.log").read_bytes())

    def test_ctrl_c_stops_a_conversion(self):
        out = Path(self.folder.name, "stopped")
        timer = threading.Timer(0.05, os.kill, (os.getpid(), signal.SIGINT))
        timer.start()
        try:
            with self.assertRaises(KeyboardInterrupt):
                anemconv.convert(self.large, output_dir=out)
        finally:
            timer.cancel()
        self.assertFalse(Path(out, "large.log").exists())

    def test_the_progress_ends_whole(self):
        fractions = []
        anemconv.read(SAMPLES.files[0], progress=lambda fraction, phase: fractions.append(fraction))
        self.assertEqual(fractions[-1], 1.0)
        self.assertEqual(fractions, sorted(fractions))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
