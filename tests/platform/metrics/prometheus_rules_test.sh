#!/usr/bin/env bash
# The alerting rules of tools/prometheus-rules.yml: promtool finds them well
# formed and their cases (prometheus_rules_test.yml beside this script) hold.
# promtool comes from the Prometheus package that tools/setup.sh unpacks into
# the build folder, never installed.
set -u
promtool="$TORMA_BUILD_DIR/packages/prometheus/usr/bin/promtool"
[ -x "$promtool" ] || { echo "no promtool in $TORMA_BUILD_DIR/packages (tools/setup.sh unpacks it)"; exit 77; }
fail=0
"$promtool" check rules "$TORMA_SOURCE_DIR/tools/prometheus-rules.yml" || fail=1
"$promtool" test rules "$TORMA_SOURCE_DIR/tests/platform/metrics/prometheus_rules_test.yml" || fail=1
exit $fail
