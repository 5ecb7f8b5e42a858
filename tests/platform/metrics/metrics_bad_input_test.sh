#!/usr/bin/env bash
# The metrics endpoint: a bad --metrics value, a port in use or an address of no interface give one line and 255 before any screen; [::1] is served.
exec python3 "$TORMA_SOURCE_DIR/tests/platform/metrics/metrics_checks.py" bad-input
