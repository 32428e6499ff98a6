"""Checks of tools/bench_compare.py: which time of a benchmark's report a goal compares, and the arguments it
gives every binary."""
import importlib.util
import sys
import unittest
from pathlib import Path

TOOL = Path(__file__).resolve().parents[2] / "tools" / "bench_compare.py"
spec = importlib.util.spec_from_file_location("bench_compare", TOOL)
bench_compare = importlib.util.module_from_spec(spec)
spec.loader.exec_module(bench_compare)


class SecondsTest(unittest.TestCase):
    def test_real_time_benchmarks_are_compared_by_real_time_in_every_report_shape(self):
        # (run as Google Benchmark reports it, seconds expected): real time 2 us, processor time 1 us.
        cases = [
            ({"name": "BM_A/real_time", "run_name": "BM_A/real_time"}, 2e-6),
            ({"name": "BM_A/real_time_median", "run_name": "BM_A/real_time", "run_type": "aggregate",
              "aggregate_name": "median"}, 2e-6),
            ({"name": "BM_B/iterations:20/real_time_median", "run_name": "BM_B/iterations:20/real_time",
              "run_type": "aggregate", "aggregate_name": "median"}, 2e-6),
            ({"name": "BM_C/manual_time"}, 2e-6),
            ({"name": "BM_D", "run_name": "BM_D"}, 1e-6),
            ({"name": "BM_D_median", "run_name": "BM_D", "run_type": "aggregate", "aggregate_name": "median"},
             1e-6),
        ]
        for run, expected in cases:
            with self.subTest(name=run["name"]):
                report = dict(run, real_time=2.0, cpu_time=1.0, time_unit="us")
                self.assertAlmostEqual(bench_compare.seconds(report), expected)


class ArgumentsTest(unittest.TestCase):
    def test_three_repetitions_take_turns_unless_the_caller_chose(self):
        interleave = "--benchmark_enable_random_interleaving=true"
        cases = [
            ([], ["--benchmark_repetitions=3", interleave]),
            (["--benchmark_min_time=1"], ["--benchmark_min_time=1", "--benchmark_repetitions=3", interleave]),
            (["--benchmark_repetitions=1"], ["--benchmark_repetitions=1"]),
            (["--benchmark_repetitions=3"], ["--benchmark_repetitions=3", interleave]),
            (["--benchmark_repetitions=3", "--benchmark_enable_random_interleaving=false"],
             ["--benchmark_repetitions=3", "--benchmark_enable_random_interleaving=false"]),
            (["--benchmark_min_time=1", "--benchmark_repetitions=5"],
             ["--benchmark_min_time=1", "--benchmark_repetitions=5", interleave]),
        ]
        for given, expected in cases:
            with self.subTest(given=given):
                self.assertEqual(bench_compare.binary_arguments(given), expected)


if __name__ == "__main__":
    sys.exit(unittest.main())
