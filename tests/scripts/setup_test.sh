#!/usr/bin/env bash
# Runs scripts/setup against stand-ins for dpkg-query, apt-get, sudo and id, with a
# small package list, and checks what it would install and how.
# Usage: setup_test.sh PATH/TO/scripts/setup
set -euo pipefail
setup=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Only these tools and the stand-ins are on the PATH, so no real apt-get or sudo is reached.
mkdir -p "$work/tools"
for t in bash sh grep sed dirname cat env; do ln -s "$(command -v "$t")" "$work/tools/$t"; done

# The stand-ins. dpkg-query answers from $STAND_IN_STATUS ("name=status ..."), like the
# real one: nothing and exit 1 for a package it has never heard of.
make_stand_ins() {
  local bin=$1
  mkdir -p "$bin"
  cat >"$bin/dpkg-query" <<'SH'
#!/bin/sh
for p; do :; done
for entry in $STAND_IN_STATUS; do
  if [ "${entry%%=*}" = "$p" ]; then printf '%s' "${entry#*=}"; exit 0; fi
done
echo "dpkg-query: no packages found matching $p" >&2
exit 1
SH
  cat >"$bin/apt-get" <<'SH'
#!/bin/sh
echo "apt-get $* [uid=$STAND_IN_UID frontend=$DEBIAN_FRONTEND]" >>"$STAND_IN_LOG"
[ "$1" != install ] || [ -z "$STAND_IN_APT_FAILS" ] || exit 100
SH
  cat >"$bin/sudo" <<'SH'
#!/bin/sh
echo "sudo $*" >>"$STAND_IN_LOG"
[ "$1" = -E ] && shift
STAND_IN_UID=0 exec "$@"
SH
  cat >"$bin/id" <<'SH'
#!/bin/sh
[ "$1" = -u ] && echo "$STAND_IN_UID"
SH
  chmod +x "$bin"/*
}

# One case: name, uid, whether sudo exists, package states, whether apt-get install fails,
# the exit status expected and the log of calls expected.
run_case() {
  local name=$1 uid=$2 with_sudo=$3 status=$4 apt_fails=$5 want_rc=$6 want_log=$7
  local dir="$work/$name"
  mkdir -p "$dir/scripts"
  cp "$setup" "$dir/scripts/setup"
  printf '# the list\nalpha\n\nbeta\n  # indented note\ngamma\n' >"$dir/scripts/packages.txt"
  make_stand_ins "$dir/bin"
  [ "$with_sudo" = yes ] || rm "$dir/bin/sudo"
  : >"$dir/log"
  local rc=0
  env -i PATH="$dir/bin:$work/tools" STAND_IN_LOG="$dir/log" STAND_IN_UID="$uid" \
    STAND_IN_STATUS="$status" STAND_IN_APT_FAILS="$apt_fails" \
    "$work/tools/bash" "$dir/scripts/setup" >"$dir/out" 2>&1 || rc=$?
  local log
  log=$(cat "$dir/log")
  if [ "$rc" != "$want_rc" ] || [ "$log" != "$want_log" ]; then
    failures=$((failures + 1))
    echo "FAIL $name: exit $rc (want $want_rc)"
    echo "  calls:"; sed 's/^/    /' "$dir/log"
    echo "  wanted:"; printf '%s\n' "$want_log" | sed 's/^/    /'
    echo "  output:"; sed 's/^/    /' "$dir/out"
  else
    echo "ok   $name"
  fi
}

some="alpha=installed beta=config-files"
install='install -y -q --no-install-recommends beta gamma'

run_case root-installs-only-the-missing 0 no "$some" "" 0 \
  "apt-get update -q [uid=0 frontend=noninteractive]
apt-get $install [uid=0 frontend=noninteractive]"

run_case user-goes-through-sudo 1000 yes "$some" "" 0 \
  "sudo -E apt-get update -q
apt-get update -q [uid=0 frontend=noninteractive]
sudo -E apt-get $install
apt-get $install [uid=0 frontend=noninteractive]"

run_case all-present-installs-nothing 1000 yes "alpha=installed beta=installed gamma=installed" "" 0 ""

run_case user-without-sudo-is-refused 1000 no "$some" "" 1 ""

run_case failed-install-fails-setup 0 no "$some" yes 100 \
  "apt-get update -q [uid=0 frontend=noninteractive]
apt-get $install [uid=0 frontend=noninteractive]"

# What it says matters too: the refusal names the packages and the way out.
grep -q 'missing beta gamma; run this as root or install sudo' "$work/user-without-sudo-is-refused/out" ||
  { failures=$((failures + 1)); echo "FAIL the refusal without sudo does not say why"; }
grep -qx 'setup: all 3 packages present' "$work/all-present-installs-nothing/out" ||
  { failures=$((failures + 1)); echo "FAIL a complete machine is not reported as such"; }

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
