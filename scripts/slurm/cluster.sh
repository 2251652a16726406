# shellcheck shell=bash
# A throw-away Slurm cluster on this one host, for tests: one munged, one
# slurmctld and a few slurmd daemons acting as separate nodes. Source this
# file; it defines functions and sets no options of the caller's shell. The
# functions work under `set -euo pipefail`: stop_cluster must, in a trap.
#
# Everything the cluster writes (munge key and socket, slurm.conf, state,
# spool, pid and log files) lives under CLUSTER_DIR, a scratch folder that
# stop_cluster removes. The machine's own /etc/slurm and /etc/munge are
# neither read nor changed: every daemon and client command is pointed at the
# scratch files. Daemons run in the foreground as children of the calling
# shell, so their process ids are known from the moment they start and each
# one is stopped by its own id, never by name.
#
#   start_cluster          start munged, slurmctld and CLUSTER_NODES slurmds
#                          and wait until every node is idle
#   stop_cluster           end every process the cluster started, remove
#                          CLUSTER_DIR (safe to call twice, and from a trap)
#   fail_node NODE         a node crash as Slurm sees it: the node's slurmd,
#                          job steps and jobs die, the node is set DOWN
#   restore_node NODE      start that node's slurmd again and wait until idle
#   wait_array JOBID [S]   wait until no task of array JOBID is left queued
#                          or running
#   requeue_now JOBID      let requeued tasks of JOBID start at once
#   array_states JOBID     one line per task: state, node, restarts, times
#
# Settings (environment, read by start_cluster):
#   CLUSTER_NODES       number of nodes, named n1..nN (default 3)
#   CLUSTER_CPUS        CPUs each node offers (default: 2, or 1 on one core)
#   CLUSTER_PORT_BASE   first of the CLUSTER_NODES+1 TCP ports (default: the
#                       first free block from 46817 on)
#   CLUSTER_TIMEOUT     seconds to wait for the nodes to become idle (30)

CLUSTER_DIR=${CLUSTER_DIR:-}
CLUSTER_HOST=$(hostname -s)
declare -gA CLUSTER_PIDS=()

cluster_log() { printf 'cluster: %s\n' "$*" >&2; }

cluster_die() {
  printf 'cluster: error: %s\n' "$*" >&2
  return 1
}

# Node name for "2" or "n2".
cluster_node_name() {
  local node=$1
  [[ $node == n* ]] || node="n$node"
  printf '%s\n' "$node"
}

cluster_port_in_use() {
  ss -Hltn "sport = :$1" 2>/dev/null | grep -q .
}

# The first block of CLUSTER_NODES+1 consecutive ports that nothing listens
# on, so that a second test cluster or the machine's own Slurm does not clash.
cluster_pick_ports() {
  local base=${CLUSTER_PORT_BASE:-46817} count=$((CLUSTER_NODES + 1)) p tries
  if [[ -n ${CLUSTER_PORT_BASE:-} ]]; then
    printf '%s\n' "$base"
    return
  fi
  for ((tries = 0; tries < 50; tries++, base += 10)); do
    for ((p = base; p < base + count; p++)); do
      cluster_port_in_use "$p" && continue 2
    done
    printf '%s\n' "$base"
    return
  done
  cluster_die "no free block of $count TCP ports found from 46817 on"
}

cluster_write_conf() {
  local port_base=$1 cpus=$2 d=$CLUSTER_DIR i nodes=()
  : >"$d/etc/plugstack.conf"
  cat >"$d/etc/slurm.conf" <<EOF
ClusterName=qnwtest
SlurmctldHost=$CLUSTER_HOST(127.0.0.1)
SlurmctldPort=$port_base
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$d/munge/munge.socket
PlugStackConfig=$d/etc/plugstack.conf
StateSaveLocation=$d/state
SlurmdSpoolDir=$d/spool/%n
SlurmctldPidFile=$d/run/slurmctld.pid
SlurmdPidFile=$d/run/slurmd-%n.pid
SlurmctldLogFile=$d/log/slurmctld.log
SlurmdLogFile=$d/log/slurmd-%n.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
KillWait=5
EOF
  for ((i = 1; i <= CLUSTER_NODES; i++)); do
    nodes+=("n$i")
    echo "NodeName=n$i NodeHostname=$CLUSTER_HOST NodeAddr=127.0.0.1" \
      "Port=$((port_base + i)) CPUs=$cpus RealMemory=1024 State=UNKNOWN" \
      >>"$d/etc/slurm.conf"
  done
  local IFS=,
  echo "PartitionName=scans Nodes=${nodes[*]} Default=YES MaxTime=INFINITE State=UP" \
    >>"$d/etc/slurm.conf"
}

# Run a daemon in the foreground as a child of this shell and remember its
# pid under NAME. The daemon must not inherit the start lock, or it would
# hold it for its whole life.
cluster_spawn() {
  local name=$1
  shift
  (
    [[ -z ${CLUSTER_LOCK_FD:-} ]] || exec {CLUSTER_LOCK_FD}<&-
    exec "$@"
  ) </dev/null >>"$CLUSTER_DIR/log/$name.out" 2>&1 &
  CLUSTER_PIDS[$name]=$!
}

cluster_alive() { [[ -n ${1:-} ]] && kill -0 "$1" 2>/dev/null; }

# End one process by pid: TERM, then KILL if it is still there after a while.
cluster_end_pid() {
  local pid=$1 i
  cluster_alive "$pid" || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for ((i = 0; i < 50; i++)); do
    cluster_alive "$pid" || break
    sleep 0.1
  done
  if cluster_alive "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
  wait "$pid" 2>/dev/null || true
}

# Pids of the job processes of the nodes matching GLOB: the slurmstepd
# processes (the shepherds of job steps) and the batch scripts they run. A
# slurmstepd clears its environment and is not a child of its slurmd, but
# it keeps its node's log file open, and a batch script runs from its node's
# spool folder: either path names the node, and the scratch folder in it
# names this cluster. Only builtins per process: a machine has many.
cluster_job_pids() {
  local glob=$1 proc comm fd
  local -a args
  for proc in /proc/[0-9]*; do
    read -r comm 2>/dev/null <"$proc/comm" || continue
    if [[ $comm == slurmstepd ]]; then
      for fd in "$proc"/fd/*; do
        # shellcheck disable=SC2053 # GLOB is a pattern on purpose
        if [[ $(readlink "$fd" 2>/dev/null) == "$CLUSTER_DIR/log/slurmd-"$glob.log* ]]; then
          echo "${proc#/proc/}"
          break
        fi
      done
    else
      mapfile -d '' -t args 2>/dev/null <"$proc/cmdline" || continue
      # shellcheck disable=SC2053
      [[ ${args[1]:-} == "$CLUSTER_DIR/spool/"$glob/* ]] && echo "${proc#/proc/}"
    fi
  done
  return 0
}

# pid and every descendant of it, read from /proc (parent pid is field 4).
cluster_process_tree() {
  local -a queue=("$@")
  local pid stat child ppid rest
  declare -A parent_of=()
  for stat in /proc/[0-9]*/stat; do
    read -r child _ rest 2>/dev/null <"$stat" || continue
    rest=${rest##*) }
    read -r _ ppid _ <<<"$rest"
    parent_of[$child]=$ppid
  done
  while ((${#queue[@]})); do
    pid=${queue[0]}
    queue=("${queue[@]:1}")
    echo "$pid"
    for child in "${!parent_of[@]}"; do
      [[ ${parent_of[$child]} == "$pid" ]] && queue+=("$child")
    done
  done
}

# The job processes of nodes matching GLOB and everything running under them.
cluster_job_tree() {
  local -a roots
  mapfile -t roots < <(cluster_job_pids "$1")
  ((${#roots[@]})) && cluster_process_tree "${roots[@]}"
  return 0
}

# Kill the job processes of nodes matching GLOB until two looks in a row,
# a moment apart, find none: a slurmd that was starting a step when it was
# stopped leaves a process that shows up only once it runs.
cluster_end_jobs() {
  local glob=$1 empty=0 tries
  local -a pids
  for ((tries = 0; tries < 50 && empty < 2; tries++)); do
    mapfile -t pids < <(cluster_job_tree "$glob")
    if ((${#pids[@]})); then
      empty=0
      cluster_kill_all "${pids[@]}"
    else
      empty=$((empty + 1))
    fi
    sleep 0.1
  done
}

# Freeze all the given processes first, then kill them: none of them sees
# another go and reacts, and no child is left behind as an orphan.
cluster_kill_all() {
  local pid
  for pid in "$@"; do kill -STOP "$pid" 2>/dev/null || true; done
  for pid in "$@"; do kill -KILL "$pid" 2>/dev/null || true; done
}

cluster_wait_idle() {
  local want=$1 timeout=${CLUSTER_TIMEOUT:-30} deadline idle
  deadline=$((SECONDS + timeout))
  while :; do
    idle=$(sinfo -h -N -t idle -o '%N' 2>/dev/null | sort -u | grep -c . || true)
    ((idle >= want)) && return 0
    if ((SECONDS >= deadline)); then
      cluster_die "only $idle of $want nodes idle after ${timeout}s (logs in $CLUSTER_DIR/log)"
      return 1
    fi
    sleep 0.2
  done
}

cluster_start_slurmd() {
  local node=$1
  cluster_spawn "slurmd-$node" slurmd -D -N "$node"
}

start_cluster() {
  CLUSTER_NODES=${CLUSTER_NODES:-3}
  local cpus=${CLUSTER_CPUS:-} port_base i d
  if [[ -z $cpus ]]; then
    cpus=2
    (($(nproc) < 2)) && cpus=1
  fi
  [[ -n $CLUSTER_DIR ]] || CLUSTER_DIR=$(mktemp -d /tmp/qnw-slurm.XXXXXX)
  d=$CLUSTER_DIR
  mkdir -p "$d"/{munge,etc,state,run,log}
  for ((i = 1; i <= CLUSTER_NODES; i++)); do mkdir -p "$d/spool/n$i"; done
  # munged wants its socket's folders searchable by all users and writable
  # by none but the owner.
  chmod 755 "$d" "$d/munge"
  # Between picking free ports and the daemons listening on them, a second
  # cluster starting at the same time could pick the same ones: clusters
  # start one at a time, holding a lock on /tmp (a lock file would be state
  # left behind).
  exec {CLUSTER_LOCK_FD}</tmp
  flock "$CLUSTER_LOCK_FD"
  port_base=$(cluster_pick_ports) || { cluster_unlock; return 1; }
  cluster_write_conf "$port_base" "$cpus"
  export SLURM_CONF=$d/etc/slurm.conf

  head -c 1024 /dev/urandom >"$d/munge/munge.key"
  chmod 400 "$d/munge/munge.key"
  cluster_spawn munged munged -F --key-file="$d/munge/munge.key" \
    --socket="$d/munge/munge.socket" --pid-file="$d/munge/munged.pid" \
    --log-file="$d/munge/munged.log" --seed-file="$d/munge/munged.seed"
  for ((i = 0; i < 100; i++)); do
    munge -n -S "$d/munge/munge.socket" 2>/dev/null |
      unmunge -S "$d/munge/munge.socket" >/dev/null 2>&1 && break
    cluster_alive "${CLUSTER_PIDS[munged]}" || break
    sleep 0.1
  done
  if ((i == 100)) || ! cluster_alive "${CLUSTER_PIDS[munged]}"; then
    cluster_unlock
    cluster_die "munged did not start (see $d/munge/munged.log, $d/log/munged.out)"
    return 1
  fi

  cluster_spawn slurmctld slurmctld -D -i
  for ((i = 1; i <= CLUSTER_NODES; i++)); do cluster_start_slurmd "n$i"; done
  cluster_wait_idle "$CLUSTER_NODES"
  local idle=$?
  cluster_unlock
  return "$idle"
}

cluster_unlock() {
  [[ -n ${CLUSTER_LOCK_FD:-} ]] || return 0
  exec {CLUSTER_LOCK_FD}<&-
  CLUSTER_LOCK_FD=
}

stop_cluster() {
  cluster_unlock
  [[ -n $CLUSTER_DIR && -d $CLUSTER_DIR ]] || return 0
  local name pid
  local -a slurmds=()
  for name in "${!CLUSTER_PIDS[@]}"; do
    [[ $name == slurmd-* ]] && slurmds+=("${CLUSTER_PIDS[$name]}")
  done
  # The controller first, so that no new work is sent out. A slurmd that
  # stops leaves its job steps running, so those go next, with the slurmds
  # frozen meanwhile, and once more after the slurmds are gone.
  cluster_end_pid "${CLUSTER_PIDS[slurmctld]:-}"
  for pid in "${slurmds[@]}"; do kill -STOP "$pid" 2>/dev/null || true; done
  cluster_end_jobs '*'
  for pid in "${slurmds[@]}"; do kill -CONT "$pid" 2>/dev/null || true; done
  for pid in "${slurmds[@]}"; do cluster_end_pid "$pid"; done
  cluster_end_jobs '*'
  cluster_end_pid "${CLUSTER_PIDS[munged]:-}"
  CLUSTER_PIDS=()
  rm -rf -- "$CLUSTER_DIR"
  CLUSTER_DIR=
}

fail_node() {
  local node slurmd
  node=$(cluster_node_name "$1")
  slurmd=${CLUSTER_PIDS[slurmd-$node]:-}
  [[ -n $slurmd ]] || { cluster_die "node $node is not running"; return 1; }
  # Frozen first, the slurmd starts no step while its jobs are ended.
  kill -STOP "$slurmd" 2>/dev/null || true
  cluster_end_jobs "$node"
  kill -KILL "$slurmd" 2>/dev/null || true
  wait "$slurmd" 2>/dev/null || true
  unset "CLUSTER_PIDS[slurmd-$node]"
  cluster_end_jobs "$node"
  scontrol update NodeName="$node" State=DOWN Reason="fail_node test"
}

restore_node() {
  local node
  node=$(cluster_node_name "$1")
  cluster_start_slurmd "$node"
  local deadline=$((SECONDS + ${CLUSTER_TIMEOUT:-30}))
  until [[ $(sinfo -h -n "$node" -o '%t' 2>/dev/null) == idle ]]; do
    ((SECONDS < deadline)) || { cluster_die "node $node not idle after restart"; return 1; }
    sleep 0.2
  done
}

# One line per job, or per task of an array job, sorted by task:
#   TASK STATE NODE RESTARTS START END EXITCODE
# TASK is "-" for a job that is no array; NODE is "-" while none is given.
array_states() {
  scontrol -o show job "$1" 2>/dev/null | awk '{
    delete f
    for (i = 1; i <= NF; i++) {
      eq = index($i, "=")
      if (eq) f[substr($i, 1, eq - 1)] = substr($i, eq + 1)
    }
    task = ("ArrayTaskId" in f) ? f["ArrayTaskId"] : "-"
    node = (f["NodeList"] == "" || f["NodeList"] == "(null)") ? "-" : f["NodeList"]
    print task, f["JobState"], node, f["Restarts"], f["StartTime"], f["EndTime"], f["ExitCode"]
  }' | sort -n
}

# A requeued task waits for a begin time about two minutes ahead (the step
# credential's lifetime, so that a late message of its last run cannot be
# taken for the new one); on another node, or after its steps were ended,
# nothing is left to confuse, so let it start now.
requeue_now() {
  local job=$1 task state restarts
  while read -r task state _ restarts _; do
    [[ $state == PENDING && $restarts -gt 0 ]] || continue
    # A task that started meanwhile refuses the update: nothing to do then.
    scontrol update JobId="${job}_$task" StartTime=now 2>/dev/null || true
  done < <(array_states "$job")
}

wait_array() {
  local job=$1 timeout=${2:-120} deadline
  deadline=$((SECONDS + timeout))
  while [[ -n $(squeue -h -j "$job" -o '%i' 2>/dev/null) ]]; do
    if ((SECONDS >= deadline)); then
      cluster_die "job $job still queued or running after ${timeout}s"
      return 1
    fi
    sleep 0.3
  done
}
