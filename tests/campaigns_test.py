"""A campaign on Dask's distributed scheduler, and docs/campaigns.md as written.

In a folder of generated Zelnar files named by the time their records
begin, one of which cannot be converted by the command line (its .log
would be a folder), runs the documentation's examples: the campaign as one
Dask DataFrame on a LocalCluster of two worker processes, which must equal
the files' tables (anemconv-cli --csv) one after another, with their time
read from the names too; each file's table saved as netCDF; the same through the
scheduler's address; and the command line under xargs, GNU parallel and a
Slurm array task, whose exit statuses and accounts must name the file that
failed and count the others' records.

    campaigns_test.py CLI GEN DOCS   (the module on PYTHONPATH)
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import numpy as np
import pandas as pd
import xarray

import anemconv

# Set by the main program. Dask's workers are new processes that import
# this file again: it does nothing more on import.
CLI = GEN = None
PYTHON = SHELL = []


def block(blocks, words):
    """The one example of `blocks` that holds `words`."""
    found = [text for text in blocks if words in text]
    assert len(found) == 1, (words, len(found))
    return found[0]


# The file of the campaign whose .log cannot take its place: a folder has
# that name.
BROKEN = "campaign/tower_20260601_180000.bny"


class Campaign:
    """A folder with campaign/*.bny: Zelnar files of one configuration,
    named by the time their records begin."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = Path(self.folder.name)
        (self.root / "campaign").mkdir()
        for hour in range(5):
            subprocess.run([str(GEN), "zelnar", "--size", "20000", "--seed", str(hour + 1),
                            "--damage", "burst:1",
                            str(self.root / f"campaign/tower_20260601_{hour:02}0000.bny")],
                           check=True, capture_output=True)
        shutil.copy(self.root / "campaign/tower_20260601_000000.bny", self.root / BROKEN)
        (self.root / BROKEN).with_suffix(".log").mkdir()
        self.paths = sorted(str(path.relative_to(self.root))
                            for path in (self.root / "campaign").glob("*.bny"))
        self.tables = self.tables_of()
        self.timed_tables = self.tables_of("--start", "name:tower_%Y%m%d_%H%M%S", "--rate", "20")

    def tables_of(self, *options):
        """The files' tables, as anemconv-cli --csv writes them with `options`."""
        with tempfile.TemporaryDirectory() as tables:
            subprocess.run([str(CLI), "--quiet", "--csv", *options, "--output-dir", tables,
                            *(str(self.root / path) for path in self.paths)], check=True)
            return [pd.read_csv(Path(tables, Path(path).stem + ".csv")) for path in self.paths]

    def clean(self):
        """Removes what a route of the command line made."""
        shutil.rmtree(self.root / "accounts", ignore_errors=True)
        for made in self.root.glob("campaign/*.*"):
            if made.suffix in (".log", ".csv") and made.is_file():
                made.unlink()


CAMPAIGN = None


def setUpModule():
    global CAMPAIGN
    CAMPAIGN = Campaign()
    os.chdir(CAMPAIGN.root)


def tearDownModule():
    os.chdir("/")
    CAMPAIGN.folder.cleanup()


class DaskTest(unittest.TestCase):
    def assert_equals_tables(self, frame, tables):
        expected = pd.concat(tables, ignore_index=True)
        frame = frame.reset_index(drop=True)
        self.assertEqual(list(frame.columns), list(expected.columns))
        self.assertEqual(len(frame), len(expected))
        for name in expected.columns:
            if name == "time":
                self.assertTrue(frame[name].equals(pd.to_datetime(expected[name], utc=True)))
                continue
            self.assertTrue(np.array_equal(frame[name].to_numpy("float64", na_value=np.nan),
                                           expected[name].to_numpy("float64"), equal_nan=True),
                            name)

    def test_a_campaign_on_a_local_cluster_and_through_its_address(self):
        examples = {"__name__": "campaigns_example"}
        exec(block(PYTHON, "LocalCluster("), examples)
        cluster, client = examples["cluster"], examples["client"]
        try:
            self.assertEqual(len(cluster.workers), 2)
            self.assertEqual(examples["paths"], CAMPAIGN.paths)
            self.assert_equals_tables(examples["campaign"].compute(), CAMPAIGN.tables)
            self.assertEqual(list(examples["records"]), [len(table) for table in CAMPAIGN.tables])
            whole = pd.concat(CAMPAIGN.tables, ignore_index=True)
            self.assertAlmostEqual(examples["mean_w"], whole["W"].mean(), places=9)

            exec(block(PYTHON, "start=\"name:"), examples)
            self.assert_equals_tables(examples["timed"].compute(), CAMPAIGN.timed_tables)
            timed = pd.concat(CAMPAIGN.timed_tables, ignore_index=True)
            timed["time"] = pd.to_datetime(timed["time"], utc=True)
            hourly = timed.groupby(timed["time"].dt.floor("1h"))["W"].mean()
            self.assertEqual(len(hourly), len(CAMPAIGN.paths))
            self.assertTrue(np.allclose(examples["hourly_w"].sort_index(), hourly, rtol=0,
                                        atol=1e-12))

            exec(block(PYTHON, "def save_netcdf("), examples)
            self.assertEqual(examples["netcdf_files"],
                             [os.path.join(os.path.dirname(path), "netcdf",
                                           os.path.basename(path).replace(".bny", ".nc"))
                              for path in CAMPAIGN.paths])
            for saved, table in zip(examples["netcdf_files"], CAMPAIGN.tables):
                with xarray.open_dataset(saved) as dataset:
                    # xarray decodes 16-bit integers to 32-bit floats.
                    self.assertTrue(np.allclose(dataset["AbsT_K"].values,
                                                table["AbsT_K"].to_numpy("float64"),
                                                rtol=1e-6, atol=0, equal_nan=True))
                    self.assertEqual(dataset["W"].attrs["units"], "m s-1")

            # Several machines: the local cluster's scheduler at its address.
            elsewhere = block(PYTHON, "scheduler.example.org")
            exec(elsewhere.replace("tcp://scheduler.example.org:8786", cluster.scheduler_address),
                 examples)
            self.assertIsNot(examples["client"], client)
            self.assertAlmostEqual(examples["mean_w"], whole["W"].mean(), places=9)
        finally:
            client.close()
            exec(block(PYTHON, "cluster.close()"), examples)


class BatchTest(unittest.TestCase):
    def run_route(self, script, environment=None):
        CAMPAIGN.clean()
        path = os.pathsep.join([str(CLI.parent), os.environ["PATH"]])
        return subprocess.run(["bash", "-c", script], env={**os.environ, "PATH": path,
                                                           **(environment or {})},
                              capture_output=True, text=True)

    def test_the_command_line_under_xargs_parallel_and_slurm(self):
        subprocess.run("ls campaign/*.bny > campaign.txt", shell=True, check=True)
        routes = [
            ("xargs", block(SHELL, "xargs -0"), {}, 123),
            ("parallel", block(SHELL, "parallel"), {}, 1),
            ("slurm", block(SHELL, "SLURM_ARRAY_TASK_ID"), {"SLURM_ARRAY_TASK_ID": "0"}, 123),
        ]
        for name, script, environment, status in routes:
            with self.subTest(route=name):
                done = self.run_route(script, environment)
                self.assertEqual(done.returncode, status, done.stderr)
                accounts = {"__name__": "campaigns_example"}
                exec(block(PYTHON, "accounts/*.jsonl"), accounts)
                log = str(Path(BROKEN).with_suffix(".log"))
                self.assertEqual(accounts["failed"],
                                 {BROKEN: f"Cannot create file {log} (Is a directory)"})
                converted = sorted(a["file"] for a in accounts["files"]
                                   if a["outcome"] == "converted")
                self.assertEqual(converted, [p for p in CAMPAIGN.paths if p != BROKEN])
                self.assertEqual(accounts["converted_records"],
                                 sum(len(table) for path, table in zip(CAMPAIGN.paths,
                                                                       CAMPAIGN.tables)
                                     if path != BROKEN))
                for path in converted:
                    self.assertTrue(Path(path).with_suffix(".csv").is_file())


if __name__ == "__main__":
    CLI, GEN, docs = (Path(argument).resolve() for argument in sys.argv[1:4])
    text = (docs / "campaigns.md").read_text()
    PYTHON = re.findall(r"```python\n(.*?)```", text, re.S)
    SHELL = re.findall(r"```sh\n(.*?)```", text, re.S)
    unittest.main(argv=sys.argv[:1])
