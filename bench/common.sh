# What the benchmark scripts share; sourced by them, not run.

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Generates in folder $2 a batch of $3 files of $4 bytes each with the
# generator of build $1, Veltrane (vN.dat) and Zelnar (zN.bny) in turn.
generate_batch() {
  local build=$1 folder=$2 files=$3 bytes=$4 n
  for n in $(seq "$files"); do
    if ((n % 2)); then
      "$build/anemconv-gen" veltrane --size "$bytes" --seed "$n" "$folder/v$n.dat"
    else
      "$build/anemconv-gen" zelnar --size "$bytes" --seed "$n" "$folder/z$n.bny"
    fi
  done > /dev/null
}
