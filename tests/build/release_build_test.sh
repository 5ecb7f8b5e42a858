#!/usr/bin/env bash
# A release built by a user or a packager: warnings don't stop it, while the
# developers' and CI's builds (TORMA_WERROR, which tools/setup.sh turns on)
# still make them errors. The test that once drew a false warning from the
# optimiser compiles cleanly with release flags and warnings as errors.
set -u
command -v cmake > /dev/null || { echo "release build test: no cmake, skipped"; exit 77; }
src="${TORMA_SOURCE_DIR:?}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
fail=0

# configure NAME ARGS...: a fresh build folder, configured only.
configure() {
  local dir="$scratch/$1"; shift
  cmake -S "$src" -B "$dir" -DTORMA_BENCHMARKS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" \
    > "$dir.log" 2>&1 || { echo "FAIL: configure $*"; cat "$dir.log"; exit 1; }
}
# command_of DIR FILE: FILE's compile command there, its object into the scratch folder.
command_of() {
  python3 - "$1/compile_commands.json" "$2" "$scratch/object.o" << 'PY'
import json, shlex, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"].endswith(sys.argv[2]):
        args = shlex.split(entry["command"])
        args[args.index("-o") + 1] = sys.argv[3]
        print("cd " + shlex.quote(entry["directory"]) + " && " + shlex.join(args))
        break
PY
}

configure release -DCMAKE_BUILD_TYPE=Release
cmd=$(command_of "$scratch/release" tests/analysis/frame_dump_test.cpp)
[ -n "$cmd" ] || { echo "FAIL: no compile command for frame_dump_test.cpp"; exit 1; }
case " $cmd " in *" -Werror "*) echo "FAIL: a release build makes warnings errors"; fail=1 ;; esac

configure developer -DCMAKE_BUILD_TYPE=Release -DTORMA_WERROR=ON
cmd=$(command_of "$scratch/developer" tests/analysis/frame_dump_test.cpp)
case " $cmd " in *" -Werror "*) ;; *) echo "FAIL: TORMA_WERROR=ON leaves out -Werror"; fail=1 ;; esac
(eval "$cmd") || { echo "FAIL: frame_dump_test.cpp warns in a release build"; fail=1; }

exit $fail
