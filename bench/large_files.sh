#!/bin/bash
# Converts generated files of several gigabytes with the command line and
# reports each conversion's time and peak memory. With a second build (one
# that keeps its views in memory), it checks the .log files against that
# build's: whole where that build can convert the file, else against its
# .log of the file's first gigabytes (as much as that build holds), whose
# lines must begin the new .log (all but the last two, which may see a
# message the prefix cut).
#
#   bench/large_files.sh BUILD_DIR [OTHER_BUILD_DIR] [CASE...]
#
# Cases: veltrane-2g zelnar-2g veltrane-10g zelnar-10g ba-1g (default: all).
# Needs about 50 GB of free disk for the 10 GB Zelnar file and its .log.
set -euo pipefail
build=${1:?build folder}
other=${2:-}
shift $(( $# > 1 ? 2 : 1 ))
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(veltrane-2g zelnar-2g veltrane-10g zelnar-10g ba-1g)
work=$(mktemp -d "${TMPDIR:-/tmp}/large-files-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Runs `$@` and prints "SECONDS PEAK_KIB".
measured() {
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" > /dev/null
  cat "$work/time.txt"
}

# The md5 of the first N lines of a file.
head_md5() { head -n "$2" "$1" | md5sum | cut -d' ' -f1; }

for case in "${cases[@]}"; do
  kind=${case%-*}
  size=${case#*-}
  bytes=$(( ${size%g} * 1000000000 ))
  file="$work/$case.dat"
  type=$kind
  if [ "$kind" = ba ]; then
    head -c "$bytes" /dev/zero | tr '\0' '\272' > "$file"
    type=unknown
  else
    "$build/anemconv-gen" "$kind" --size "$bytes" --seed 42 "$file" > /dev/null
  fi
  read -r seconds kib < <(measured "$build/anemconv-cli" --type "$type" "$file")
  log="$work/$case.log"
  lines=$(wc -l < "$log")
  printf '%s: %.1f s, peak memory %d MiB, %s lines, .log %d MB\n' "$case" "$seconds" $((kib / 1024)) \
    "$lines" $(( $(stat -c %s "$log") / 1000000 ))
  if [ -n "$other" ]; then
    # What the other build can hold: its views take a quarter of the memory
    # each, and about 3 times (Veltrane), 3.5 times (Zelnar) or 15 times
    # (0xBA bytes) the input.
    case $kind in
      veltrane) whole=2000000000 ;;
      zelnar) whole=1000000000 ;;
      *) whole=100000000 ;;
    esac
    mv "$log" "$work/new.log"
    if [ "$bytes" -le "$whole" ]; then
      "$other/anemconv-cli" --type "$type" "$file" > /dev/null
      if cmp -s "$log" "$work/new.log"; then
        echo "  .log the same as the other build's"
      else
        echo "  .log DIFFERS from the other build's"
      fi
    else
      head -c "$whole" "$file" > "$work/prefix.dat"
      "$other/anemconv-cli" --type "$type" "$work/prefix.dat" > /dev/null
      prefix_lines=$(( $(wc -l < "$work/prefix.log") - 2 ))
      if [ "$(head_md5 "$work/prefix.log" "$prefix_lines")" = "$(head_md5 "$work/new.log" "$prefix_lines")" ]; then
        echo "  its first $prefix_lines lines the same as the other build's .log of its first $((whole / 1000000)) MB"
      else
        echo "  its first $prefix_lines lines DIFFER from the other build's .log of its first $((whole / 1000000)) MB"
      fi
      rm -f "$work/prefix.dat" "$work/prefix.log"
    fi
    rm -f "$log"
    mv "$work/new.log" "$log"
  fi
  rm -f "$file" "$log"
done
