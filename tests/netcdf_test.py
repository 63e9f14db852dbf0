"""The netCDF files as xarray and netCDF4 load them, against the tables.

Generates Veltrane files of each kind and of mixed kinds, Zelnar files of
several settings, damaged files of both, and a Veltrane file of the values
that readers could take for fill values; converts them with anemconv-cli
--csv --netcdf; opens each .nc with xarray.open_dataset and netCDF4.Dataset,
checks its CF attributes, units, storage and fill values, and that every
value is the table's; and that the usage text and the documentation name
the option and every attribute.

    netcdf_test.py CLI GEN VERSION DOCS
"""

import json
import math
import re
import subprocess
import sys
import tempfile
from decimal import Decimal
from functools import reduce
from pathlib import Path

import netCDF4
import numpy as np
import pandas as pd
import xarray as xr

cli, gen, version, docs = sys.argv[1:5]
failures = []
passes = 0


def check(description, condition):
    global passes
    if condition:
        passes += 1
    else:
        failures.append(description)
        print("FAILED: " + description)


UDUNITS = {"m/s": "m s-1", "degrees": "degree", "K": "K", "°C": "degC", "V": "V"}
KINDS = {0xB1: "polar", 0xB2: "uvw", 0xB3: "polar_analogue", 0xB4: "uvw_analogue"}
# Quantities in the instrument's own frame: no geographic standard name.
INSTRUMENT_FRAME = {"Dir", "U", "V", "W", "AX1", "AX2", "AX3"}


def veltrane_message(kind, words):
    """A Veltrane message of `kind` (0xB1 to 0xB4) with the 16-bit `words`."""
    body = bytes([kind, kind]) + b"".join((w & 0xFFFF).to_bytes(2, "little") for w in words)
    return body + bytes([reduce(lambda a, b: a ^ b, body)])


def same_number(raw, scale, text, significant):
    """Whether raw integer `raw` at `scale` is the number of the table's `text`."""
    exact = Decimal(int(raw)) * Decimal(repr(scale))
    if not significant:
        return exact == Decimal(text)
    # Zelnar volts: the table rounds them to 4 significant digits and at most
    # 4 decimals, a tie as the products in extended precision fall.
    digit = exact.copy_abs().adjusted() - significant + 1 if exact else -4
    unit = Decimal(1).scaleb(max(digit, -4))
    return abs(exact - Decimal(text)) <= Decimal("0.5") * unit


def check_time(name, raw, dataset, table, account):
    """The time coordinate: the table's instants, exactly, decoded by both readers."""
    time = raw["time"]
    check(f"{name}: time is a CF time coordinate of whole microseconds since the start",
          time.dtype == np.int64 and time.units == "microseconds since " + account["start"] and
          time.calendar == "standard" and time.standard_name == "time" and time.axis == "T" and
          not set(time.ncattrs()) & {"_FillValue", "scale_factor"})
    check(f"{name}: every other variable has it as its coordinate",
          all(raw[v].getncattr("coordinates") == "time" for v in raw.variables if v != "time"))
    check(f"{name}: the rate as a global attribute",
          raw.getncattr("sampling_rate_hz") == account["rate"])
    expected = pd.to_datetime(table["time"], utc=True).dt.tz_convert(None).to_numpy()
    check(f"{name}: xarray decodes the table's instants, to the nanosecond",
          "time" in dataset.coords and dataset["time"].dtype == "datetime64[ns]" and
          np.array_equal(dataset["time"].to_numpy(), expected))
    dates = netCDF4.num2date(time[:], time.units, time.calendar,
                             only_use_cftime_datetimes=False, only_use_python_datetimes=True)
    check(f"{name}: netCDF4 decodes the table's instants, to the microsecond",
          [d.strftime("%Y-%m-%dT%H:%M:%S.%fZ") for d in dates] == list(table["time"]))
    steps = np.diff(time[:])
    period = round(1e6 / account["rate"])
    check(f"{name}: the instants rise, at least a period apart",
          len(steps) > 0 and (steps >= period - 1).all())
    return steps


# Every attribute that a file carries, for the documentation.
attributes = set()


def check_file(name, nc_path, csv_path, account, instrument):
    table = pd.read_csv(csv_path, dtype=str, keep_default_na=False)
    columns = list(table.columns)
    units = {c["name"]: c["unit"] for c in account["columns"]}

    dataset = xr.open_dataset(nc_path)
    raw = netCDF4.Dataset(nc_path)
    scaled = netCDF4.Dataset(nc_path)
    raw.set_auto_maskandscale(False)
    attributes.update(raw.ncattrs())
    for variable in raw.variables.values():
        attributes.update(variable.ncattrs())
    try:
        attrs = dataset.attrs
        check(f"{name}: CF-1.8", attrs.get("Conventions") == "CF-1.8")
        check(f"{name}: the title names the instrument and the input",
              attrs.get("title") == f"{instrument} anemometer records of {name}")
        check(f"{name}: the source is the instrument",
              attrs.get("source") == f"{instrument} ultrasonic anemometer")
        history = attrs.get("history", "")
        check(f"{name}: the history gives the time, the program, its version and the command",
              history[:4].isdigit() and history[19:20] == "Z" and
              f" anemconv-cli {version}: anemconv-cli " in history and "--netcdf" in history)
        if account["header"]:
            check(f"{name}: the configuration header is kept",
                  attrs.get("instrument_configuration") == "\n".join(account["header"]))
        else:
            check(f"{name}: no configuration header", "instrument_configuration" not in attrs)

        check(f"{name}: one unlimited dimension of the records",
              list(raw.dimensions) == ["record"] and raw.dimensions["record"].isunlimited() and
              len(raw.dimensions["record"]) == len(table))
        check(f"{name}: a variable for each column but the record number, in order",
              list(raw.variables) == [c for c in columns if c != "record"])
        check(f"{name}: the records' offsets",
              raw["offset"].dtype == np.int64 and
              list(raw["offset"][:]) == [int(v) for v in table["offset"]])
        if "time" in columns:
            check_time(name, raw, dataset, table, account)
        else:
            check(f"{name}: no time without a time axis",
                  "sampling_rate_hz" not in attrs and "time" not in dataset.coords)
        for column in columns[columns.index("offset") + 1:]:
            label = f"{name}: {column}"
            variable = raw[column]
            texts = table[column]
            decoded = dataset[column].values
            masked = scaled[column][:]
            check(f"{label} is compressed with shuffle in chunks of 65536 records",
                  variable.filters()["zlib"] and variable.filters()["shuffle"] and
                  variable.chunking() == [65536])
            check(f"{label} has a long name", bool(variable.getncattr("long_name")))
            unit = units[column]
            check(f"{label} has its UDUNITS units",
                  variable.ncattrs().count("units") == (1 if unit else 0) and
                  (not unit or variable.units == UDUNITS[unit]))
            if column in INSTRUMENT_FRAME:
                check(f"{label} has no geographic standard name",
                      "standard_name" not in variable.ncattrs())
            empty = (texts == "").to_numpy()
            fill = getattr(variable, "_FillValue", None)
            values = variable[:]
            check(f"{label}: stored as integers", values.dtype.kind in "iu")
            check(f"{label}: the fill value where the table is empty, and only there",
                  (empty.any() <= (fill is not None)) and
                  (fill is None or np.array_equal(values == fill, empty)))
            check(f"{label}: xarray and netCDF4 give no value where the table is empty, "
                  "and only there",
                  np.array_equal(np.ma.getmaskarray(masked), empty) and
                  (decoded.dtype.kind not in "f" or np.array_equal(np.isnan(decoded), empty)))
            if column == "kind":
                meanings = dict(zip(variable.flag_values.tolist(),
                                    variable.flag_meanings.split()))
                check(f"{label}: CF flags of the kinds", meanings == KINDS)
                check(f"{label}: each record's kind is the table's",
                      [meanings.get(int(v)) for v in values] == list(texts))
                continue
            scale = float(getattr(variable, "scale_factor", 1.0))
            significant = 4 if column.startswith("AIP") else 0
            same = all(same_number(v, scale, t, significant)
                       for v, t, e in zip(values, texts, empty) if not e)
            check(f"{label}: each integer x scale_factor is the table's number", same)
            present = ~empty
            numbers = np.array([float(t) if t else math.nan for t in texts])
            # Decoded in floats, as precise as their type, and exactly the
            # table's digits once rounded to its decimals (but the Zelnar
            # volts, which the table rounds to 4 significant digits).
            tolerance = 1e-6 if decoded.dtype == np.float32 else 1e-12
            close = np.allclose(decoded[present].astype(float), numbers[present], rtol=tolerance,
                                atol=0 if not significant else 0.005)
            check(f"{label}: xarray's numbers are the table's", close)
            check(f"{label}: netCDF4's numbers are the table's",
                  np.allclose(masked.astype(float).filled(np.nan)[present], numbers[present], rtol=1e-12,
                              atol=0 if not significant else 0.005))
    finally:
        raw.close()
        scaled.close()
        dataset.close()


with tempfile.TemporaryDirectory() as work:
    work = Path(work)
    files = []

    def generate(instrument, name, *options):
        path = work / name
        subprocess.run([gen, instrument, *options, str(path)], check=True,
                       stdout=subprocess.DEVNULL)
        files.append((path, instrument.capitalize()))

    for kinds in (1, 2, 4, 8, 15):
        generate("veltrane", f"veltrane-{kinds}.dat", "--size", "4000", "--seed", str(kinds),
                 "--kinds", str(kinds), "--damaged", "0.05")
    generate("veltrane", "veltrane-damaged.dat", "--size", "4000", "--seed", "7", "--kinds",
             "15", "--damage", "burst:3", "--damage", "lose:2")
    for number, (wind, sos, abs_temp, analogue) in enumerate([
            ("polar", "speed", "k", "63"), ("uvw", "sonic-c", "c", "21"),
            ("axis", "sonic-k", "off", "0"), ("polar", "off", "none", "42")]):
        generate("zelnar", f"zelnar-{wind}-{sos}-{abs_temp}.bny", "--size", "3000", "--seed",
                 str(number + 1), "--wind", wind, "--sos", sos, "--abs-temp", abs_temp,
                 "--analogue", analogue)
    generate("zelnar", "zelnar-damaged.bny", "--size", "3000", "--seed", "9", "--damage",
             "lose:2", "--damage", "burst")
    # Records of several chunks, the last of them filled in part, and a
    # damaged Veltrane file of mixed kinds as long.
    generate("zelnar", "zelnar-chunks.bny", "--size", "3500000", "--seed", "11", "--damage",
             "lose:3")
    generate("veltrane", "veltrane-chunks.dat", "--size", "2000000", "--seed", "12", "--kinds",
             "15", "--damaged", "0.001")
    # Values that a reader takes for fill values where none is declared:
    # 65535 and -32767, the default fill values of 16-bit integers, and
    # the ends of their ranges.
    edges = work / "veltrane-edges.dat"
    edges.write_bytes(
        veltrane_message(0xB1, [0xFFFF, 0xFFFF, 0xFFFF, -32767, 0xFFFF]) +
        veltrane_message(0xB2, [0, -32768, -32767, 32767, 0]) +
        veltrane_message(0xB4, [0x8001, 1, 2, 3, 4, -32768, -32767, 32767, 0, -32767]))
    files.append((edges, "Veltrane"))

    # Several at once: the conversions take turns in the netCDF library.
    accounts_path = work / "accounts.jsonl"
    run = subprocess.run([cli, "--csv", "--netcdf", "--jobs", "3", "--quiet",
                          f"--json={accounts_path}"] + [str(path) for path, _ in files])
    check("anemconv-cli --csv --netcdf converts every file", run.returncode == 0)
    accounts = {}
    for line in accounts_path.read_text().splitlines():
        account = json.loads(line)
        if "file" in account:
            accounts[account["file"]] = account

    for path, instrument in files:
        account = accounts[str(path)]
        nc_path = path.with_suffix(".nc")
        check(f"{path.name}: the account lists the netCDF file apart from the table's",
              account["netcdf"] == str(nc_path) and nc_path.exists() and
              account["csv"] == str(path.with_suffix(".csv")) and
              account["csv_parts"] == [account["csv"]])
        check_file(path.name, nc_path, path.with_suffix(".csv"), account, instrument)

    damaged = accounts[str(work / "zelnar-damaged.bny")]
    check("the damaged Zelnar file had stretches dropped", damaged["dropped_stretches"] > 0)

    # On a time axis: given, and read from each file's name, the damaged
    # files' records after a gap at their true times.
    timed = []
    for path, instrument in [files[5], files[10]]:
        named = path.with_name("tower_20260601_120000_" + path.name)
        named.write_bytes(path.read_bytes())
        timed.append((named, instrument))
    given = work / "given.dat"
    given.write_bytes(files[4][0].read_bytes())
    run = subprocess.run([cli, "--csv", "--netcdf", "--rate", "32", "--start",
                          "2026-06-01T00:00:00.25+02:00", "--quiet", "--json", str(given)],
                         capture_output=True, text=True)
    check("--rate and --start give the netCDF file its time", run.returncode == 0)
    check_file(given.name, given.with_suffix(".nc"), given.with_suffix(".csv"),
               json.loads(run.stdout), "Veltrane")
    run = subprocess.run([cli, "--csv", "--netcdf", "--rate", "20", "--start",
                          "name:tower_%Y%m%d_%H%M%S", "--quiet", "--json"] +
                         [str(path) for path, _ in timed], capture_output=True, text=True)
    check("--start name: gives each netCDF file the start of its name", run.returncode == 0)
    for (path, instrument), line in zip(timed, run.stdout.splitlines()):
        account = json.loads(line)
        check(f"{path.name}: starts at the time of its name",
              account["start"] == "2026-06-01T12:00:00.000000Z")
        check_file(path.name, path.with_suffix(".nc"), path.with_suffix(".csv"), account,
                   instrument)
        # The records lost in the damage keep their place in the time.
        with netCDF4.Dataset(path.with_suffix(".nc")) as dataset:
            steps = np.diff(dataset["time"][:])
        check(f"{path.name}: a gap where damage took records", (steps > 50000).any())

    # Beside a table in parts, the account tells the parts and the .nc apart.
    path = files[0][0]
    run = subprocess.run([cli, "--csv", "--split", "100", "--netcdf", "--json", str(path)],
                         capture_output=True, text=True)
    account = json.loads(run.stdout)
    parts = [str(work / f"{path.stem}_{n:03d}.csv") for n in range(1, len(account["csv_parts"]) + 1)]
    check("a table in parts and the netCDF file, each in its own field",
          account["netcdf"] == str(path.with_suffix(".nc")) and account["csv"] is None and
          len(parts) > 1 and account["csv_parts"] == parts)

    # Kept where it is there, with its .log: the FILE is skipped.
    path = files[0][0]
    before = path.with_suffix(".nc").read_bytes()
    run = subprocess.run([cli, "--netcdf", "--no-clobber", "--json", str(path)],
                         capture_output=True, text=True)
    account = json.loads(run.stdout)
    check("--no-clobber skips a FILE whose .log and .nc are there",
          account["outcome"] == "skipped" and account["netcdf"] is None and
          path.with_suffix(".nc").read_bytes() == before)

usage = subprocess.run([cli, "--help"], capture_output=True, text=True).stdout
check("the usage text describes --netcdf", "  --netcdf          also write the records as a CF" in usage)
section = re.search(r"## The `\.nc` file \(netCDF\)\n(.*?)\n## ", Path(docs).read_text(), re.S)
check("the documentation has a section of the netCDF file", section is not None)
for attribute in sorted(attributes):
    check(f"the documentation names the attribute {attribute}",
          section is not None and f"`{attribute}`" in section.group(1))

print(f"{passes} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
