"""Zelnar and Veltrane anemometer files as pandas tables, and their conversion.

    import anemconv

    table = anemconv.read("run1.bny")        # a pandas.DataFrame
    account = anemconv.convert("run1.bny", csv=True)   # writes run1.log, run1.csv

read() gives the table that ``anemconv-cli --csv`` writes, as numbers made
from the decoded integers, never through text; convert() makes the outputs
that the command line makes and returns its JSON account as a dict. Both
release the interpreter's lock while they convert, take an optional
``progress(fraction, phase)`` callback, and stop at Ctrl+C
(KeyboardInterrupt). A file that cannot be opened, read or written raises
OSError (errno, filename, and the converter's message); a bad option
ValueError.
"""

import errno as _errno
import json as _json
import numbers as _numbers
import os as _os

import numpy as _np
import pandas as _pd

from anemconv import _anemconv

__all__ = ["TYPES", "convert", "read"]

# The anemometer types that `type` takes: "unknown", then each format's.
TYPES = tuple(_anemconv.types())

# The number of each reason that the system gives for a failure, as its
# message text reads it; the lowest where two share a text.
_ERRNO_OF_REASON = {_os.strerror(number): number for number in sorted(_errno.errorcode, reverse=True)}
# The converter's own reasons that are those of the system.
_ERRNO_OF_REASON["it is a folder"] = _errno.EISDIR


def _error(failure, given_path):
    """The exception of one failure (operation, message, path, reason)."""
    operation, message, path, reason = failure
    message = _os.fsdecode(message)
    if operation in ("open", "read", "create", "write"):
        number = _ERRNO_OF_REASON.get(_os.fsdecode(reason))
        if number is not None:
            # The file as the caller named it, where it is the input.
            filename = given_path if path == _os.fsencode(given_path) else _os.fsdecode(path)
            return OSError(number, message, filename)
        return OSError(message)
    if operation == "attempt":
        return OSError(message)
    if message == "Out of memory":
        return MemoryError(message)
    return RuntimeError(message)


def _raise_failures(failures, given_path, account):
    """Raises the first failure, the others noted on it, with the account."""
    if not failures:
        return
    error = _error(failures[0], given_path)
    for other in failures[1:]:
        error.add_note(_os.fsdecode(other[1]))
    error.account = account
    raise error


def _path_bytes(path, what="path"):
    try:
        return _os.fsencode(path)
    except TypeError:
        raise TypeError(f"{what} must be a str, bytes or os.PathLike, not {type(path).__name__}") from None


def _time_texts(start, rate):
    """`start` and `rate` as --start and --rate take them, or None."""
    if start is not None and not isinstance(start, str):
        if isinstance(start, _np.datetime64):
            # NumPy's times have no zone: UTC, as pandas reads them.
            start = _pd.Timestamp(start).tz_localize("UTC")
        # A datetime (pandas' Timestamp among them) with its zone; one
        # without is refused as --start refuses it.
        start = start.isoformat()
    if rate is not None and not isinstance(rate, str):
        if isinstance(rate, bool) or not isinstance(rate, _numbers.Real):
            raise TypeError(f"rate must be a number of records per second, not {rate!r}")
        rate = str(rate)
    return start, rate


def read(path, type="unknown", start=None, rate=None, *, progress=None):
    """The records of the file at `path` as a pandas.DataFrame.

    The columns are those of the file's table (``anemconv-cli --csv``), in
    its order and with its names: ``record``, ``offset``, then the values;
    with ``start`` and ``rate`` (``--start``, ``--rate``), first ``time``,
    each record's instant (datetime64[ns, UTC]) at its place in the
    instrument's sequence, damaged stretches keeping their time. ``start``
    is an ISO 8601 text with its zone, a datetime with its zone, or
    "name:PATTERN" to read it from the file's name; ``rate`` the records per
    second.
    Whole numbers (status words, record numbers, offsets) are int64; those
    that a record may lack (a Veltrane message's kind without them, a value
    the instrument marked missing) are pandas' nullable Int64; the others
    float64, NaN where missing; a Veltrane message's ``kind`` is a
    categorical of the four kinds' names. ``type`` is "unknown", "zelnar"
    or "veltrane", as ``--type`` takes it.

    ``attrs`` holds ``units`` (each column's unit, None for none), ``kind``
    (the converter that gave the records), ``header`` (a Zelnar file's
    configuration lines) and ``account`` (the JSON account of the
    conversion: records, damaged stretches, ...).
    """
    start, rate = _time_texts(start, rate)
    result = _anemconv.read(_path_bytes(path), type, start, rate, progress)
    account = _json.loads(result["account"])
    _raise_failures(result["failures"], path, account)
    data = {}
    units = {}
    for name, unit, form, values, mask, labels in result["columns"]:
        if form == "instant":
            data[name] = _pd.arrays.DatetimeArray(values.view("datetime64[ns]"),
                                                  dtype=_pd.DatetimeTZDtype(tz="UTC"))
        elif form == "label":
            data[name] = _pd.Categorical.from_codes(values, categories=labels)
        elif form == "masked":
            data[name] = _pd.arrays.IntegerArray(values, mask)
        else:
            data[name] = values
        units[name] = unit or None
    # The arrays as they are: one block each, none copied.
    frame = _pd.DataFrame(data, index=_pd.RangeIndex(result["rows"]), copy=False)
    frame.attrs = {
        "units": units,
        "kind": account["converter"],
        "header": account["header"],
        "account": account,
    }
    return frame


def convert(path, *, type="unknown", csv=False, netcdf=False, split=None, start=None, rate=None,
            output_dir=None, no_clobber=False, json=None, progress=None):
    """Converts the file at `path` as ``anemconv-cli`` does; returns its account.

    The options are those of the command line for one FILE: ``type``
    (``--type``), ``csv`` (``--csv``), ``netcdf`` (``--netcdf``: the CF netCDF
    file, where this build writes one), ``split`` (``--split``: a number of
    rows, or a duration such as "1h"), ``start`` and ``rate`` (``--start``,
    ``--rate``, as read() takes them), ``output_dir`` (``--output-dir``, made
    where it is missing), ``no_clobber`` (``--no-clobber``) and ``json``
    (``--json=FILE``: the account written to that file). The account is the dict of the JSON
    account that ``--json`` prints for the file. A file that cannot be
    opened, read or written raises OSError, with the account as its
    ``account``.
    """
    split_rows, split_period = 0, None
    if isinstance(split, str):
        split_period = split
    elif split is not None:
        if isinstance(split, bool) or not isinstance(split, int) or split <= 0:
            raise ValueError("split needs a number of rows greater than 0, or a duration such "
                             f"as 30min, 1h or 1d, not {split!r}")
        split_rows = split
    start, rate = _time_texts(start, rate)
    if output_dir is not None:
        _os.makedirs(output_dir, exist_ok=True)
    result = _anemconv.convert(
        _path_bytes(path), type, bool(csv), bool(netcdf), split_rows, split_period,
        b"" if output_dir is None else _path_bytes(output_dir, "output_dir"),
        bool(no_clobber), start, rate, None if json is None else _path_bytes(json, "json"),
        progress)
    account = _json.loads(result["account"])
    _raise_failures(result["failures"], path, account)
    return account
