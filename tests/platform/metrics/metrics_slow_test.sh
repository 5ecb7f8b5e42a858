#!/usr/bin/env bash
# The metrics endpoint: 100 clients sending request heads a byte at a time, from one address and from many, are closed before their heads are whole and leave room for a scrape.
exec python3 "$TORMA_SOURCE_DIR/tests/platform/metrics/metrics_checks.py" slow
