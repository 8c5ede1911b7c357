#!/usr/bin/env bash
# Builds the fuzz target with clang's libFuzzer and AddressSanitizer into build-fuzz.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${VELMORA_FUZZ_DIR:-$root/build-fuzz}"
mkdir -p "$out"
sources=("$root"/src/progress/nrbf/*.cpp)
defs=()
if [ -f "$root/src/progress/SaveCodec.cpp" ]; then
  sources+=("$root/src/progress/SaveCodec.cpp" "$root/src/progress/GameData.cpp")
  defs+=(-DVELMORA_FUZZ_SAVE)
fi
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  "${defs[@]}" -I"$root/src" "$root/fuzz/nrbf_fuzz.cpp" "${sources[@]}" -o "$out/nrbf_fuzz"
echo "$out/nrbf_fuzz"
