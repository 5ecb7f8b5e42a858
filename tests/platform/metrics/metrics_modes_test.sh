#!/usr/bin/env bash
# The metrics endpoint: the counters run on over an analysis and a monitor measurement of one replay.
exec python3 "$TORMA_SOURCE_DIR/tests/platform/metrics/metrics_checks.py" modes
