"""The one table of a bench run: each figure's median and spread over the runs, its baseline from the same
run, the ratio between them, the goal and whether it was met; the same as JSON under build/bench/."""
import datetime
import os
from dataclasses import dataclass, field

from harness import RUNS, QUICK, summary, write_json


@dataclass
class Goal:
    limit: float
    at_most: bool = True  # False: the figure must reach the limit
    on_ratio: bool = False  # True: the limit applies to figure / baseline

    def text(self):
        sign = "≤" if self.at_most else "≥"
        return f"{sign} {self.limit:g}×" if self.on_ratio else f"{sign} {self.limit:g}"


@dataclass
class Figure:
    row: str
    name: str
    unit: str
    values: list
    baseline_name: str = ""
    baseline: list = field(default_factory=list)
    goal: Goal | None = None
    note: str = ""

    def judge(self):
        mine, base = summary(self.values), summary(self.baseline)
        ratio = mine["median"] / base["median"] if mine and base and base["median"] else None
        verdict = ""
        if self.goal and mine:
            subject = ratio if self.goal.on_ratio else mine["median"]
            if subject is not None:
                ok = subject <= self.goal.limit if self.goal.at_most else subject >= self.goal.limit
                verdict = "pass" if ok else "miss"
        return mine, base, ratio, verdict


def _num(value):
    if value is None:
        return "—"
    return f"{value:,.0f}" if abs(value) >= 100 else f"{value:.3g}"


def print_table(figures, load):
    header = ["row", "figure", "median", "min–max", "baseline", "ratio", "goal", "result"]
    lines = []
    for f in figures:
        mine, base, ratio, verdict = f.judge()
        lines.append([
            f.row, f"{f.name} ({f.unit})" if f.unit else f.name,
            _num(mine["median"]) if mine else "failed",
            f"{_num(mine['min'])}–{_num(mine['max'])}" if mine else "—",
            f"{f.baseline_name} {_num(base['median'])}" if base else "—",
            f"{ratio:.2f}×" if ratio is not None else "—",
            f.goal.text() if f.goal else "—",
            verdict or "—",
        ])
    widths = [max(len(str(r[i])) for r in [header, *lines]) for i in range(len(header))]
    print(f"\nbench: {RUNS} run(s){' (quick sizes)' if QUICK else ''}, load average at start {load}")
    for row in [header, ["-" * w for w in widths], *lines]:
        print("  ".join(str(c).ljust(w) for c, w in zip(row, widths)).rstrip())
    for f in figures:
        if f.note:
            print(f"  note, {f.row} / {f.name}: {f.note}")


def save(figures, load, errors):
    data = {
        "at": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
        "runs": RUNS,
        "quick": QUICK,
        "loadAverage": load,
        "cores": os.cpu_count(),
        "errors": errors,
        "figures": [],
    }
    for f in figures:
        mine, base, ratio, verdict = f.judge()
        data["figures"].append({
            "row": f.row, "figure": f.name, "unit": f.unit, "value": mine, "baselineName": f.baseline_name or None,
            "baseline": base, "ratio": ratio, "goal": f.goal.text() if f.goal else None, "result": verdict or None,
            "note": f.note or None,
        })
    return write_json("bench.json", data)
