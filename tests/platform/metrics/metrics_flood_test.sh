#!/usr/bin/env bash
# The metrics endpoint: a flood of parallel, oversized and stalled requests leaves a replay's figures as they are.
exec python3 "$TORMA_SOURCE_DIR/tests/platform/metrics/metrics_checks.py" flood
