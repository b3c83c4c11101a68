#!/usr/bin/env bash
# Runs the formatting part of scripts/check-style on a small repository: it must name the
# one file that differs from the style (and only that one), and pass once it is formatted.
# Usage: check_style_test.sh PATH/TO/scripts/check-style PATH/TO/.clang-format
set -euo pipefail
script=$(realpath "$1")
style=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  failures=$((failures + 1))
  echo "FAIL $1"
  sed 's/^/    /' "$work/out"
}

repo=$work/repo
mkdir -p "$repo/scripts" "$repo/src"
cp "$script" "$repo/scripts/check-style"
cp "$style" "$repo/.clang-format"
printf 'int good() {\n  return 1;\n}\n' >"$repo/src/good.cpp"
printf '#pragma once\nint also_good();\n' >"$repo/src/good.h"
printf 'int  bad( ){return 2;}\n' >"$repo/src/bad.cpp"
# A Persian text with zero-width joiners in a long literal must not count as unformatted.
printf 'const char* kText =\n    "%s";\n' \
  "هر رقابت چهار دست دارد و در هر دست هر دو بازیکن یک مینی‌گیم یکسان را بازی می‌کنند و دست‌ها به نوبت شروع می‌شوند" \
  >"$repo/src/persian.cpp"
printf 'int  untracked( ){return 3;}\n' >"$repo/src/untracked.cpp"
git -C "$repo" init -q
git -C "$repo" add .clang-format scripts src/good.cpp src/good.h src/bad.cpp src/persian.cpp

if bash "$repo/scripts/check-style" --format-only >"$work/out" 2>&1; then
  fail "an unformatted file passed"
elif ! grep -qx '  src/bad.cpp' "$work/out" || grep -qE 'good|persian|untracked' "$work/out"; then
  fail "the report does not name exactly src/bad.cpp"
else
  echo "ok   an unformatted file is named and fails the check"
fi

clang-format -i "$repo/src/bad.cpp"
if bash "$repo/scripts/check-style" --format-only >"$work/out" 2>&1 && grep -q '4 C++ files formatted' "$work/out"; then
  echo "ok   a formatted tree passes"
else
  fail "a formatted tree does not pass"
fi

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
