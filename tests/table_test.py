"""The .csv table and the .log as pandas loads them.

Generates files of every Veltrane kind, alone and mixed, and of every
Zelnar wind form, speed-of-sound and absolute-temperature setting with
several analogue masks; converts them with anemconv-cli --csv; loads each
table with a plain pandas.read_csv and each .log the way
docs/output-format.md says, and compares both with the .log's own lines.

    table_test.py CLI GEN DOCS
"""

import math
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import pandas as pd

cli, gen, docs = sys.argv[1:4]
failures = []
passes = 0


def check(description, condition):
    global passes
    if condition:
        passes += 1
    else:
        failures.append(description)
        print("FAILED: " + description)


# The loaders of the documentation, run as they stand there.
loaders = {}
for block in re.findall(r"```python\n(.*?)```", Path(docs).read_text(), re.S):
    if "def read_" in block:
        exec(block, loaders)
for name in ("read_veltrane_log", "read_any_veltrane_log", "read_zelnar_log"):
    check("the documentation defines " + name, name in loaders)

VELTRANE_COLUMNS = ["record", "offset", "kind", "STATUS", "Dir", "Mag", "U", "V", "W", "SoS",
                    "AN1", "AN2", "AN3", "AN4", "PRT"]
# The .log's fields of each kind, under the .log's own names.
VELTRANE_FIELDS = {
    "polar": ["STATUS", "DIR", "MAG", "W", "SOS"],
    "uvw": ["STATUS", "U", "V", "W", "SOS"],
    "polar_analogue": ["STATUS", "DIR", "MAG", "W", "SOS", "AN1", "AN2", "AN3", "AN4", "PRT"],
    "uvw_analogue": ["STATUS", "U", "V", "W", "SOS", "AN1", "AN2", "AN3", "AN4", "PRT"],
}
# The table's name of a .log field, where it has another: one name for a
# quantity, whichever instrument measured it.
TABLE_NAMES = {"DIR": "Dir", "MAG": "Mag", "SOS": "SoS"}
KIND_BITS = {1: "polar", 2: "uvw", 4: "polar_analogue", 8: "uvw_analogue"}
MISSING = {"---", "------", "-------"}
STATUS_COLUMNS = {"STATUS", "Sa", "Sb"}


def plain(text):
    """A .log value as the table writes it."""
    if text in MISSING:
        return ""
    sign = "-" if text.startswith("-") else ""
    digits = text.lstrip("+-")
    return sign + re.sub(r"^0+(?=\d)", "", digits)


def log_lines(path):
    lines = path.read_bytes().decode("ascii").split("\r\n")
    assert lines[-1] == ""
    return lines[:-1]


def check_table(name, csv_path, expected_columns, text_columns, rows):
    """`rows`: the .log's values of each record, by column, as the .log writes them."""
    table = pd.read_csv(csv_path)
    check(f"{name}: the columns are named", list(table.columns) == expected_columns)
    check(f"{name}: one row per .log data line", len(table) == len(rows))
    check(f"{name}: records numbered from 0", list(table["record"]) == list(range(len(rows))))
    check(f"{name}: offsets grow", table["offset"].is_monotonic_increasing and
          table["offset"].is_unique)
    numeric = [c for c in expected_columns if c not in text_columns]
    check(f"{name}: numbers load as numbers",
          all(table[c].dtype.kind in "iuf" for c in numeric))
    texts = pd.read_csv(csv_path, dtype=str, keep_default_na=False)
    header_fields = len(expected_columns)
    raw = csv_path.read_bytes().decode("ascii")
    check(f"{name}: CR LF after every row, as many fields as the header in each",
          raw.endswith("\r\n") and
          all(row.count(",") == header_fields - 1 for row in raw.split("\r\n")[:-1]))
    same_numbers = same_texts = True
    for index, values in enumerate(rows):
        for column in expected_columns[2:]:
            log_text = values.get(column, "")
            if column in STATUS_COLUMNS:
                expected_text = str(int(log_text, 16))
            elif column == "kind":
                expected_text = log_text
            else:
                expected_text = plain(log_text)
            same_texts &= texts.at[index, column] == expected_text
            if column in numeric:
                value = table.at[index, column]
                if expected_text == "":
                    same_numbers &= math.isnan(value)
                else:
                    same_numbers &= value == float(expected_text)
    check(f"{name}: each row's texts are its .log line's without padding", same_texts)
    check(f"{name}: each row's numbers are its .log line's", same_numbers)
    return table


def same_frame(loaded, table, columns):
    left = loaded[columns].reset_index(drop=True)
    right = table[columns].reset_index(drop=True)
    return left.shape == right.shape and bool(
        ((left == right) | (left.isna() & right.isna())).all().all())


with tempfile.TemporaryDirectory() as work:
    work = Path(work)
    veltrane = {}
    for kinds in (1, 2, 4, 8, 15):
        path = work / f"veltrane-{kinds}.dat"
        subprocess.run([gen, "veltrane", "--size", "6000", "--seed", str(kinds), "--kinds",
                        str(kinds), "--damaged", "0.05", str(path)], check=True,
                       stdout=subprocess.DEVNULL)
        veltrane[path] = kinds
    zelnar = {}
    masks = [0x3F, 0, 0x15, 0x2A, 0x21, 0x01, 0x20]
    number = 0
    for wind in ("polar", "uvw", "axis"):
        for sos in ("speed", "sonic-k", "sonic-c", "off", "none"):
            for abs_temp in ("k", "c", "off", "none"):
                path = work / f"zelnar-{wind}-{sos}-{abs_temp}.bny"
                subprocess.run([gen, "zelnar", "--size", "3000", "--seed", str(number + 1),
                                "--wind", wind, "--sos", sos, "--abs-temp", abs_temp,
                                "--analogue", str(masks[number % len(masks)]), str(path)],
                               check=True, stdout=subprocess.DEVNULL)
                zelnar[path] = number
                number += 1
    for files, kind in ((veltrane, "veltrane"), (zelnar, "zelnar")):
        run = subprocess.run([cli, "--csv", "--quiet", "--type", kind] + [str(f) for f in files])
        check(f"anemconv-cli --csv converts the {kind} files", run.returncode == 0)

    for path, kinds in veltrane.items():
        name = path.name
        lines = log_lines(path.with_suffix(".log"))
        rows = []
        for line in lines[1:]:
            values = line.split(",")
            polar = "." not in values[1]
            kind = ("polar" if polar else "uvw") + ("_analogue" if len(values) == 11 else "")
            fields = [TABLE_NAMES.get(field, field) for field in VELTRANE_FIELDS[kind]]
            rows.append({"kind": kind, **dict(zip(fields, values[:-1]))})
        table = check_table(name, path.with_suffix(".csv"), VELTRANE_COLUMNS, {"kind"}, rows)
        check(f"{name}: the kinds of the file", set(table["kind"]) ==
              {KIND_BITS[bit] for bit in KIND_BITS if kinds & bit})
        check(f"{name}: the status words load as integers", table["STATUS"].dtype.kind == "i"
              and table["STATUS"].between(0, 0xFFFF).all())
        loaded = loaders["read_any_veltrane_log"](path.with_suffix(".log"))
        check(f"{name}: the documented loader of any Veltrane .log gives the table",
              same_frame(loaded, table, VELTRANE_COLUMNS[2:]))
        if kinds in KIND_BITS:
            fields = [TABLE_NAMES.get(f, f) for f in VELTRANE_FIELDS[KIND_BITS[kinds]]]
            loaded = loaders["read_veltrane_log"](path.with_suffix(".log"))
            check(f"{name}: the documented loader of one kind gives the table",
                  list(loaded.columns) == fields and same_frame(loaded, table, fields))

    for path in zelnar:
        name = path.name
        lines = log_lines(path.with_suffix(".log"))
        header = [field for field in lines[0].split(",") if field]
        rows = [dict(zip(header, re.split(r",|   ", line))) for line in lines[1:]]
        check(f"{name}: the .log has records", len(rows) > 50)
        columns = [field.replace(" ", "_") for field in header]
        rows = [{c: row[f] for c, f in zip(columns, header) if f in row} for row in rows]
        table = check_table(name, path.with_suffix(".csv"), ["record", "offset"] + columns, set(),
                            rows)
        check(f"{name}: the status bytes load as integers",
              all(table[c].dtype.kind == "i" and table[c].between(0, 0xFF).all()
                  for c in ("Sa", "Sb")))
        loaded = loaders["read_zelnar_log"](path.with_suffix(".log"))
        check(f"{name}: the documented loader of a Zelnar .log gives the table",
              list(loaded.columns) == columns and same_frame(loaded, table, columns))

    # Tables of both instruments concatenated: a quantity is one column.
    veltrane_tables = [pd.read_csv(path.with_suffix(".csv")) for path in veltrane]
    zelnar_tables = [pd.read_csv(path.with_suffix(".csv")) for path in zelnar]
    together = pd.concat(veltrane_tables + zelnar_tables, ignore_index=True)
    zelnar_names = set().union(*(table.columns for table in zelnar_tables))
    check("the tables of both instruments share the columns of a quantity",
          {"Dir", "Mag", "U", "V", "W", "SoS"} <= set(VELTRANE_COLUMNS) & zelnar_names and
          len(together.columns) == len(set(VELTRANE_COLUMNS) | zelnar_names) and
          together["SoS"].notna().sum() ==
          sum(table["SoS"].notna().sum() for table in veltrane_tables + zelnar_tables
              if "SoS" in table))

    # R's read.csv, with no options, where R is installed.
    if shutil.which("Rscript"):
        tables = [path.with_suffix(".csv") for path in list(veltrane) + list(zelnar)]
        script = (
            'for (path in commandArgs(trailingOnly = TRUE)) {'
            '  table <- read.csv(path);'
            '  cat(path, "\\n", paste(names(table), collapse = ","), "\\n", sep = "");'
            '  for (name in intersect(c("STATUS", "Sa", "Sb"), names(table)))'
            '    cat(name, class(table[[name]]), paste(table[[name]], collapse = " "), "\\n");'
            '  cat("rows", nrow(table), "\\n")'
            '}')
        run = subprocess.run(["Rscript", "-e", script] + [str(t) for t in tables],
                             capture_output=True, text=True)
        check("R reads every table", run.returncode == 0)
        loaded = {}
        for line in run.stdout.splitlines():
            if line.endswith(".csv"):
                current = loaded.setdefault(line, {})
            elif "names" not in current:
                current["names"] = line
            else:
                key, *rest = line.split()
                current[key] = rest
        for csv_path in tables:
            table = pd.read_csv(csv_path)
            r = loaded.get(str(csv_path), {})
            name = csv_path.name
            check(f"{name}: R keeps the column names", r.get("names") == ",".join(table.columns))
            check(f"{name}: R reads every row", r.get("rows") == [str(len(table))])
            for column in STATUS_COLUMNS & set(table.columns):
                check(f"{name}: R reads {column} as the integers of the .log's hex",
                      r.get(column, [""])[0] == "integer" and
                      r[column][1:] == [str(v) for v in table[column]])
    else:
        print("R is not installed: its read.csv is not tried")

# The time column, as pandas parses it: a Veltrane file whose messages lost
# a byte each in four places, at 32 Hz.
with tempfile.TemporaryDirectory() as folder:
    path = Path(folder) / "timed.dat"
    subprocess.run([gen, "veltrane", "--size", "30000", "--seed", "8", "--damaged", "0", "--damage", "lose:4",
                    str(path)], check=True, capture_output=True)
    subprocess.run([cli, "--csv", "--quiet", "--rate", "32", "--start", "2026-06-01T00:00:00Z",
                    str(path)], check=True)
    csv_path = path.with_suffix(".csv")
    table = pd.read_csv(csv_path, parse_dates=["time"])
    check("parse_dates reads the time column as UTC times",
          str(table["time"].dtype) == "datetime64[ns, UTC]")
    texts = pd.read_csv(csv_path)["time"]
    check("to_datetime(utc=True) reads the same times",
          pd.to_datetime(texts, utc=True).equals(table["time"]))
    # Each time is the start and a whole number of records at 32 Hz, later
    # than the one before, jumping over the messages that were lost.
    ticks = (table["time"] - pd.Timestamp("2026-06-01T00:00:00Z")) / pd.Timedelta(seconds=1) * 32
    steps = ticks.diff().dropna()
    check("the first record is at the start", ticks.iloc[0] == 0)
    check("every record is a whole number of records at 32 Hz after the start",
          (ticks == ticks.round()).all())
    check("each record follows the one before", (steps >= 1).all())
    check("where each of the four messages was lost, the time goes on past it",
          int((steps == 2).sum()) == 4 and (steps <= 2).all())

print(f"{passes} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
