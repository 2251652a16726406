#!/usr/bin/env bash
# Merge the pieces' reports of a batch run into one, after its job array:
#
#   sbatch --dependency=afterany:ARRAYJOB merge.sbatch N REPORTS MERGED
#
# afterany: the merge runs however the tasks ended, so that a run with a
# cancelled or failed piece still gets a report of what was done. It merges
# the reports that are there and then fails, naming the pieces that have
# none (exit 3), so the job's state shows that the run is not complete; with
# every piece there it fails as batch-merge does when a scan failed (exit 1).
#SBATCH --job-name=qnworld-merge
#SBATCH --open-mode=append
set -euo pipefail

QNWORLD=${QNWORLD:-qnworld}

# The tool's command, kept here alone: merged report, then piece reports.
merge_reports() {
  local merged=$1
  shift
  "$QNWORLD" batch-merge "$@" -o "$merged"
}

if (($# != 3)); then
  echo "usage: sbatch --dependency=afterany:JOBID merge.sbatch N REPORTS MERGED" >&2
  exit 2
fi
pieces=$1
reports=$2
merged=$3

present=()
missing=()
for ((k = 0; k < pieces; k++)); do
  if [[ -f $reports/piece-$k.json ]]; then
    present+=("$reports/piece-$k.json")
  else
    missing+=("$k")
  fi
done

merged_status=0
if ((${#present[@]})); then
  merge_reports "$merged" "${present[@]}" || merged_status=$?
fi
if ((${#missing[@]})); then
  echo "merge: no report from piece(s) ${missing[*]} of $pieces;" \
    "submit the run again (scripts/slurm/submit --resume) to finish them" >&2
  exit 3
fi
((merged_status == 0)) || exit "$merged_status"
echo "merge: $pieces piece reports merged into $merged"
