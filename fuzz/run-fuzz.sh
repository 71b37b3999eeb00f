#!/bin/bash
# Builds a libFuzzer harness with clang (address and undefined-behaviour
# sanitizers on the libraries too) and runs it for a while.
#   fuzz/run-fuzz.sh [seconds] [harness] [libFuzzer options...]
#                                             default: 180 s, fuzz_dataset_decode
#   e.g. fuzz/run-fuzz.sh 300 fuzz_report_template -max_len=1048576
# Build folder: $BUILD_DIR or build-fuzz. Findings land in <build>/artifacts-<harness>/.
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${BUILD_DIR:-$ROOT/build-fuzz}
SECS=${1:-180}
NAME=${2:-fuzz_dataset_decode}
shift $(($# < 2 ? $# : 2))
JOBS=${JOBS:-3}

SRC=$(find "$ROOT/fuzz" -name "$NAME.cpp" | head -1)
if [ -z "$SRC" ]; then
  echo "no harness $NAME.cpp under fuzz/" >&2
  exit 2
fi
DIR=$(dirname "$SRC")

SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
FLAGS="-fsanitize=fuzzer-no-link $SAN -fno-omit-frame-pointer"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$SAN" >/dev/null
cmake --build "$BUILD" -j"$JOBS" --target "$NAME"

EXE=$(find "$BUILD/fuzz" -name "$NAME" -type f -executable | head -1)
WORK="$BUILD/corpus-$NAME"
ART="$BUILD/artifacts-$NAME"
mkdir -p "$WORK" "$ART"
ARGS=(-max_total_time="$SECS" -artifact_prefix="$ART/" -print_final_stats=1)
[ -f "$DIR/$NAME.dict" ] && ARGS+=(-dict="$DIR/$NAME.dict")
ARGS+=("$@")
# seeds: the harness's own folder when it has one, else the folder's shared one
SEEDS=()
if [ -d "$DIR/corpus-$NAME" ]; then
  SEEDS+=("$DIR/corpus-$NAME")
elif [ -d "$DIR/corpus" ]; then
  SEEDS+=("$DIR/corpus")
fi
export QT_QPA_PLATFORM=offscreen
# new inputs go to the work corpus; the seeds in the tree stay as they are
"$EXE" "${ARGS[@]}" "$WORK" "${SEEDS[@]}"
