"""The Python peers, timed in-process: sqlparse's reindenting format on
logged statements, and python-dateutil's parser on time stamps.

    python_peers.py sqlparse CORPUS MAX_BYTES REPEATS BUDGET_SECONDS
    python_peers.py dateutil STAMPS MAX_COUNT REPEATS BUDGET_SECONDS EXPECTED

Prints one JSON object. Only the work is timed: not the interpreter's start,
the imports or reading the files. The peers get each statement without its
log header line, which they would read as SQL. Repeats stop early once the
budget is spent (at least one always runs). Run with Debian's interpreter
(/usr/bin/python3), where python3-sqlparse and python3-dateutil live.
"""

import datetime
import json
import statistics
import sys
import time

HEADER_MARK = "statement with ID"
EPOCH = datetime.datetime(1970, 1, 1)


def read_statements(path, max_bytes):
    """The corpus's statements, each without its header line, as many as fit
    in max_bytes of corpus (at least one); returns them and the corpus bytes
    they cover."""
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    chunks, current = [], []
    for line in text.splitlines(keepends=True):
        if HEADER_MARK in line and current:
            chunks.append("".join(current))
            current = []
        current.append(line)
    if current:
        chunks.append("".join(current))
    taken, covered = [], 0
    for chunk in chunks:
        if taken and covered + len(chunk) > max_bytes:
            break
        taken.append(chunk)
        covered += len(chunk)
    return [drop_header(chunk) for chunk in taken], covered


def drop_header(statement):
    first, _, rest = statement.partition("\n")
    return rest if HEADER_MARK in first else statement


def timed_repeats(work, repeats, budget):
    times, spent = [], 0.0
    for _ in range(repeats):
        start = time.perf_counter()
        work()
        took = time.perf_counter() - start
        times.append(took)
        spent += took
        if spent >= budget:
            break
    return times


def run_sqlparse(corpus, max_bytes, repeats, budget):
    import sqlparse

    statements, covered = read_statements(corpus, max_bytes)

    def work():
        for statement in statements:
            sqlparse.format(statement, reindent=True)

    times = timed_repeats(work, repeats, budget)
    return {"peer": "sqlparse", "version": sqlparse.__version__, "bytes": covered,
            "statements": len(statements), "times": times, "median": statistics.median(times)}


def seconds_of(stamp, parse):
    moment = parse(stamp)
    delta = moment - EPOCH
    whole = delta.days * 86400 + delta.seconds
    micro = delta.microseconds
    # sqlglean rounds to the nearest second, ties to even.
    if micro > 500000 or (micro == 500000 and whole % 2 == 1):
        whole += 1
    return whole


def run_dateutil(stamps_path, max_count, repeats, budget, expected_path):
    import dateutil
    from dateutil import parser

    with open(stamps_path, encoding="ascii") as f:
        stamps = [line.rstrip("\r\n") for _, line in zip(range(max_count), f)]
    with open(expected_path, encoding="ascii") as f:
        expected = [int(line) for _, line in zip(range(len(stamps)), f)]
    parse = parser.parse
    results = []

    def work():
        results.clear()
        for stamp in stamps:
            results.append(seconds_of(stamp, parse))

    times = timed_repeats(work, repeats, budget)
    agree = sum(1 for got, want in zip(results, expected) if got == want) / len(stamps)
    return {"peer": "dateutil", "version": dateutil.__version__, "stamps": len(stamps),
            "times": times, "median": statistics.median(times), "agree": agree}


def main(argv):
    if len(argv) >= 6 and argv[1] == "sqlparse":
        result = run_sqlparse(argv[2], int(argv[3]), int(argv[4]), float(argv[5]))
    elif len(argv) == 7 and argv[1] == "dateutil":
        result = run_dateutil(argv[2], int(argv[3]), int(argv[4]), float(argv[5]), argv[6])
    else:
        sys.stderr.write(__doc__)
        return 2
    json.dump(result, sys.stdout)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
