#!/usr/bin/env python3
"""Reads the benchmark goals (bench/goals/*.tsv), runs each benchmark binary they name once, and prints
one line per goal: the goal, the measured value, the limit, and whether it is met.

A goal is one tab-separated line (`#` starts a comment):
    <binary> <kind> <measured> <baseline-or-counter> <op> <limit> <goal in words>
kind `ratio`: time of <measured> / time of <baseline>, both from the same run of <binary> (real time
where the benchmark uses real time, else CPU time); kind `counter`: the user counter named in the
fourth column, as <measured> reports it. <op> is `<=` or `>=`.

It reports and does not gate: the exit status is 0 whether goals are met or not; only a missing goals
folder or a bad argument is an error.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path

TIME_UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
OPERATORS = {"<=": lambda value, limit: value <= limit, ">=": lambda value, limit: value >= limit}
# What Google Benchmark appends to a benchmark's registered name (real time, repetitions, ...).
NAME_SUFFIX = r"(/(real_time|manual_time|process_time|(min_time|min_warmup_time|iterations|repeats|threads):[^/]*))*"


@dataclass
class Goal:
    source: str
    binary: str
    kind: str
    measured: str
    reference: str
    op: str
    limit: float
    words: str


def parse_goals(folder):
    """Answers the goals of every table in folder, and the complaints about lines that are not goals."""
    goals, problems = [], []
    for table in sorted(folder.glob("*.tsv")):
        for number, line in enumerate(table.read_text(encoding="utf-8").splitlines(), start=1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            where = f"{table.name}:{number}"
            fields = line.split("\t")
            if len(fields) != 7:
                problems.append(f"{where}: expected 7 tab-separated fields, found {len(fields)}")
                continue
            binary, kind, measured, reference, op, limit, words = (f.strip() for f in fields)
            if kind not in ("ratio", "counter"):
                problems.append(f"{where}: unknown kind {kind!r} (ratio or counter)")
                continue
            if op not in OPERATORS:
                problems.append(f"{where}: unknown comparison {op!r} (<= or >=)")
                continue
            if not re.fullmatch(r"[\w.-]+", binary):
                problems.append(f"{where}: {binary!r} is not the name of a benchmark binary")
                continue
            try:
                limit_value = float(limit)
            except ValueError:
                problems.append(f"{where}: the limit {limit!r} is not a number")
                continue
            goals.append(Goal(where, binary, kind, measured, reference, op, limit_value, words))
    return goals, problems


def base_name(run_name):
    """The registered name of a benchmark run, without the suffixes Google Benchmark appends."""
    return re.sub(NAME_SUFFIX + "$", "", run_name)


def benchmark_filter(names):
    alternatives = "|".join(re.sub(r"([.\[\]()*+?{}|^$\\])", r"\\\1", base_name(n)) for n in sorted(names))
    return f"^({alternatives}){NAME_SUFFIX}$"


# Repetitions of each benchmark when the caller names none: single runs of the short benchmarks swing
# by a quarter on a shared machine, the median of three far less.
DEFAULT_REPETITIONS = 3


def binary_arguments(extra_arguments):
    """The arguments for every binary. Each benchmark runs DEFAULT_REPETITIONS times unless the caller
    chose a number. With repetitions, the benchmarks a binary runs come in random order (unless the
    caller chose otherwise), so that a goal's benchmark does not always run before or always after its
    baseline."""
    arguments = list(extra_arguments)
    if not any(a.startswith("--benchmark_repetitions=") for a in arguments):
        arguments.append(f"--benchmark_repetitions={DEFAULT_REPETITIONS}")
    repetitions = [a.split("=", 1)[1] for a in arguments if a.startswith("--benchmark_repetitions=")]
    chosen = any(a.startswith("--benchmark_enable_random_interleaving") for a in arguments)
    if repetitions and repetitions[-1].isdigit() and int(repetitions[-1]) > 1 and not chosen:
        arguments.append("--benchmark_enable_random_interleaving=true")
    return arguments


def run_binary(path, names, extra_arguments):
    """Runs one binary on the named benchmarks; answers {registered name: run} or an error text."""
    # The report goes to a file of its own: what the code under measurement logs on standard output
    # must not spoil it.
    with tempfile.TemporaryDirectory() as folder:
        out = Path(folder) / "report.json"
        command = [str(path), f"--benchmark_filter={benchmark_filter(names)}", f"--benchmark_out={out}",
                   "--benchmark_out_format=json"]
        command += extra_arguments
        result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                check=False)
        if result.returncode != 0:
            last = result.stderr.strip().splitlines()[-1:] or [f"exit status {result.returncode}"]
            return f"{path.name} failed: {last[0]}"
        try:
            report = json.loads(out.read_text())
        except (OSError, json.JSONDecodeError):
            return f"{path.name} wrote no JSON report"
    runs = {}
    for run in report.get("benchmarks", []):
        name = base_name(run.get("run_name", run["name"]))
        # With repetitions, the median stands for the benchmark; otherwise its single run.
        if run.get("run_type") == "aggregate":
            if run.get("aggregate_name") == "median":
                runs[name] = run
        elif name not in runs or runs[name].get("run_type") != "aggregate":
            runs[name] = run
    return runs


def seconds(run):
    """The time of one iteration: real time where the benchmark measures real time, else CPU time."""
    # The registered name: an aggregate's own name ends in its kind ("/real_time_median").
    uses_real_time = re.search(r"/(real_time|manual_time)(/|$)", run.get("run_name", run["name"])) is not None
    value = run["real_time"] if uses_real_time else run["cpu_time"]
    return value * TIME_UNITS[run.get("time_unit", "ns")]


def find_run(runs, name):
    run = runs.get(base_name(name))
    if run is None:
        return None, f"{name} did not run"
    if run.get("error_occurred"):
        return None, f"{name}: {run.get('error_message', 'failed')}"
    return run, None


def measure(goal, runs):
    """Answers (value, None) or (None, why there is no value)."""
    if isinstance(runs, str):
        return None, runs
    run, why = find_run(runs, goal.measured)
    if run is None:
        return None, why
    if goal.kind == "counter":
        value = run.get(goal.reference)
        if not isinstance(value, (int, float)):
            return None, f"{goal.measured} reports no counter {goal.reference}"
        return float(value), None
    baseline, why = find_run(runs, goal.reference)
    if baseline is None:
        return None, why
    if seconds(baseline) <= 0:
        return None, f"{goal.reference} took no time"
    return seconds(run) / seconds(baseline), None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--goals", type=Path, required=True, help="folder of goal tables (*.tsv)")
    parser.add_argument("--binaries", type=Path, required=True, help="folder of benchmark binaries")
    parser.add_argument("arguments", nargs="*", help="more arguments for every benchmark binary")
    options = parser.parse_args()
    if not options.goals.is_dir():
        parser.error(f"no goals folder {options.goals}")

    goals, problems = parse_goals(options.goals)
    for problem in problems:
        print(f"bench --compare: skipped {problem}", file=sys.stderr)

    results = {}
    for binary in dict.fromkeys(g.binary for g in goals):
        path = options.binaries / binary
        if not (path.is_file() and os.access(path, os.X_OK)):
            results[binary] = f"no benchmark binary {path}"
            continue
        names = {g.measured for g in goals if g.binary == binary}
        names |= {g.reference for g in goals if g.binary == binary and g.kind == "ratio"}
        results[binary] = run_binary(path, names, binary_arguments(options.arguments))

    rows = [("goal", "measured", "limit", "")]
    for goal in goals:
        value, why = measure(goal, results[goal.binary])
        limit = f"{goal.op} {goal.limit:g}"
        if value is None:
            rows.append((goal.words, "-", limit, f"NOT met ({why})"))
        else:
            met = OPERATORS[goal.op](value, goal.limit)
            rows.append((goal.words, f"{value:.3g}", limit, "met" if met else "NOT met"))
    widths = [max(len(row[column]) for row in rows) for column in range(3)]
    for row in rows:
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)) + "  " + row[3])
    return 0


if __name__ == "__main__":
    sys.exit(main())
