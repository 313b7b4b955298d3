#!/usr/bin/env python3
"""Compares the parity outputs of two builds byte for byte. On a difference
it prints the first input whose results differ, with both results, and
exits with 1.

    compare_outputs.py CORPUS POSIX_OUTPUT WINDOWS_OUTPUT
"""

import sys


def read_records(data):
    """Splits a corpus or an output into (head line, bytes) records. Corpus
    records are "<kind> <n>", then n bytes; output records "<kind> value <v>"
    alone, or "<kind> ... <n>", then n bytes."""
    records = []
    at = 0
    while at < len(data):
        line_end = data.index(b"\n", at)
        head = data[at:line_end].decode("ascii")
        fields = head.split(" ")
        at = line_end + 1
        if fields[1] == "value":
            records.append((head, b""))
            continue
        length = int(fields[-1])
        records.append((head, data[at:at + length]))
        at += length + 1
    return records


def shown(data, limit=2000):
    text = data.decode("latin-1").replace("\r", "\\r").replace("\t", "\\t")
    return text if len(text) <= limit else text[:limit] + f"... ({len(text)} characters)"


def main():
    corpus_path, posix_path, windows_path = sys.argv[1:4]
    with open(corpus_path, "rb") as f:
        inputs = read_records(f.read())
    with open(posix_path, "rb") as f:
        posix = read_records(f.read())
    with open(windows_path, "rb") as f:
        windows = read_records(f.read())

    results_per_input = 2  # S and s for a statement, D and T for a date
    expected = len(inputs) * results_per_input
    for name, results in (("POSIX", posix), ("Windows", windows)):
        if len(results) != expected:
            print(f"parity: the {name} output holds {len(results)} results, "
                  f"{expected} expected")
            return 1
    for index, (kind, text) in enumerate(inputs):
        for k in range(results_per_input):
            p = posix[index * results_per_input + k]
            w = windows[index * results_per_input + k]
            if p != w:
                label = "statement" if kind.startswith("S") else "date text"
                print(f"parity: first difference at input {index + 1} of {len(inputs)} ({label}):")
                print(f"  input:   {shown(text)}")
                print(f"  POSIX:   {p[0]}\n{shown(p[1])}")
                print(f"  Windows: {w[0]}\n{shown(w[1])}")
                return 1
    statements = sum(1 for kind, _ in inputs if kind.startswith("S"))
    print(f"parity: {statements} statements and {len(inputs) - statements} date texts, "
          f"{expected} results identical on POSIX and Windows")
    return 0


if __name__ == "__main__":
    sys.exit(main())
