#!/usr/bin/env bash
# Builds the Forth fuzz target with clang's libFuzzer and runs it.
#   fuzz/f83/run.sh [seconds]   (default 600)
# The corpus is kept in build/fuzz-f83/corpus; crashes land in build/fuzz-f83.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
seconds=${1:-600}
out=${F83_FUZZ_DIR:-$top/build/fuzz-f83}
mkdir -p "$out/corpus"

clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$top/Q9Z4ui/F83/include" -I"$top/Q9Z4ui/F83/src" -I"$top/host/win/include" \
  "$here/fuzz_f83.cpp" "$top"/Q9Z4ui/F83/src/*.cpp "$top"/host/win/src/*.cpp -ldl -o "$out/f83_fuzz"

# Seeds: the benchmark programs and the fuzz target's own samples.
cp -n "$top"/bench/forth/*.f "$here"/seeds/*.f83 "$out/corpus/" 2>/dev/null || true

# A dictionary of the built-in words and the syntax around them.
dict="$out/forth.dict"
{
  sed -n 's/^ *{"[01]\(.*\)", Words::.*/"\1"/p' "$top/Q9Z4ui/F83/src/BuiltinTable.h"
  cat <<'WORDS'
" "
"\""
"\\"
"0x"
"-1"
"1.5"
"100000"
"CREATE X"
": X"
WORDS
} > "$dict"

cd "$out"
exec ./f83_fuzz -max_total_time="$seconds" -max_len=2048 -timeout=10 -rss_limit_mb=2048 \
  -dict="$dict" -print_final_stats=1 "$out/corpus"
