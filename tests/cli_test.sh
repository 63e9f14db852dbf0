#!/bin/bash
# End-to-end checks of anemconv-cli on generated files.
set -u
cli=$(realpath "$1")
gen=$(realpath "$2")
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
source "$(dirname "$0")/check.sh"

"$gen" veltrane --size 50000 --seed 3 --damaged 0 "$work/run1.dat" > "$work/gen.txt"
records=$(sed -E 's/.*: ([0-9]+) messages.*/\1/' "$work/gen.txt")

"$cli" --type veltrane "$work/run1.dat" > "$work/out.txt" 2> "$work/err.txt"
check "converts with status 0" test $? -eq 0
check "reports the count" grep -qx "$work/run1.dat: Decoded $records records" "$work/out.txt"
check "writes nothing on standard error" test ! -s "$work/err.txt"
check "saves the .log with one line per record and the header" \
  test "$(wc -l < "$work/run1.log")" -eq $((records + 1))
check "ends every .log line with CR LF" \
  test "$(tr -cd '\r' < "$work/run1.log" | wc -c)" -eq $((records + 1))
check "writes a header first" grep -q '^STATUS,' <(head -n 1 "$work/run1.log")

"$cli" --type veltrane --print-input --print-output "$work/run1.dat" > "$work/print.txt"
check "prints input, output and the report, in that order" \
  test "$(wc -l < "$work/print.txt")" -eq $((50000 / 16 + 1 + records + 1 + 1))
check "prints the output lines as saved" \
  cmp -s <(tail -n $((records + 2)) "$work/print.txt" | head -n $((records + 1))) <(tr -d '\r' < "$work/run1.log")

LC_ALL=de_DE.UTF-8 "$cli" --type veltrane "$work/run1.dat" > /dev/null 2>&1
check "writes points under a comma locale" grep -q '[0-9]\.[0-9][0-9],' "$work/run1.log"

"$cli" --type veltrane "$work/missing.dat" "$work/run1.dat" > "$work/out.txt" 2> "$work/err.txt"
check "a missing file gives status 1" test $? -eq 1
check "names the missing file on standard error" grep -q "missing.dat" "$work/err.txt"
check "still converts the other files" grep -q "run1.dat: Decoded $records records" "$work/out.txt"

cp "$work/run1.dat" "$work/run2.dat"
mkdir "$work/run2.log"
"$cli" --type veltrane "$work/run2.dat" > /dev/null 2> "$work/err.txt"
check "an output that cannot be written gives status 1" test $? -eq 1
check "and says why" grep -q "Cannot create file $work/run2.log" "$work/err.txt"

"$gen" zelnar --size 30000 --seed 5 "$work/run3.bny" > "$work/gen.txt"
zrecords=$(sed -E 's/.*: ([0-9]+) records.*/\1/' "$work/gen.txt")
"$cli" --print-input "$work/run3.bny" > "$work/out.txt"
check "the default type, unknown, falls back to the Zelnar conversion" \
  grep -qx "$work/run3.bny: Decoded $zrecords records" "$work/out.txt"
check "and shows the Veltrane hex rendering before the Zelnar lines" \
  test "$(wc -l < "$work/out.txt")" -eq $((30000 / 16 + 1 + zrecords + 1))
check "saves the Zelnar .log" test "$(wc -l < "$work/run3.log")" -eq $((zrecords + 1))
"$cli" --type zelnar "$work/run3.bny" > "$work/out.txt"
check "converts with --type zelnar" grep -qx "$work/run3.bny: Decoded $zrecords records" "$work/out.txt"
cp "$work/run1.dat" "$work/case.dat"
"$cli" --type zelnar "$work/case.dat" > "$work/lower.txt"
"$cli" --type=Zelnar "$work/case.dat" > "$work/out.txt" 2> "$work/err.txt"
check "--type=Zelnar takes the type in any letter case" cmp -s "$work/out.txt" "$work/lower.txt"
check "and holds to it on a Veltrane file" test "$(cat "$work/out.txt")" != "$work/case.dat: Decoded $records records"
check "saying that what it decoded looks like the other kind, with status 0" test $? -eq 0 -a \
  "$(head -n 1 "$work/err.txt")" = "anemconv-cli: $work/case.dat: the file looks like Veltrane messages, not Zelnar records: try --type veltrane"
check "and that what lies between its few frames was dropped" \
  grep -q "^anemconv-cli: $work/case.dat: 1 damaged stretch dropped: " "$work/err.txt"
"$cli" --type zelnar --json "$work/case.dat" "$work/run3.bny" > "$work/out.txt" 2> /dev/null
check "the JSON account names the kind the file looks like" \
  grep -q "\"file\":\"$work/case.dat\".*\"other_kind\":\"veltrane\"," "$work/out.txt"
check "and none where the type fits" grep -q "\"file\":\"$work/run3.bny\".*\"other_kind\":null," "$work/out.txt"
"$cli" --type VELTRANE "$work/run3.bny" > "$work/out.txt" 2> "$work/err.txt"
check "--type VELTRANE reads a Zelnar file as a Veltrane file" grep -qx "$work/run3.bny: Decoded 0 records" "$work/out.txt"
check "and says why, and which type to try, with status 0" test $? -eq 0 -a "$(cat "$work/err.txt")" = \
  "anemconv-cli: $work/run3.bny: no Veltrane message found; the file begins with a Zelnar configuration header: try --type zelnar"
# Three Veltrane polar messages, with no byte 0xBA for a Zelnar frame.
polar='\xB1\xB1\x2B\x1A\x13\x01\xD2\x04\xF4\xFF\x11\x86\x69'
printf "$polar$polar\x00$polar" > "$work/polar.dat"
"$cli" --type=Zelnar "$work/polar.dat" > "$work/out.txt" 2> "$work/err.txt"
check "--type=Zelnar on a Veltrane file decodes no record" grep -qx "$work/polar.dat: Decoded 0 records" "$work/out.txt"
check "and says why, and which type to try" test "$(cat "$work/err.txt")" = \
  "anemconv-cli: $work/polar.dat: no Zelnar frame found; the file looks like Veltrane messages: try --type veltrane"
head -c 5000 /dev/zero > "$work/zeros.dat"
"$cli" "$work/zeros.dat" > "$work/out.txt" 2> "$work/err.txt"
check "a file of neither kind: no type to try" test "$(cat "$work/err.txt")" = \
  "anemconv-cli: $work/zeros.dat: no Veltrane message and no Zelnar frame found"
"$cli" --quiet --type zelnar "$work/zeros.dat" > "$work/out.txt" 2> "$work/err.txt"
check "and --quiet says nothing of it" test ! -s "$work/err.txt"

cp "$work/run3.bny" "$work/run4.bny"
mkdir "$work/run4.log"
"$cli" "$work/run4.bny" > "$work/out.txt" 2> "$work/err.txt"
check "a failed Zelnar attempt in unknown mode gives status 1" test $? -eq 1
check "and its error is named on standard error" \
  grep -qx "anemconv-cli: $work/run4.bny: Cannot create file $work/run4.log (Is a directory)" "$work/err.txt"
check "and the report still follows" grep -qx "$work/run4.bny: Decoded $zrecords records" "$work/out.txt"

mkfifo "$work/pipe.dat"
timeout 10 "$cli" "$work/pipe.dat" > "$work/out.txt" 2> "$work/err.txt"
check "a pipe is refused at once with status 1" test $? -eq 1
check "and named with its reason" \
  grep -qx "anemconv-cli: $work/pipe.dat: Cannot open file $work/pipe.dat (not a regular file but a pipe)" "$work/err.txt"
check "and no report" test ! -s "$work/out.txt"
timeout 10 "$cli" --type zelnar /dev/zero > /dev/null 2> "$work/err.txt"
check "a device is refused at once with status 1" test $? -eq 1
check "and named with its reason" grep -q "Cannot open file /dev/zero (not a regular file but a character device)" "$work/err.txt"
cat "$work/run1.dat" | timeout 10 "$cli" /dev/stdin > /dev/null 2> "$work/err.txt"
check "standard input from a pipe is refused with status 1" test $? -eq 1

"$cli" --print-output "$work/run1.dat" > /dev/full 2> "$work/err.txt"
check "a failed write to standard output gives status 1" test $? -eq 1
check "and says why" grep -q "cannot write to standard output (No space left on device)" "$work/err.txt"

mkdir -p "$work/survey"
cp "$work/run1.dat" "$work/survey/001"
cp "$work/run1.dat" "$work/Jürgen-風速.dat"
(cd "$work" && "$cli" survey/001 "Jürgen-風速.dat") > "$work/out.txt" 2> "$work/err.txt"
check "a name without an extension gains .log beside it" test -s "$work/survey/001.log"
check "and writes nothing in the folder above" test ! -e "$work/survey.log"
check "a UTF-8 name gives a UTF-8 .log name" test -s "$work/Jürgen-風速.log"
check "and is reported as given" grep -qx "Jürgen-風速.dat: Decoded $records records" "$work/out.txt"
cp "$work/run1.dat" "$work/survey/site.001"
cp "$work/run3.bny" "$work/survey/site.002"
"$cli" --csv "$work/survey/site.001" "$work/survey/site.002" > "$work/out.txt" 2> "$work/err.txt"
check "numbered extensions in one run give status 0" test $? -eq 0
check "and each its own .log" cmp -s "$work/survey/site.001.log" "$work/run1.log"
check "and so the other" test "$(wc -l < "$work/survey/site.002.log")" -eq $((zrecords + 1))
check "and its own table" test -s "$work/survey/site.001.csv" -a -s "$work/survey/site.002.csv"

#A working folder deeper than the longest path the system takes whole.
deep="$work/deep"
mkdir "$deep"
(
  cd "$deep"
  for _ in $(seq 1 40); do
    mkdir d1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
    cd d1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
  done
  cp "$work/run1.dat" run1.dat
  "$cli" run1.dat > out.txt 2> err.txt && test -s run1.log && grep -q "^run1.dat: Decoded" out.txt
) 2> /dev/null
check "converts a relative name under a very deep working folder" test $? -eq 0
rm -rf "$deep"

# The table beside the .log, and the account of each conversion.
"$gen" veltrane --size 20000 --seed 11 --damaged 0.2 --stray 0.2 "$work/acc.dat" > "$work/gen.txt"
read -r arecords adamaged abytes aother < <(sed -E 's/.*: ([0-9]+) messages, ([0-9]+) damaged, ([0-9]+) bytes in messages, ([0-9]+) other bytes/\1 \2 \3 \4/' "$work/gen.txt")
"$cli" --csv --type=veltrane --report "$work/acc.dat" > "$work/out.txt" 2> "$work/err.txt"
check "--csv converts with status 0" test $? -eq 0
check "and writes the table beside the .log, a row per record and the header" \
  test "$(wc -l < "$work/acc.csv")" -eq $((arecords + 1))
check "whose rows end with CR LF" test "$(tr -cd '\r' < "$work/acc.csv" | wc -c)" -eq $((arecords + 1))
check "--report follows the report line with the account" \
  grep -A1 -qx "$work/acc.dat: Decoded $arecords records" "$work/out.txt"
check "naming the converter" grep -qx "  converter: Veltrane" "$work/out.txt"
check "the records and the bytes outside them, as the generator wrote them" \
  grep -qx "  records: $arecords in $abytes bytes, $aother bytes outside them" "$work/out.txt"
check "and the damaged messages" grep -qx "  damaged: $adamaged messages with a failed checksum" "$work/out.txt"
"$gen" zelnar --size 5000 --seed 4 "$work/zacc.bny" > "$work/gen.txt"
read -r zr zcut zbytes zother < <(sed -E 's/.*: ([0-9]+) records, ([0-9]+) cut short, ([0-9]+) bytes in records, ([0-9]+) other bytes/\1 \2 \3 \4/' "$work/gen.txt")
"$cli" --json --csv "$work/acc.dat" "$work/zacc.bny" "$work/missing.dat" > "$work/out.txt" 2> "$work/err.txt"
check "--json with a missing file gives status 1" test $? -eq 1
check "prints one JSON object per file and a summary" test "$(grep -c '^{.*}$' "$work/out.txt")" -eq 4
check "with the generator's Veltrane counts" \
  grep -q "\"file\":\"$work/acc.dat\".*\"converter\":\"veltrane\",\"choice\":\"Veltrane messages found\",\"records\":$arecords,.*\"record_bytes\":$abytes,\"skipped_bytes\":$aother,\"damaged\":$adamaged," "$work/out.txt"
check "with the generator's Zelnar counts" \
  grep -q "\"file\":\"$work/zacc.bny\".*\"converter\":\"zelnar\",\"choice\":\"no Veltrane message found\",\"records\":$zr,.*\"record_bytes\":$zbytes,\"skipped_bytes\":$zother,\"damaged\":$zcut,.*\"cut_frames\":$zcut," "$work/out.txt"
check "and the table it wrote" grep -q "\"csv\":\"$work/acc.csv\"" "$work/out.txt"
check "with the lines of the Zelnar header, and none for Veltrane" \
  test "$(grep -o '"header":\[[^]]*\]' "$work/out.txt" | head -n 3)" = '"header":[]
"header":["ZELNAR RESEARCH ANEMOMETER","FIRMWARE 3.12","SERIAL 00417","OUTPUTRATE 20","AVERAGING 1","HEATING OFF","PRT CAL 100.00","ABSTEMP ON K","INPUT EEEEEE","ANALOGUE RANGE 20V","UNITS M/S","NODE A","BAUD 19200","DATABITS 8","PARITY NONE","MESSAGEMODE CONTINUOUS","SOS FILTER 0","SOSREP SPEED","WINDFILTER 0","WINDREP POLAR CAL"]
"header":[]'
check "each file's table columns last, in the table's order, with their units; none without a table" \
  python3 -c '
import json, sys
accounts = [json.loads(line) for line in open(sys.argv[1])][:3]
units = {"Dir": "degrees", "Mag": "m/s", "W": "m/s", "SoS": "m/s", "AIP1": "V", "STATUS": None}
ok = list(accounts[0])[-1] == "columns" and accounts[2]["columns"] == []
for account in accounts[:2]:
    header = open(account["csv"], newline="").readline().rstrip("\r\n").split(",")
    ok = ok and [column["name"] for column in account["columns"]] == header
    ok = ok and all(column["unit"] == units[column["name"]]
                    for column in account["columns"] if column["name"] in units)
sys.exit(0 if ok else 1)' "$work/out.txt"
check "a file that could not be opened was read by no converter" \
  grep -q "\"file\":\"$work/missing.dat\".*\"converter\":null,\"choice\":\"the file could not be opened\"," "$work/out.txt"
check "names a file that failed, with its error" \
  grep -q "\"file\":\"$work/missing.dat\",\"outcome\":\"failed\",\"error\":\"Cannot open file" "$work/out.txt"
check "and sums them up last" \
  test "$(tail -n 1 "$work/out.txt")" = '{"summary":{"files":3,"records":'$((arecords + zr))',"with_errors":1,"skipped":0}}'
rm "$work/zacc.csv" "$work/zacc.log"
"$cli" --csv --type veltrane "$work/zacc.bny" "$work/acc.dat" > "$work/out.txt" 2> "$work/err.txt"
check "a summary line closes a run of several files" \
  test "$(tail -n 1 "$work/out.txt")" = "2 files, $arecords records, 0 with errors, 0 skipped"
check "no table where no .log is written" test ! -e "$work/zacc.csv" -a ! -e "$work/zacc.log"

# Outputs elsewhere, kept, or quiet.
mkdir -p "$work/card/a" "$work/card/b" "$work/out"
cp "$work/run1.dat" "$work/card/a/run1.dat"
cp "$work/acc.dat" "$work/card/b/run1.dat"
chmod -R a-w "$work/card"
"$cli" --csv --output-dir "$work/out" "$work/card/a/run1.dat" "$work/card/b/run1.dat" > "$work/out.txt" 2> "$work/err.txt"
check "--output-dir: a second input of the same output name gives status 1" test $? -eq 1
check "and writes the first one's .log into the folder" cmp -s "$work/out/run1.log" "$work/run1.log"
check "and its .csv" test "$(wc -l < "$work/out/run1.csv")" -eq $((records + 1))
check "and names the second on standard error" \
  grep -qx "anemconv-cli: $work/card/b/run1.dat: its output $work/out/run1.log is that of an earlier FILE" "$work/err.txt"
check "without converting it" test "$(grep -c "Decoded" "$work/out.txt")" -eq 1
"$cli" --output-dir="$work/out" "$work/card/b/run1.dat" > /dev/null
check "--output-dir=DIR in one argument" cmp -s "$work/out/run1.log" "$work/acc.log"
chmod -R u+w "$work/card"
cp "$work/run1.log" "$work/kept.log"
printf 'old' > "$work/run1.log"
rm "$work/acc.log"
"$cli" --no-clobber "$work/run1.dat" "$work/acc.dat" > "$work/out.txt" 2> "$work/err.txt"
check "--no-clobber gives status 0 when a .log exists" test $? -eq 0
check "and keeps it" test "$(cat "$work/run1.log")" = old
check "and says the file was skipped" grep -qx "$work/run1.dat: skipped ($work/run1.log exists)" "$work/out.txt"
check "and converts the others" grep -qx "$work/acc.dat: Decoded $arecords records" "$work/out.txt"
check "and counts it as skipped" grep -qx "2 files, $arecords records, 0 with errors, 1 skipped" "$work/out.txt"
"$cli" --no-clobber "$work/run1.dat" "$work/acc.dat" > "$work/out.txt" 2> "$work/err.txt"
check "--no-clobber with every FILE skipped gives status 0" test $? -eq 0
check "and counts both as skipped" grep -qx "2 files, 0 records, 0 with errors, 2 skipped" "$work/out.txt"
# With --csv, the .log there is kept and the missing table made beside it.
rm -f "$work/run1.csv"
"$cli" --no-clobber --csv "$work/run1.dat" > "$work/out.txt" 2> "$work/err.txt"
check "--no-clobber --csv with only the .log there gives status 0" test $? -eq 0
check "and converts the FILE" grep -qx "$work/run1.dat: Decoded $records records" "$work/out.txt"
check "keeping the .log" test "$(cat "$work/run1.log")" = old
check "and making the table" test -s "$work/run1.csv"
check "and says which was kept" grep -qx "anemconv-cli: $work/run1.dat: $work/run1.log exists: kept" "$work/err.txt"
# A table that cannot take its place keeps the .log from replacing the old one.
rm "$work/run1.csv"
mkdir "$work/run1.csv"
"$cli" --csv "$work/run1.dat" > "$work/out.txt" 2> "$work/err.txt"
check "--csv with the table's name a folder gives status 1" test $? -eq 1
check "naming it" grep -qx "anemconv-cli: $work/run1.dat: Cannot create file $work/run1.csv (it is a folder)" \
  "$work/err.txt"
check "and the earlier .log stays as it was" test "$(cat "$work/run1.log")" = old
rmdir "$work/run1.csv"
cp "$work/kept.log" "$work/run1.log"

# FILEs of one run whose outputs meet beside them, or that are another's output.
cp "$work/acc.dat" "$work/twin.bny"
cp "$work/run1.dat" "$work/twin.dat"
"$cli" --quiet "$work/twin.bny" && mv "$work/twin.log" "$work/twin-alone.log"
"$cli" "$work/twin.bny" "$work/twin.dat" > "$work/out.txt" 2> "$work/err.txt"
check "FILEs whose .log would meet: the second gives status 1" test $? -eq 1
check "and is named with the reason" \
  grep -qx "anemconv-cli: $work/twin.dat: its output $work/twin.log is that of an earlier FILE" "$work/err.txt"
check "and the first one's .log stays" cmp -s "$work/twin.log" "$work/twin-alone.log"
# A FILE that is the .log or table of another FILE of the run, as left by
# an earlier run over the folder, is skipped with a note, in either order.
for order in "twin.bny ./twin.log" "./twin.log twin.bny"; do
  cp "$work/run1.log" "$work/twin.log"
  (cd "$work" && "$cli" $order) > "$work/out.txt" 2> "$work/err.txt"
  check "$order: an old .log among the FILEs gives status 0" test $? -eq 0
  check "and is skipped with a note" \
    test "$(cat "$work/err.txt")" = "anemconv-cli: ./twin.log: skipped (the .log of twin.bny of this run)"
  check "and its FILE is converted" grep -qx "twin.bny: Decoded $arecords records" "$work/out.txt"
  check "and writes that .log again" cmp -s "$work/twin.log" "$work/twin-alone.log"
  check "and counts it as skipped" grep -qx "2 files, $arecords records, 0 with errors, 1 skipped" "$work/out.txt"
done
mkdir "$work/again"
cp "$work/run1.dat" "$work/run3.bny" "$work/again/"
(cd "$work/again" && "$cli" --csv -- *) > "$work/first.txt" 2> "$work/err.txt"
(cd "$work/again" && ls > "$work/first-ls.txt" && "$cli" --csv --json -- *) > "$work/out.txt" 2> "$work/err.txt"
check "a second run over a folder gives status 0" test $? -eq 0
check "and converts the inputs again" test "$(grep -c '"outcome":"converted"' "$work/out.txt")" -eq 2
check "and skips each old .log and table with a note" test "$(grep -c "skipped (the " "$work/err.txt")" -eq 4
check "as its account says" grep -q '"file":"run3.csv","outcome":"skipped","error":null,"skip_reason":"the .csv of run3.bny of this run"' "$work/out.txt"
check "naming each old output after its input, not after an old table beside it" \
  grep -qx "anemconv-cli: run1.log: skipped (the .log of run1.dat of this run)" "$work/err.txt"
check "and makes no file of its own" cmp -s "$work/first-ls.txt" <(ls "$work/again")
# The accounts of the first run among the FILEs of the next.
(cd "$work/again" && "$cli" --json=accounts.jsonl -- *) > /dev/null 2>&1
(cd "$work/again" && "$cli" --json=accounts.jsonl -- *) > "$work/out.txt" 2> "$work/err.txt"
check "a run with --json=FILE over a folder again gives status 0" test $? -eq 0
check "and skips FILE with a note" \
  grep -qx "anemconv-cli: accounts.jsonl: skipped (the --json file of this run)" "$work/err.txt"
check "and writes it again" grep -q '"file":"run1.dat","outcome":"converted"' "$work/again/accounts.jsonl"
# A FILE named as another's .log that no conversion wrote (a capture named
# site.log beside site) is an input: never taken for an old output and
# replaced.
mkdir "$work/capture"
cp "$work/run1.dat" "$work/capture/site"
cp "$work/run1.dat" "$work/capture/site.log"
(cd "$work/capture" && "$cli" site.log site) > "$work/out.txt" 2> "$work/err.txt"
check "a capture named as another FILE's .log gives status 1" test $? -eq 1
check "and is converted as the input it is" grep -qx "site.log: Decoded $records records" "$work/out.txt"
check "while the FILE whose .log it would be is not" \
  grep -qx "anemconv-cli: site: its output site.log is a FILE of this run" "$work/err.txt"
check "and the capture stays as it was" cmp -s "$work/capture/site.log" "$work/run1.dat"

# How far a conversion has come, on a terminal only.
"$gen" veltrane --size 3000000 --seed 8 "$work/big.dat" > /dev/null
script -qec "'$cli' --progress --quiet '$work/big.dat'" /dev/null > "$work/tty.txt"
check "--progress shows how far a conversion has come on a terminal" grep -q "big.dat: [0-9]*%" "$work/tty.txt"
check "with the phase under way" grep -q "big.dat: [0-9]*% (looking for Veltrane messages)" "$work/tty.txt"
check "on one bar that only grows, to 100 %" bash -c "tr '\r' '\n' < '$work/tty.txt' |
  sed -n 's/.*big.dat: \([0-9]*\)%.*/\1/p' | awk '\$1 < last { exit 1 } { last = \$1 } END { exit last != 100 }'"
"$cli" --progress --quiet "$work/big.dat" 2> "$work/err.txt"
check "and nothing where standard error is no terminal" test ! -s "$work/err.txt"

"$cli" --quiet "$work/run1.dat" "$work/missing.dat" > "$work/out.txt" 2> "$work/err.txt"
check "--quiet prints nothing on standard output" test ! -s "$work/out.txt"
check "but the errors" grep -q "missing.dat" "$work/err.txt"
cp "$work/run1.dat" "$work/-dash.dat"
(cd "$work" && "$cli" --quiet -- -dash.dat)
check "-- ends the options" test -s "$work/-dash.log"
"$cli" --csv=yes "$work/run1.dat" > /dev/null 2> "$work/err.txt"
check "a value for an option that takes none is a usage error" test $? -eq 2
"$cli" --output-dir > /dev/null 2> "$work/err.txt"
check "and so is an option without its value" grep -q "output-dir needs a value" "$work/err.txt"

"$cli" --bogus "$work/run1.dat" > /dev/null 2> "$work/err.txt"
check "a usage error gives status 2" test $? -eq 2
check "and prints the error and where to find help, not the whole usage" test "$(cat "$work/err.txt")" = \
  "anemconv-cli: unknown option '--bogus'
Try 'anemconv-cli --help' for more information."
"$cli" > /dev/null 2>&1
check "no file is a usage error" test $? -eq 2

# Usage errors: status 2, the reason first on standard error, nothing converted.
usage_error() {  # usage_error REASON ARGUMENT...
  "$cli" "${@:2}" > "$work/out.txt" 2> "$work/err.txt"
  test $? -eq 2 && test "$(head -n 1 "$work/err.txt")" = "anemconv-cli: $1" && test ! -s "$work/out.txt"
}
f="$work/run1.dat"
check "a flag given a value" usage_error "option '--csv' takes no value" --csv=yes "$f"
check "a flag given the value true" usage_error "option '--csv' takes no value" --csv=true "$f"
check "a flag given an empty value" usage_error "option '--help' takes no value" --help=
check "an empty folder after =" usage_error "--output-dir needs a folder" --output-dir= "$f"
check "an empty type after =" usage_error \
  "unknown anemometer type '': the types are unknown, zelnar and veltrane" --type= "$f"
check "an unknown type, with the types there are" usage_error \
  "unknown anemometer type 'velt': the types are unknown, zelnar and veltrane" --type=velt "$f"
check "a value option last" usage_error "--type needs a value" "$f" --type
check "short flags run together" usage_error "unknown option '-hx'" -hx "$f"
check "a number-like option" usage_error "unknown option '-5.dat'" -5.dat
check "the first unknown option before a later problem" \
  usage_error "unknown option '--bogus'" --bogus --type=x "$f"
check "an unknown option with a value" usage_error "unknown option '--typo=zelnar'" --typo=zelnar "$f"
check "options and no FILE" usage_error "no FILE given" --csv --type zelnar
# An output folder that is missing is made, with its parents, and said so
# once; one that cannot be made is one error, and nothing is converted.
"$gen" veltrane --size 300000 --seed 9 "$work/missing-out-veltrane.dat" > /dev/null
"$gen" zelnar --size 300000 --seed 9 "$work/missing-out-zelnar.dat" > /dev/null
"$cli" --csv --output-dir "$work/no/such/folder" "$work/missing-out-veltrane.dat" \
  "$work/missing-out-zelnar.dat" > "$work/out.txt" 2> "$work/err.txt"
check "a missing output folder: status 0" test $? -eq 0
check "and it is made, and said so once" \
  test "$(cat "$work/err.txt")" = "anemconv-cli: Created folder $work/no/such/folder"
for kind in veltrane zelnar; do
  check "and $kind is converted into it" \
    test -s "$work/no/such/folder/missing-out-$kind.log" -a -s "$work/no/such/folder/missing-out-$kind.csv"
done
check "and counted" grep -qx "2 files, [1-9][0-9]* records, 0 with errors, 0 skipped" "$work/out.txt"
"$cli" --quiet --output-dir "$work/no/such/folder" "$work/missing-out-zelnar.dat" > /dev/null 2> "$work/err.txt"
check "a folder that is there is not made again" test ! -s "$work/err.txt"
printf 'a file' > "$work/plain"
"$cli" --output-dir "$work/plain/folder" "$work/missing-out-veltrane.dat" "$work/missing-out-zelnar.dat" \
  > "$work/out.txt" 2> "$work/err.txt"
check "an output folder that cannot be made gives status 1" test $? -eq 1
check "and one error" test "$(cat "$work/err.txt")" = \
  "anemconv-cli: Cannot create folder $work/plain/folder (Not a directory)"
check "and converts nothing" test ! -s "$work/out.txt" -a ! -e "$work/missing-out-veltrane.log"

# The JSON Lines into a file of their own, made whole.
"$cli" --print-output --json="$work/accounts.jsonl" "$work/run1.dat" "$work/run3.bny" > "$work/out.txt" 2> "$work/err.txt"
check "--json=FILE gives status 0" test $? -eq 0
check "and leaves standard output to the converted lines" \
  test "$(wc -l < "$work/out.txt")" -eq $((records + 1 + zrecords + 1))
check "and writes an account per FILE and the summary to FILE" \
  test "$(grep -c '^{.*}$' "$work/accounts.jsonl")" -eq 3 -a "$(wc -l < "$work/accounts.jsonl")" -eq 3
check "the same as --json prints" \
  cmp -s "$work/accounts.jsonl" <("$cli" --json "$work/run1.dat" "$work/run3.bny")
"$cli" --json="$work/accounts.jsonl" "$work/zeros.dat" > /dev/null 2>&1
check "and a later run replaces FILE" test "$(wc -l < "$work/accounts.jsonl")" -eq 1
cp "$work/run1.dat" "$work/keep.dat"
"$cli" --json="$work/keep.dat" "$work/keep.dat" > "$work/out.txt" 2> "$work/err.txt"
check "--json=FILE that is a FILE of the run gives status 1" test $? -eq 1
check "and leaves it as it was" cmp -s "$work/keep.dat" "$work/run1.dat"
check "and converts nothing" test ! -e "$work/keep.log"
mkdir "$work/json-folder"
mkfifo "$work/json-pipe"
for json in folder pipe; do
  rm -f "$work/keep.log"
  "$cli" --json="$work/json-$json" "$work/keep.dat" > /dev/null 2> "$work/err.txt"
  check "--json=FILE that is a $json gives status 1" test $? -eq 1
  check "said so" grep -qE "^anemconv-cli: --json=$work/json-$json: it is (a folder|not a regular file)\$" \
    "$work/err.txt"
  check "before anything is converted" test ! -e "$work/keep.log"
done
(cd "$work" && "$cli" --quiet --json run1.dat) > "$work/out.txt"
check "--json FILE: the next argument is a FILE to convert" grep -q '"file":"run1.dat"' "$work/out.txt"
# A Zelnar file with a byte lost about 1 % in: the records around it are
# kept, and standard error says what was dropped.
"$gen" zelnar --size 300000 --seed 6 --damage lose@115 "$work/lost.bny" > "$work/gen.txt"
intact=$(sed -E 's/.*: ([0-9]+) records,.*/\1/' "$work/gen.txt")
"$cli" --report "$work/lost.bny" > "$work/out.txt" 2> "$work/err.txt"
check "a file with a byte lost converts with status 0" test $? -eq 0
decoded=$(sed -nE 's/.*lost.bny: Decoded ([0-9]+) records/\1/p' "$work/out.txt")
check "and keeps all its records but one or two" test "$decoded" -ge $((intact - 1)) -a "$decoded" -le "$intact"
check "naming the damage on standard error" grep -qE \
  "^anemconv-cli: $work/lost.bny: 1 damaged stretch dropped: [0-9]+ bytes outside the records, about 1 record lost\$" \
  "$work/err.txt"
check "and in the account, with where it was and why" \
  grep -qE "^    at byte [0-9]+: [0-9]+ bytes, about 1 record \((no separator after the frame|frame past the frame length)\)\$" \
  "$work/out.txt"
"$cli" --json "$work/lost.bny" > "$work/out.txt" 2> /dev/null
check "the JSON account lists the stretch" grep -qE \
  '"dropped_stretches":1,"dropped_bytes":[0-9]+,"dropped_records":1,"stretches":\[\{"offset":[0-9]+,"length":[0-9]+,"records":1,"reason":"[a-z ]+"\}\]' \
  "$work/out.txt"
"$cli" --quiet "$work/lost.bny" > "$work/out.txt" 2> "$work/err.txt"
check "--quiet says nothing of it" test ! -s "$work/err.txt"
rm "$work/lost.log"
"$cli" --strict "$work/lost.bny" > "$work/out.txt" 2> "$work/err.txt"
check "--strict makes it an error: status 1" test $? -eq 1
check "named on standard error" grep -q "lost.bny: 1 damaged stretch dropped" "$work/err.txt"
check "the .log written all the same" test -s "$work/lost.log"
"$cli" --strict "$work/zacc.bny" > /dev/null 2>&1
check "--strict leaves a file without damage alone" test $? -eq 0

# The table in parts.
mkdir "$work/split"
"$gen" veltrane --size 12000 --seed 21 "$work/split/run1.dat" > /dev/null
"$cli" --csv --quiet "$work/split/run1.dat"
mv "$work/split/run1.csv" "$work/whole.csv"
whole_rows=$(($(wc -l < "$work/whole.csv") - 1))
for rows in 1 100 $whole_rows $((whole_rows + 1)); do
  rm -f "$work/split/"run1_*.csv
  "$cli" --csv --split "$rows" --json "$work/split/run1.dat" > "$work/out.txt" 2> "$work/err.txt"
  check "--split $rows converts with status 0, saying nothing on standard error" \
    test $? -eq 0 -a ! -s "$work/err.txt"
  parts=$(((whole_rows + rows - 1) / rows))
  check "--split $rows writes $parts parts, none in one file" \
    test "$(ls "$work/split/"run1_*.csv | wc -l)" -eq "$parts" -a ! -e "$work/split/run1.csv"
  check "--split $rows: the parts one after another, headers dropped after the first, are the table" \
    cmp -s "$work/whole.csv" <(cd "$work/split" && head -n 1 run1_001.csv &&
                               for part in run1_*.csv; do tail -n +2 "$part"; done)
  check "--split $rows: the JSON lists the parts in order, and no csv" python3 -c '
import json, sys
account = json.loads(open(sys.argv[1]).readline())
parts = ["%s/run1_%03d.csv" % (sys.argv[2], part) for part in range(1, int(sys.argv[3]) + 1)]
sys.exit(0 if account["csv"] is None and account["csv_parts"] == parts else 1)' \
    "$work/out.txt" "$work/split" "$parts"
done
"$cli" --csv --split 50 "$work/split/run1.dat" > /dev/null 2>&1
"$cli" --csv --split 100 --report "$work/split/run1.dat" > "$work/out.txt" 2> "$work/err.txt"
longer=$(((whole_rows + 49) / 50))
shorter=$(((whole_rows + 99) / 100))
check "a shorter split removes the parts past its own, and says so" \
  test "$(ls "$work/split/"run1_*.csv | wc -l)" -eq "$shorter" -a "$longer" -gt "$shorter" -a \
    "$(grep -c 'left from an earlier table$' "$work/err.txt")" -eq $((longer - shorter))
check "the account names the parts" grep -qE "^  \.csv: .*/run1_001\.csv to .*/run1_00[0-9]\.csv \([0-9]+ parts\)\$" \
  "$work/out.txt"
printf 'notes\r\n' > "$work/split/run1_900.csv"
"$cli" --csv --split 100 "$work/split/run1.dat" > /dev/null 2>&1
check "a file of a part's name that holds no table stays" test "$(cat "$work/split/run1_900.csv")" = $'notes\r'
"$cli" --csv --split 10 --no-clobber "$work/split/run1.dat" > "$work/out.txt" 2> "$work/err.txt"
check "--no-clobber skips a FILE whose .log and first part are there" \
  grep -qx "$work/split/run1.dat: skipped ($work/split/run1.log exists)" "$work/out.txt"
check "and writes no part of another split" test ! -e "$work/split/run1_010.csv"
cp "$work/split/run1.dat" "$work/split/run2.dat"
cp "$work/split/run1.dat" "$work/split/run2_001.csv"
(cd "$work/split" && "$cli" --csv --split 100 -- run2.dat run2_001.csv) > "$work/out.txt" 2> "$work/err.txt"
check "a FILE of the run that a part would replace is not written over: status 1" test $? -eq 1
check "named as such" grep -qx "anemconv-cli: run2.dat: its output run2_001.csv is a FILE of this run" "$work/err.txt"
check "and left as it was" cmp -s "$work/split/run1.dat" "$work/split/run2_001.csv"
(cd "$work/split" && "$cli" --csv --split 100 -- run1.dat run1_002.csv) > "$work/out.txt" 2> "$work/err.txt"
check "an earlier run's part given as a FILE is skipped as an output of the run" \
  grep -qx "anemconv-cli: run1_002.csv: skipped (part 2 of the .csv of run1.dat of this run)" "$work/err.txt"
for arguments in "--split 10" "--csv --split 0" "--csv --split 1h" "--csv --split"; do
  "$cli" $arguments "$work/split/run1.dat" > /dev/null 2> "$work/err.txt"
  check "'$arguments' is a usage error" test $? -eq 2 -a -s "$work/err.txt"
done

# A table just longer than a spreadsheet keeps: 2^20 polar messages give
# 1048577 rows with the header; one message fewer fits.
printf '\xB1\xB1\x2B\x1A\x13\x01\xD2\x04\xF4\xFF\x11\x86\x69' > "$work/long.dat"
for _ in $(seq 20); do cat "$work/long.dat" "$work/long.dat" > "$work/long2.dat"; mv "$work/long2.dat" "$work/long.dat"; done
head -c $((13 * (1048576 - 1))) "$work/long.dat" > "$work/fits.dat"
"$cli" --csv --type veltrane "$work/long.dat" "$work/fits.dat" > "$work/out.txt" 2> "$work/err.txt"
check "a table too long for a spreadsheet leaves the status 0" test $? -eq 0
check "and is noted once on standard error, naming it and --split" test "$(cat "$work/err.txt")" = \
  "anemconv-cli: $work/long.dat: $work/long.csv has 1048577 rows with its header, more than the 1048576 that a spreadsheet keeps: --split 1048575 writes the table in parts that fit"
"$cli" --csv --split 1048575 --type veltrane "$work/long.dat" > /dev/null 2> "$work/err.txt"
check "--split 1048575 makes it two parts that fit, with no note" \
  test "$(wc -l < "$work/long_002.csv")" -eq 2 -a ! -e "$work/long.csv"
check "and removes the table in one file, saying so" test "$(cat "$work/err.txt")" = \
  "anemconv-cli: $work/long.dat: removed $work/long.csv, left from an earlier table"
"$cli" --csv --type veltrane --rate 20 --start 2026-06-01T00:00:00Z --split 1d "$work/long.dat" \
  > /dev/null 2> "$work/err.txt"
check "a part of a day too long for a spreadsheet is noted, by its name" \
  grep -qx "anemconv-cli: $work/long.dat: $work/long_2026-06-01T0000.csv has 1048577 rows with its header, more than the 1048576 that a spreadsheet keeps: --split 1048575 writes the table in parts that fit" \
  "$work/err.txt"
rm -f "$work"/long* "$work"/fits*

# The time axis.
mkdir "$work/time"
"$gen" veltrane --size 20000 --seed 31 --damage lose:3 "$work/time/run1.dat" > /dev/null
"$cli" --csv --quiet "$work/time/run1.dat"
mv "$work/time/run1.csv" "$work/plain.csv"
"$cli" --csv --rate 20 --start 2026-06-01T02:00:00+02:00 --json "$work/time/run1.dat" \
  > "$work/out.txt" 2> "$work/err.txt"
check "--rate and --start convert with status 0, saying nothing on standard error" \
  test $? -eq 0 -a ! -s "$work/err.txt"
check "the table begins with the time, in UTC, and is the table without it after that" \
  cmp -s "$work/plain.csv" <(cut -d, -f2- "$work/time/run1.csv")
check "the first record is at the start" \
  grep -q '^2026-06-01T00:00:00.000000Z,0,' <(sed -n 2p "$work/time/run1.csv")
check "the JSON account gives the start in UTC and the rate, after the columns" python3 -c '
import json, sys
account = json.loads(open(sys.argv[1]).readline())
keys = list(account)
sys.exit(0 if account["start"] == "2026-06-01T00:00:00.000000Z" and account["rate"] == 20 and
         keys[-3:] == ["columns", "start", "rate"] and account["columns"][0] ==
         {"name": "time", "unit": None} else 1)' "$work/out.txt"
for arguments in "--rate 20" "--start 2026-06-01T00:00:00Z" "--rate 0 --start 2026-06-01T00:00:00Z" \
  "--rate -5 --start 2026-06-01T00:00:00Z" "--rate fast --start 2026-06-01T00:00:00Z" \
  "--rate 20 --start 2026-06-01T00:00:00" "--rate 20 --start name:%H%M" \
  "--rate 20 --start 2026-06-01T00:00:00Z --split 90s"; do
  "$cli" --csv $arguments "$work/time/run1.dat" > /dev/null 2> "$work/err.txt"
  check "'--csv $arguments' is a usage error" test $? -eq 2 -a -s "$work/err.txt"
done
"$cli" --csv --rate 20 --start 2026-06-01T00:00:00 "$work/time/run1.dat" > /dev/null 2> "$work/err.txt"
check "a time without its zone is refused, saying so" \
  grep -q "^anemconv-cli: --start '2026-06-01T00:00:00': the time has no zone" "$work/err.txt"
"$cli" --rate 20 --start 2026-06-01T00:00:00Z "$work/time/run1.dat" > /dev/null 2> "$work/err.txt"
check "--rate without --csv is a usage error" test $? -eq 2

# Each FILE's start from its name.
cp "$work/time/run1.dat" "$work/time/tower_20260601_000000.dat"
cp "$work/time/run1.dat" "$work/time/tower_20260601_120000.dat"
cp "$work/time/run1.dat" "$work/time/tower_later.dat"
(cd "$work/time" && "$cli" --csv --rate 32 --start 'name:%Y%m%d_%H%M%S' --json \
  tower_20260601_000000.dat tower_later.dat tower_20260601_120000.dat) > "$work/out.txt" 2> "$work/err.txt"
check "a name that gives no start: status 1" test $? -eq 1
check "that FILE's error, naming the pattern" test "$(cat "$work/err.txt")" = \
  "anemconv-cli: tower_later.dat: --start name:%Y%m%d_%H%M%S: its name gives no start by the pattern %Y%m%d_%H%M%S"
check "and nothing of it written" test ! -e "$work/time/tower_later.log" -a ! -e "$work/time/tower_later.csv"
check "the others start at the times of their names" \
  test "$(sed -n 2p "$work/time/tower_20260601_000000.csv" | cut -d, -f1)" = 2026-06-01T00:00:00.000000Z -a \
    "$(sed -n 2p "$work/time/tower_20260601_120000.csv" | cut -d, -f1)" = 2026-06-01T12:00:00.000000Z
check "the accounts say which start each had" python3 -c '
import json, sys
accounts = [json.loads(line) for line in open(sys.argv[1])]
sys.exit(0 if [a.get("start") for a in accounts[:3]] ==
         ["2026-06-01T00:00:00.000000Z", None, "2026-06-01T12:00:00.000000Z"] and
         accounts[1]["outcome"] == "failed" and accounts[3]["summary"]["with_errors"] == 1 else 1)' \
  "$work/out.txt"

# The table in parts of an hour: 0.1 Hz gives 360 records an hour.
start=2026-06-01T00:17:00Z
"$cli" --csv --quiet --rate 0.1 --start "$start" "$work/time/run1.dat"
mv "$work/time/run1.csv" "$work/timed.csv"
"$cli" --csv --rate 0.1 --start "$start" --split 1h --json "$work/time/run1.dat" > "$work/out.txt" 2> "$work/err.txt"
check "--split 1h converts with status 0" test $? -eq 0 -a ! -s "$work/err.txt"
# The hours that the records reach: "2026-06-01T00" ...
hours=$(tail -n +2 "$work/timed.csv" | cut -c1-13 | sort -u)
names() { for hour in $1; do printf '%s ' "run1_${hour}00.csv"; done; }
check "the records reach more than two hours" test "$(echo "$hours" | wc -l)" -gt 2
check "one part for each hour the records reach, named by its start" \
  test "$(cd "$work/time" && ls run1_2026-*.csv | tr '\n' ' ')" = "$(names "$hours")"
check "each part holds the records of its hour" test \
  "$(cd "$work/time" && for part in run1_2026-*.csv; do tail -n +2 "$part" | cut -c1-13 | sort -u; done)" = "$hours"
check "--split 1h: the parts one after another, headers dropped after the first, are the table" \
  cmp -s "$work/timed.csv" <(cd "$work/time" && head -n 1 run1_2026-06-01T0000.csv &&
                             for part in run1_2026-*.csv; do tail -n +2 "$part"; done)
check "--split 1h: the JSON lists the parts in order" python3 -c '
import json, sys
account = json.loads(open(sys.argv[1]).readline())
sys.exit(0 if account["csv"] is None and account["csv_parts"] ==
         [sys.argv[2] + "/" + name for name in sys.argv[3].split()] else 1)' \
  "$work/out.txt" "$work/time" "$(names "$hours")"
"$cli" --csv --rate 0.1 --start 2026-06-01T01:30:00Z --split 1h "$work/time/run1.dat" > /dev/null 2> "$work/err.txt"
check "a table of later hours removes the part of the hour it did not write, and says so" \
  test ! -e "$work/time/run1_2026-06-01T0000.csv" -a -e "$work/time/run1_2026-06-01T0100.csv" -a \
  "$(grep -c 'run1_2026-06-01T0000.csv, left from an earlier table$' "$work/err.txt")" -eq 1
(cd "$work/time" && "$cli" --csv --rate 0.1 --start 2026-06-01T01:30:00Z --split 1h -- run1.dat \
  run1_2026-06-01T0100.csv) > /dev/null 2> "$work/err.txt"
check "an earlier run's part of an hour given as a FILE is skipped as an output of the run" \
  grep -qx "anemconv-cli: run1_2026-06-01T0100.csv: skipped (part 2026-06-01T0100 of the .csv of run1.dat of this run)" \
  "$work/err.txt"

"$cli" --help > "$work/out.txt"
check "--help prints the usage" grep -q "^Usage: anemconv-cli" "$work/out.txt"
check "and lists --version" grep -q "^  --version " "$work/out.txt"

checks_done
