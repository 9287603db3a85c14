"""Medians over several runs of build/bench/keystroke_bench: each figure of each row is the
median of that figure in the runs' tables (bench/results/keystroke.md, copied after each run).
   python3 bench/keystroke_medians.py RUN1.md RUN2.md RUN3.md > bench/results/keystroke.md"""
import statistics
import sys


def table(path):
    rows = {}
    for line in open(path, encoding="utf-8"):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) == 7 and cells[2].replace(".", "").isdigit():
            rows[(cells[0], cells[1])] = [float(c.rstrip("x")) for c in cells[2:]]
    return rows


def main(paths):
    runs = [table(p) for p in paths]
    first = open(paths[0], encoding="utf-8").read().split("\n\n")[0]
    print(f"Medians of {len(paths)} runs of {first}\n")
    print("| input | caret | median ms | p99 ms | max ms | median / baseline | p99 / baseline | the runs' medians |")
    print("|---|---|---|---|---|---|---|---|")
    for key in runs[0]:
        figures = [r[key] for r in runs if key in r]
        med = [statistics.median(f[i] for f in figures) for i in range(5)]
        each = " / ".join(f"{f[0]:.2f}" for f in figures)
        print(f"| {key[0]} | {key[1]} | {med[0]:.2f} | {med[1]:.2f} | {med[2]:.2f} | {med[3]:.2f}x | {med[4]:.2f}x | {each} |")
    for path in paths:
        notes = open(path, encoding="utf-8").read().split("\n\n")[-1].strip()
        print(f"\n{path.rsplit('/', 1)[-1]}:\n{notes}")


if __name__ == "__main__":
    main(sys.argv[1:])
