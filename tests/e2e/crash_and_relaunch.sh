#!/usr/bin/env bash
# Crash and relaunch against the loopback reporting service: the game starts the framework, a script
# raises an uncaught exception (the process dies), the next launch uploads the stored report as
# addIssue with bugtypes "crashed", and the store no longer holds it.
#
#   crash_and_relaunch.sh LUMARO LOOPBACK_SERVICE [TRIALS] [--baseline]
#
# Prints "arrived: A of N" and the mean seconds per trial; fails unless every report arrived. With
# --baseline each trial is two plain launches instead (no crash), the measure a trial is compared with.
set -euo pipefail
lumaro=$1
service=$2
trials=${3:-1}
baseline=${4:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/lumaro-crash.XXXXXX")
service_pid=
cleanup() {
  [[ -n $service_pid ]] && kill "$service_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$service" --port 0 --api-key crash-test-key --store "$work/store" >"$work/service.log" 2>&1 &
service_pid=$!
endpoint=
for _ in $(seq 1 100); do
  endpoint=$(sed -n 's/^Loopback reporting service at //p' "$work/service.log" | head -1)
  [[ -n $endpoint ]] && break
  sleep 0.05
done
if [[ -z $endpoint ]]; then
  echo "the loopback service did not start:" >&2
  cat "$work/service.log" >&2
  exit 1
fi
export QUORVEL_ENDPOINT_URL=$endpoint QUORVEL_API_KEY=crash-test-key SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy

# The first launch waits for the key match (the start installs the exception hook), then crashes.
cat >"$work/crash.txt" <<'SCRIPT'
settle 10
raise NSRangeException "index 3 beyond bounds [0 .. 2]"
SCRIPT
# The next launch waits for the key match and the upload of the stored report.
cat >"$work/relaunch.txt" <<'SCRIPT'
settle 10
settle 10
SCRIPT

reports() { find "$work/store/reports" -name fields.json 2>/dev/null | xargs -r grep -l '"crashed"' | wc -l; }

start=$(date +%s.%N)
for trial in $(seq 1 "$trials"); do
  container="$work/container-$trial"
  if [[ $baseline == --baseline ]]; then
    "$lumaro" --headless --script "$work/relaunch.txt" --container "$container" >>"$work/app.log" 2>&1
  else
    if "$lumaro" --headless --script "$work/crash.txt" --container "$container" >>"$work/app.log" 2>&1; then
      echo "trial $trial: the crashing launch ended normally" >&2
      exit 1
    fi
  fi
  "$lumaro" --headless --script "$work/relaunch.txt" --container "$container" >>"$work/app.log" 2>&1
done
end=$(date +%s.%N)

arrived=$(reports)
echo "arrived: $arrived of $trials"
echo "mean seconds per trial: $(echo "($end - $start) / $trials" | bc -l | cut -c1-6)"
if [[ $baseline == --baseline ]]; then
  exit 0
fi
if ((arrived != trials)); then
  tail -20 "$work/app.log" >&2
  exit 1
fi
# The uploaded report is gone from the store of the last container.
if grep -aq QVKZ_CRASHFLAG "$work/container-$trials"/Library/Preferences/*.plist; then
  echo "the stored report is still there after its upload" >&2
  exit 1
fi
