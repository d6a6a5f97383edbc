#!/usr/bin/python3
# Prints the first run's lines with every number replaced by its median over all runs (the runs
# print the same lines in the same order), and each verdict recomputed from the median figure
# (the first number after the label) and its target.
import re
import statistics
import sys

NUMBER = re.compile(r"\d+(?:\.\d+)?")
TARGET = re.compile(r"\(target (>=|<=|<) (\d+(?:\.\d+)?)[^)]*\): (met|NOT MET)")
runs = [open(name).read().splitlines() for name in sys.argv[1:]]
for index, line in enumerate(runs[0]):
    same = [run[index] for run in runs if index < len(run)]
    numbers = [[float(n) for n in NUMBER.findall(text)] for text in same]
    if len(set(len(n) for n in numbers)) != 1:
        print(line)
        continue
    medians = iter(statistics.median(column) for column in zip(*numbers))

    def median(match):
        value = next(medians)
        decimals = len(match.group(0).split(".")[1]) if "." in match.group(0) else 0
        return "%.*f" % (decimals, value)

    line = NUMBER.sub(median, line)
    target = TARGET.search(line)
    if target:
        figure = float(NUMBER.search(line.split(":", 1)[1]).group(0))
        bound = float(target.group(2))
        met = {">=": figure >= bound, "<=": figure <= bound, "<": figure < bound}[target.group(1)]
        line = line[:target.start(3)] + ("met" if met else "NOT MET") + line[target.end(3):]
    print(line)
