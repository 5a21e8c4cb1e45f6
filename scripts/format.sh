#!/usr/bin/env bash
# Formats the C++ sources with the clang-format version that
# scripts/setup.sh installs, by the rules in .clang-format.
#   scripts/format.sh          reformats every file that is off, in place
#   scripts/format.sh --check  lists the files that are off and the command
#                              that fixes them; exits 1 if there are any
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CLANG_FORMAT=clang-format-14

case "${1:-}" in
  "") check=0 ;;
  --check) check=1 ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
command -v "$CLANG_FORMAT" >/dev/null ||
  { echo "format.sh: $CLANG_FORMAT not found (bash scripts/setup.sh installs it)" >&2; exit 2; }

cd "$ROOT"
# The sources git knows of, and new ones it does not ignore; outside a git
# checkout, every source below the top folder but the build directories.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | sort -u)
else
  mapfile -t files < <(find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) \
    -print | sed 's|^\./||' | sort)
fi
off=()
for f in "${files[@]}"; do
  [[ -f "$f" ]] || continue
  if ! "$CLANG_FORMAT" --style=file "$f" | cmp -s - "$f"; then off+=("$f"); fi
done
if ((${#off[@]} == 0)); then exit 0; fi

if ((check)); then
  echo "These files are not formatted by .clang-format:"
  printf '  %s\n' "${off[@]}"
  echo "Fix them with: bash scripts/format.sh"
  exit 1
fi
"$CLANG_FORMAT" --style=file -i "${off[@]}"
printf 'formatted %s\n' "${off[@]}"
