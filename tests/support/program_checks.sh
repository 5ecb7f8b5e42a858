# Shared by the program tests (sourced): a scratch folder, checks that count
# failures, and UTF-8 texts of the system's console lines.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0

# check GOT WANT WHAT
check() {
  if [ "$1" != "$2" ]; then
    echo "FAIL: $3: got '$1', want '$2'"
    fail=1
  fi
}

# check_file GOT_FILE WANT_FILE WHAT: byte for byte.
check_file() {
  if ! cmp -s "$1" "$2"; then
    echo "FAIL: $3 differs:"
    diff <(od -c "$2") <(od -c "$1") | head -n 20
    fail=1
  fi
}

# check_cells FILE ROW COLUMN TEXT: TEXT stands in the text dump at the row
# and column (counted from 1), with only blank cells before it on that row.
check_cells() {
  local line want
  line=$(sed -n "$2p" "$1")
  want="$(printf '%*s' $(($3 - 1)) '')$4"
  if [ "${line:0:${#want}}" != "$want" ]; then
    echo "FAIL: row $2 of $1: got '$line', want '$want...'"
    fail=1
  fi
}

banner_line='ＴＯＲＭＡ for DOS/V  Ver0.54  (C) ＴＯＲＭＡ開発室'
check_line='パケットドライバの存在をチェックします'
not_found_line='パケットドライバが見つかりませんでした。'
