#!/bin/sh
# Builds the fuzz targets with clang and fuzzes one of them.
#   fuzz/run.sh TARGET [SECONDS]
# TARGET: pcx image gif bmp config font readline script setting (or "all").
# Findings land in build-fuzz/findings/TARGET; the corpus grows in
# build-fuzz/corpus/TARGET, seeded from fuzz/corpus/TARGET.
set -e
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/run.sh TARGET [SECONDS]}
seconds=${2:-600}

BUILD=build-fuzz
CC=clang CXX=clang++ cmake -S . -B $BUILD -DDMPSETUP_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "$target" = all ]; then
  targets="pcx image gif bmp config font readline script setting"
else
  targets=$target
fi
for t in $targets; do cmake --build $BUILD -j "$(nproc)" --target fuzz_$t >/dev/null; done
export TMPDIR=${TMPDIR:-/dev/shm}
for t in $targets; do
  mkdir -p $BUILD/corpus/$t $BUILD/findings/$t
  ( $BUILD/fuzz/fuzz_$t $BUILD/corpus/$t fuzz/corpus/$t -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -artifact_prefix=$BUILD/findings/$t/ \
      -print_final_stats=1 > $BUILD/findings/$t/log.txt 2>&1; echo "fuzz_$t exit $?" ) &
done
wait
for t in $targets; do
  echo "== fuzz_$t"; grep -E "stat::number_of_executed_units|stat::peak_rss|ERROR|SUMMARY" $BUILD/findings/$t/log.txt | head -5
  ls $BUILD/findings/$t | grep -v log.txt || true
done
