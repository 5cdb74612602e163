"""The timing loop the Python benchmarks share."""

import time


def best_of(runs, work):
    """The shortest wall time (s) of `runs` calls of work(), and the last call's result."""
    best, result = None, None
    for _ in range(runs):
        start = time.perf_counter()
        result = work()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, result
