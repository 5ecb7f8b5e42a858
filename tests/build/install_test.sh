#!/usr/bin/env bash
# The install tree and the Debian package, from the build folder's own install
# rules and package settings: the files each puts where, the manual page (it
# formats without a warning and names every option of --help), and a package
# that says which packages it needs, unpacked into a scratch root, runs there.
#
# Nothing is written into the build folder: the install script is read from a
# copy that keeps its manifest in the scratch folder, and the package is made
# from that script rather than by a build of the whole tree.
set -u
build="${TORMA_BUILD_DIR:?}"
src="${TORMA_SOURCE_DIR:?}"
for tool in cmake cpack dpkg dpkg-deb readelf gzip; do
  command -v "$tool" > /dev/null || { echo "install test: no $tool, skipped"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
fail=0
failure() { echo "FAIL: $*"; fail=1; }
export LC_ALL=C.UTF-8

# The files wanted, below the prefix: every program the build installs, the
# manual pages of doc/, the README, the probe's systemd unit.
expected="$scratch/expected"
{
  while read -r program; do [ -n "$program" ] && echo "bin/$program"; done \
    < "$build/installed_programs.txt"
  for page in "$src"/doc/*.1; do echo "share/man/man1/$(basename "$page").gz"; done
  echo "share/doc/torma/README.md"
  echo "lib/systemd/system/torma@.service"
} | sort > "$expected"
grep -qx "bin/torma" "$expected" || failure "torma is not among the installed programs"

# The build's install script, its manifest kept in the scratch folder, into
# /usr below a scratch root (and never without one).
mkdir -p "$scratch/script"
{
  echo 'if("$ENV{DESTDIR}" STREQUAL "")'
  echo '  message(FATAL_ERROR "DESTDIR must name a scratch root")'
  echo 'endif()'
  echo 'set(CMAKE_INSTALL_PREFIX /usr)'
  sed "s|file(WRITE \"$build/|file(WRITE \"$scratch/|" "$build/cmake_install.cmake"
} > "$scratch/script/cmake_install.cmake"
grep -q "file(WRITE \"$scratch/" "$scratch/script/cmake_install.cmake" ||
  { echo "FAIL: the install script's manifest line has changed"; exit 1; }

# --- cmake --install into a scratch root (DESTDIR) ---------------------------
root="$scratch/root"
DESTDIR="$root" cmake -P "$scratch/script/cmake_install.cmake" \
  > "$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; failure "install"; }
(cd "$root/usr" && find . -type f -o -type l | sed 's|^\./||' | sort) > "$scratch/installed"
diff -u "$expected" "$scratch/installed" > "$scratch/diff" || { cat "$scratch/diff"; failure "installed files"; }

while read -r file; do
  case "$file" in
    bin/*)
      [ -x "$root/usr/$file" ] || failure "$file is not executable"
      "$root/usr/$file" --help > /dev/null 2>&1 || failure "$file --help from the install tree"
      readelf -d "$root/usr/$file" | grep -E 'RPATH|RUNPATH' | grep -qF "$build" &&
        failure "$file looks for libraries in the build folder"
      ;;
  esac
done < "$expected"

# The manual page: formats without warnings, names every option of --help
# and the exit codes.
page="$scratch/torma.1"
gzip -dc "$root/usr/share/man/man1/torma.1.gz" > "$page" || failure "torma.1.gz is not gzip"
if command -v groff > /dev/null; then
  # Formatted for a terminal, as man shows it (the labels of the screens are
  # Japanese, which the PostScript device has no glyphs for).
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || failure "the manual page warns: $warnings"
else
  echo "install test: no groff, the manual page is not formatted"
fi
for option in $("$root/usr/bin/torma" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u); do
  grep -qF -- "${option//-/\\-}" "$page" ||
    failure "$option is in --help but not in doc/torma.1 (add it under OPTIONS)"
done
for section in OPTIONS "KEY SCRIPTS" KEYS FILES "EXIT STATUS" EXAMPLES; do
  grep -qx "\.SH \"\?$section\"\?" "$page" || failure "the manual page has no $section"
done
grep -q "cap_net_raw" "$page" || failure "the manual page does not say what capturing needs"

# --- cpack -G DEB -------------------------------------------------------------
if ! command -v dpkg-shlibdeps > /dev/null || ! command -v file > /dev/null; then
  echo "install test: no dpkg-shlibdeps or file, the package is not made"
  exit $fail
fi
(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" \
  -D CPACK_INSTALL_CMAKE_PROJECTS= -D CPACK_INSTALL_SCRIPTS="$scratch/script/cmake_install.cmake" \
  > "$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=("$scratch"/package/*.deb)
[ "${#debs[@]}" = 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: not one package: ${debs[*]}"; exit 1; }
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = torma ] || failure "package name '$(field Package)'"
[ "$(field Version)" = "$("$root/usr/bin/torma" --version | grep -oE '[0-9]+\.[0-9]+' | head -n1)" ] ||
  failure "package version '$(field Version)' is not the program's"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  failure "architecture '$(field Architecture)'"
[ -n "$(field Description)" ] || failure "no description"

# Its files: the install tree's, below /usr.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort > "$scratch/packaged"
diff -u "$expected" "$scratch/packaged" > "$scratch/diff" || { cat "$scratch/diff"; failure "packaged files"; }

# On a clean machine apt brings what it depends on: every shared library the
# programs need is in a package it names.
depends=$(field Depends)
unpacked="$scratch/unpacked"
dpkg -x "$deb" "$unpacked" || failure "dpkg -x"
for program in "$unpacked"/usr/bin/*; do
  for library in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    providers=$(dpkg -S "*/$library" 2> /dev/null | sed 's/: .*//; s/:[a-z0-9]*$//; s/, /\n/g' | sort -u)
    [ -n "$providers" ] || { failure "no package holds $library"; continue; }
    found=""
    for p in $providers; do
      case ", $depends," in *", $p "* | *", $p,"*) found=$p ;; esac
    done
    [ -n "$found" ] || failure "$(basename "$program") needs $library ($providers), not in Depends: $depends"
  done
done

# And it runs from there: start-up, the main menu, F8.
out=$(cd "$scratch" && "$unpacked/usr/bin/torma" --driver demo --display none --keys F8 2>&1)
code=$?
[ "$code" = 0 ] || failure "the unpacked torma ended with $code: $out"
case "$out" in *"for DOS/V"*) ;; *) failure "the unpacked torma printed no banner: $out" ;; esac

exit $fail
