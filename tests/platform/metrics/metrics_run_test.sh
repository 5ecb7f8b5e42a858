#!/usr/bin/env bash
# The metrics endpoint of an unattended run: counting from start-up, on localhost:PORT.
exec python3 "$TORMA_SOURCE_DIR/tests/platform/metrics/metrics_checks.py" run
