#!/usr/bin/env bash
# What the set-up script asks apt to install for each command, and how
# tools/unpack_package.sh unpacks and keeps a package, both against stand-ins
# for apt-get, apt-cache, dpkg-query and sudo that only record what they are
# asked (and make a small package of their own): nothing is installed or
# fetched, and everything is written in the scratch folder.
set -u
src="${TORMA_SOURCE_DIR:?}"
command -v dpkg-deb > /dev/null || { echo "setup packages test: no dpkg-deb, skipped"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
fail=0
failure() { echo "FAIL: $*"; fail=1; }

fake="$scratch/bin"
mkdir -p "$fake"
export FAKE_LOG="$scratch/apt.log" FAKE_VERSION="$scratch/version"
# Nothing counts as installed.
printf '#!/bin/sh\nexit 1\n' > "$fake/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' > "$fake/sudo"
# apt-cache policy PKG: the version in $FAKE_VERSION for the package "hello".
cat > "$fake/apt-cache" << 'SH'
#!/bin/sh
[ "$1" = policy ] && [ "$2" = hello ] && [ -s "$FAKE_VERSION" ] || { echo "  Candidate: (none)"; exit 0; }
echo "hello:"
echo "  Candidate: $(cat "$FAKE_VERSION")"
SH
# apt-get: every call recorded; "download hello=V" makes the package in the
# current folder; "install" fails, so that the set-up script stops there.
cat > "$fake/apt-get" << 'SH'
#!/bin/sh
echo "$*" >> "$FAKE_LOG"
for a in "$@"; do
  case $a in
    install) exit 100 ;;
    hello=*)
      v=${a#hello=}
      root=$(mktemp -d)
      mkdir -p "$root/DEBIAN" "$root/usr/bin"
      printf 'Package: hello\nVersion: %s\nArchitecture: all\nMaintainer: t <t@t>\nDescription: t\n' "$v" \
        > "$root/DEBIAN/control"
      printf '#!/bin/sh\necho hello %s\n' "$v" > "$root/usr/bin/hello"
      chmod 755 "$root/usr/bin/hello"
      dpkg-deb -b "$root" "hello_${v}_all.deb" > /dev/null || exit 1
      rm -rf "$root"
      ;;
  esac
done
exit 0
SH
chmod +x "$fake"/*
export PATH="$fake:$PATH"

# list NAME: the package names of tools/packages/NAME, sorted.
list() { sed -e 's/#.*//' -e 's/[[:space:]]//g' "$src/tools/packages/$1" | grep -v '^$' | sort; }
# asked ARGS...: the packages the set-up script asks apt to install, sorted.
asked() {
  : > "$FAKE_LOG"
  bash "$src/tools/setup.sh" "$@" > /dev/null 2>&1
  grep -E '(^| )install( |$)' "$FAKE_LOG" | tr ' ' '\n' | grep -Ev '^(-.*|install)$' | sort
}

# run-demo's command asks for the program's packages, run-tests' for the
# tests' as well, neither for recommended packages, and neither for a
# package that is only unpacked.
for command in "--program build" "build"; do
  # shellcheck disable=SC2086
  got=$(asked $command)
  if [ "$command" = "build" ]; then
    want=$( (list program; list tests) | sort)
  else
    want=$(list program)
  fi
  [ "$got" = "$want" ] || failure "setup.sh $command asks for: $(echo $got)"$'\n'"wanted: $(echo $want)"
  grep -q -- '--no-install-recommends' "$FAKE_LOG" || failure "setup.sh $command lets apt add recommended packages"
  for p in $(list unpacked); do
    echo "$got" | grep -qx "$p" && failure "setup.sh $command installs $p, which is only to be unpacked"
  done
done
[ -n "$(list program)" ] && [ -n "$(list unpacked)" ] || failure "a package list is empty"

unpack() { "$src/tools/unpack_package.sh" hello "$scratch/packages" 2> "$scratch/unpack.err"; }
downloads() { grep -c '^download' "$FAKE_LOG"; }

# First unpack: the package's files under DIR/hello, its .deb kept.
: > "$FAKE_LOG"
echo 1.0-1 > "$FAKE_VERSION"
out=$(unpack) || failure "unpack failed: $(cat "$scratch/unpack.err")"
[ "$out" = "$scratch/packages/hello" ] || failure "unpack printed '$out'"
[ "$("$scratch/packages/hello/usr/bin/hello" 2>&1)" = "hello 1.0-1" ] || failure "hello 1.0-1 is not unpacked"
ls "$scratch/packages/debs/"hello_1.0-1_all.deb > /dev/null 2>&1 || failure "the .deb is not kept"
[ "$(downloads)" = 1 ] || failure "the first unpack downloaded $(downloads) times"

# Again at the same version: nothing fetched; with the unpacked folder gone,
# it comes back from the kept .deb.
unpack > /dev/null || failure "the second unpack failed"
rm -rf "$scratch/packages/hello"
unpack > /dev/null || failure "the unpack from the kept .deb failed"
[ -x "$scratch/packages/hello/usr/bin/hello" ] || failure "hello is not unpacked again from the kept .deb"
[ "$(downloads)" = 1 ] || failure "unpacks at an unchanged version downloaded again ($(downloads) downloads)"

# A new version is fetched and replaces the old one whole.
echo 2.0-1 > "$FAKE_VERSION"
unpack > /dev/null || failure "the unpack of 2.0-1 failed"
[ "$("$scratch/packages/hello/usr/bin/hello" 2>&1)" = "hello 2.0-1" ] || failure "hello 2.0-1 is not unpacked"
[ "$(downloads)" = 2 ] || failure "a new version was not downloaded"

# A package apt doesn't know: refused after asking for the lists, nothing left.
: > "$FAKE_VERSION"
rm -rf "$scratch/packages"
if unpack > /dev/null; then failure "an unknown package was unpacked"; fi
grep -qw 'update' "$FAKE_LOG" || failure "the package lists were not fetched before giving up"
grep -q "no package hello" "$scratch/unpack.err" || failure "no reason given: $(cat "$scratch/unpack.err")"
[ ! -e "$scratch/packages/hello" ] || failure "an unknown package left a folder"

[ $fail -eq 0 ] && echo "setup packages test: passed"
exit $fail
