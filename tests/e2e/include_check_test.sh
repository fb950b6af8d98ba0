#!/usr/bin/env bash
# The include check passes on the tree as it is, and fails on an include
# planted where it runs back up, naming the file and line.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/check-includes" "$root/src"
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$root/src" "$copy/src"
line=$(($(wc -l <"$copy/src/core/screen.cpp") + 1))
echo '#include "programs/key_script.hpp"' >>"$copy/src/core/screen.cpp"
if out=$("$root/scripts/check-includes" "$copy/src"); then
  echo "FAIL: an upward include from core/ to programs/ passed the check"; exit 1
fi
grep -q "src/core/screen.cpp:$line: core/ includes programs/key_script.hpp" <<<"$out" ||
  { echo "FAIL: the check did not name the file and line: $out"; exit 1; }
echo "include check: passes on the tree, fails on a planted upward include at screen.cpp:$line"
