#!/bin/bash
# Many conversions at once into one output folder, some of them through a
# second path to it: none fails, every output is whole and as a conversion
# alone writes it, and nothing else is left in the folder. With a third
# argument "no-clobber": runs of one input with --no-clobber, started
# together, of which exactly one writes.
set -u
cli=$(realpath "$1")
gen=$(realpath "$2")
part=${3:-shared}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/check.sh"

# Whether folder $1 holds what the reference folder does, byte for byte,
# and nothing else.
same_as_reference() {
  diff -r "$work/reference" "$1" > /dev/null
}

if [ "$part" = no-clobber ]; then
  mkdir "$work/reference" "$work/out"
  # Large enough that every run has begun before the first one's .log is
  # in place.
  "$gen" veltrane --size 2000000 --seed 99 "$work/big.dat" > /dev/null
  "$cli" --quiet --output-dir "$work/reference" "$work/big.dat"
  pids=()
  for i in $(seq 1 20); do
    (
      while [ ! -e "$work/go" ]; do sleep 0.01; done
      exec "$cli" --no-clobber --output-dir "$work/out" "$work/big.dat" > "$work/run$i.txt" 2>&1
    ) &
    pids+=($!)
  done
  touch "$work/go"
  wait "${pids[@]}"
  cat "$work"/run*.txt > "$work/all.txt"
  check "--no-clobber, 20 runs at once: exactly one writes the .log" \
    test "$(grep -c ": Decoded [0-9]* records$" "$work/all.txt")" -eq 1
  check "and the others say they skipped it" \
    test "$(grep -cx "$work/big.dat: skipped ($work/out/big.log exists)" "$work/all.txt")" -eq 19
  check "and report nothing else" \
    test "$(grep -cv -e ": Decoded " -e ": skipped (" -e "^1 file" "$work/all.txt")" -eq 0
  check "the .log is whole, and nothing else is left" same_as_reference "$work/out"
  checks_done
  exit
fi

# Six waves of eight runs at a time, each wave the two kinds: every run
# meets others writing into the folder.
mkdir "$work/in" "$work/reference" "$work/out"
for n in $(seq 1 48); do
  if ((n % 2)); then
    "$gen" veltrane --size 20000 --seed "$n" "$work/in/v$n.dat"
  else
    "$gen" zelnar --size 20000 --seed "$n" "$work/in/z$n.bny"
  fi
done > /dev/null
"$cli" --quiet --csv --output-dir "$work/reference" "$work"/in/*
check "a reference conversion of the 48 inputs succeeds" test $? -eq 0

# Converts every input into folder $1, eight at a time, one run each, with
# the errors to $2; fails when a run does.
convert_all() {
  printf '%s\0' "$work"/in/* |
    xargs -0 -n 1 -P 8 "$cli" --quiet --csv --output-dir "$1" 2> "$2"
}

for round in 1 2; do
  convert_all "$work/out" "$work/err.txt"
  check "round $round, 8 at a time: every conversion succeeds" test $? -eq 0 -a ! -s "$work/err.txt"
  check "and every .log and .csv is as the reference's, with nothing else left" \
    same_as_reference "$work/out"
done

# The second path: a bind mount of the folder, in a mount namespace of its
# own, where that is allowed; a symbolic link elsewhere.
mkdir "$work/mirror"
if unshare --mount --propagation private mount --bind "$work/out" "$work/mirror" 2> /dev/null; then
  via="a bind mount"
  mirror_run=(unshare --mount --propagation private
    bash -c 'mount --bind "$0" "$1" && exec xargs -0 -n 1 -P 8 "$2" --quiet --csv --output-dir "$1"'
    "$work/out" "$work/mirror" "$cli")
else
  rmdir "$work/mirror"
  ln -s out "$work/mirror"
  via="a symbolic link"
  mirror_run=(xargs -0 -n 1 -P 8 "$cli" --quiet --csv --output-dir "$work/mirror")
fi
printf '%s\0' "$work"/in/* | "${mirror_run[@]}" 2> "$work/mirror-err.txt" &
mirror_pid=$!
convert_all "$work/out" "$work/err.txt"
status=$?
wait "$mirror_pid"
mirror_status=$?
check "round 3, and through $via at the same time: every conversion succeeds" \
  test $status -eq 0 -a $mirror_status -eq 0 -a ! -s "$work/err.txt" -a ! -s "$work/mirror-err.txt"
check "and every .log and .csv is as the reference's, with nothing else left" \
  same_as_reference "$work/out"

checks_done
