#!/usr/bin/env bash
# The benchmark in its short smoke mode: it must run; its figures are not judged.
set -euo pipefail
cd "$(dirname "$0")/.."
bench/run.sh --smoke
