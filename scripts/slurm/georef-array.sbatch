#!/usr/bin/env bash
# One piece of a batch run of scans, as one task of a Slurm job array.
#
#   sbatch --array=0-$((N - 1))%M --cpus-per-task=T georef-array.sbatch PLAN REPORTS
#
# PLAN is the plan that `qnworld batch-plan ... --pieces N` wrote before the
# submission; task K runs piece K of N, and REPORTS/piece-K.json is its
# report. scripts/slurm/submit does all of this. A task that is requeued (its
# node failed) or submitted again starts its piece from the top; --skip-done
# makes it leave alone every output that a run before it finished.
#SBATCH --job-name=qnworld-georef
#SBATCH --requeue
#SBATCH --open-mode=append
set -euo pipefail

QNWORLD=${QNWORLD:-qnworld}

# The tool's command, kept here alone: piece "K/N", threads, plan, report.
run_piece() {
  local shard=$1 threads=$2 plan=$3 report=$4
  "$QNWORLD" batch "$plan" --shard "$shard" --threads "$threads" --skip-done --report "$report"
}

if (($# != 2)); then
  echo "usage: sbatch --array=0-(N-1)[%M] georef-array.sbatch PLAN REPORTS" >&2
  exit 2
fi
plan=$1
reports=$2

if [[ -z ${SLURM_ARRAY_TASK_ID:-} ]]; then
  echo "georef-array: not a job array task (submit with --array=0-(N-1))" >&2
  exit 2
fi
# The piece number is the task id and the piece count the task count, which
# is only true for an array that covers 0..N-1 in steps of one: a partial
# range (say --array=3,5 to redo two pieces) would cut the plan differently.
# shellcheck disable=SC2153 # set by Slurm in every array task
if ((SLURM_ARRAY_TASK_MIN != 0 || SLURM_ARRAY_TASK_STEP != 1 ||
  SLURM_ARRAY_TASK_MAX != SLURM_ARRAY_TASK_COUNT - 1)); then
  echo "georef-array: the array must be 0-(N-1) with step 1, got" \
    "${SLURM_ARRAY_TASK_MIN}-${SLURM_ARRAY_TASK_MAX}:${SLURM_ARRAY_TASK_STEP}" \
    "(${SLURM_ARRAY_TASK_COUNT} tasks); resubmit the whole range, done pieces are skipped" >&2
  exit 2
fi

shard="${SLURM_ARRAY_TASK_ID}/${SLURM_ARRAY_TASK_COUNT}"
threads=${SLURM_CPUS_PER_TASK:-1}
echo "georef-array: piece $shard on ${SLURMD_NODENAME:-?}," \
  "run $((${SLURM_RESTART_COUNT:-0} + 1)), $threads threads"
mkdir -p "$reports"
run_piece "$shard" "$threads" "$plan" "$reports/piece-${SLURM_ARRAY_TASK_ID}.json"
