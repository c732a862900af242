#!/usr/bin/env bash
# Runs one test command and appends its processor time to a log, for scripts/measure-build.sh:
#   test-cpu.sh LOG NAME COMMAND [ARGUMENTS ...]
# The line is "USER SYSTEM ELAPSED NAME" in seconds: the processor time of the command and of every
# child it waited for (reference tools, the programs a test starts). The command's exit status is
# passed on.
set -u
log=$1 name=$2
shift 2
exec /usr/bin/time -a -o "$log" -f "%U %S %e $name" "$@"
