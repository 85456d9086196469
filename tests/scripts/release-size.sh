#!/usr/bin/env bash
# The shipped program must stay within its size budget (README, Building): fails, naming both
# sizes, when the file given is larger.
set -euo pipefail
readonly budget=1350000
program=$1
size=$(stat -c %s "$program")
if [ "$size" -gt "$budget" ]; then
    echo "$program: $size bytes, over the budget of $budget bytes" >&2
    exit 1
fi
echo "$program: $size bytes, budget $budget bytes"
