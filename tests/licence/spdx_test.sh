#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of ours names its licence on its first line (the second after a
# shebang): spdx_test.sh SOURCE_DIR
# Sources are C and C++, CMake, shell and Python: by name, and any other file that starts
# with a shebang (scripts/, .ci/run). Generated tables are ours too. Files that only feed
# the programs (fuzz corpora, test pages, the profile template) are not sources.
set -euo pipefail

SRC=$1
cd "$SRC"

# The tracked files of a checkout; the whole tree less build folders when it is no checkout
# (an unpacked source archive).
list_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard
  else
    find . -path './build*' -prune -o -path './.git' -prune -o -type f -printf '%P\0'
  fi
}

# Sets `first` to the line that must name the licence.
is_source() {
  local line=""
  IFS= read -r line <"$1" || true
  case "$1" in
    fuzz/corpus/*) return 1 ;;
    *.cpp | *.cc | *.c | *.h | *.hpp | *.cmake | */CMakeLists.txt | CMakeLists.txt | *.sh | *.py) ;;
    *) [[ $line == '#!'* ]] || return 1 ;;
  esac
  first=$line
  if [[ $line == '#!'* ]]; then
    { IFS= read -r && IFS= read -r first; } <"$1" || first=""
  fi
}

checked=0
missing=()
while IFS= read -r -d '' f; do
  [[ -f "$f" ]] || continue # deleted but still in the index
  is_source "$f" || continue
  checked=$((checked + 1))
  case "$first" in
    '// SPDX-License-Identifier: GPL-3.0-or-later' | '# SPDX-License-Identifier: GPL-3.0-or-later') ;;
    *) missing+=("$f") ;;
  esac
done < <(list_files)

if [[ $checked -eq 0 ]]; then
  echo "FAIL: no source file found under $SRC"
  exit 1
fi
if [[ ${#missing[@]} -ne 0 ]]; then
  echo "FAIL: ${#missing[@]} of $checked source files lack the line"
  echo "  // SPDX-License-Identifier: GPL-3.0-or-later   (or # ..., after a shebang):"
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
echo "spdx: $checked source files carry the licence line"
