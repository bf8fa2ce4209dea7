"""The figures the benchmark prints: each mode's runs, medians, timeline,
ratios against the targets and memory by kind of process; the long session;
the summary of all modes; the soak."""

import os
import statistics

from .settings import (MIB, MODES, POPUP_COUNTS, SESSION_NAVIGATIONS, SESSION_POPUPS,
                       SETTLE_LIMIT, SETTLE_QUIET, SETTLE_STEP)
from .soak import LATE, MOVE_INTERVAL, TICK_MS

# The targets, as ratios of the client's figure to the other program's, by
# mode where they differ. The floor is the bare engine on a profile on disk,
# as the client's is; the bare engine off the record is shown for reference.
# Start-up is judged by what the player sees, the start page drawn on the
# screen; the load event no one sees is printed for reference only.
TARGETS = {
    ("drawn", "other-client"): 1.0,
    ("pss", "other-client"): 1.0,
    ("drawn", "bare-disk"): 1.00,
    ("pss", "bare-disk"): 1.05,
    # A player who starts the client again, or over a slow line, waits no
    # longer than with the browser; a first start has no target.
    ("drawn", "chromium"): {"second": 1.00, "link": 1.00},
    ("pss", "chromium"): 0.80,
}
POPUP_TARGET_MIB = 5.0
# How much the tree may grow over the long session.
SESSION_TARGET_BYTES = 30 * 1000 * 1000


def target(measure, other, mode):
    """The target ratio, or None where there is none (a figure for reference)."""
    value = TARGETS.get((measure, other))
    return value.get(mode) if isinstance(value, dict) else value


# The steps the benchmark's builds of both programs tell (bench/start_marks.cpp).
STEPS = (
    ("main", "main() reached"),
    ("qapp", "window system loaded"),
    ("page", "page given to the view"),
    ("shown", "window shown"),
    ("exposed", "window exposed"),
    ("load-started", "start page load started"),
    ("load-finished", "start page load finished"),
)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def fmt_s(v):
    return "-" if v is None else f"{v:.3f} s"


def fmt_mib(v):
    return "-" if v is None else f"{v / MIB:.1f} MiB"


def ratio_line(what, a, b, target):
    ratio = a / b if a is not None and b else None
    if ratio is None:
        return f"  {what:<50} -"
    if target is None:
        return f"  {what:<50} {ratio:5.2f}x   (for reference)"
    mark = "met" if ratio <= target else "MISSED"
    return f"  {what:<50} {ratio:5.2f}x   target <= {target:.2f}x   {mark}"


def print_mode(mode, subjects, results, args):
    """The figures of one mode; returns its medians by program."""
    names = [s.name for s in subjects]
    labels = {s.name: s.label for s in subjects}
    w = 24

    print()
    print(f"=== {MODES[mode]}")

    print()
    print("Per run: drawn (process start to the start page drawn on the screen), load "
          "(to the page's load event reported), "
          f"PSS and own pages of the process tree {args.settle:g} s after load")
    cell = w + 18
    print(f"  {'run':<5}" + "".join(f"{labels[n]:>{cell}}" for n in names))
    heads = f"{'drawn':>7} {'load':>7} {'PSS':>9} {'own pages':>9}"
    print(f"  {'':<5}" + "".join(f"{heads:>{cell}}" for n in names))
    for i in range(args.runs):
        row = []
        for n in names:
            m = results[n][i]
            if m is None:
                row.append("failed")
            else:
                row.append(f"{fmt_s(m.drawn)} {fmt_s(m.startup)} {fmt_mib(m.memory.pss)} "
                           f"{fmt_mib(m.memory.own)}")
        print(f"  {i + 1:<5}" + "".join(f"{r:>{cell}}" for r in row))
    undrawn = [(labels[n], m.drawn_error) for n in names for m in results[n]
               if m is not None and m.drawn_error]
    if undrawn:
        print(f"  ({len(undrawn)} run(s) not seen drawn; the first: {undrawn[0][1]})")

    med = {}
    for n in names:
        ok = [m for m in results[n] if m is not None]
        med[n] = {
            "drawn": median(m.drawn for m in ok),
            "drawn_ok": sum(1 for m in ok if m.drawn is not None),
            "drawn_poll": median(m.drawn_poll for m in ok),
            "startup": median(m.startup for m in ok),
            "descriptor": median(m.descriptor for m in ok),
            "first_request": median(m.first_request for m in ok),
            "page_load": median(m.page_load for m in ok),
            "window": median(m.window for m in ok),
            "cpu": median(m.cpu for m in ok),
            "answered": median(m.descriptor_answered for m in ok),
            "zygote": median(m.processes.get("zygote") for m in ok),
            "renderer": median(m.processes.get("renderer") for m in ok),
            "gpu": median(m.processes.get("gpu") for m in ok),
            **{f"mark-{step}": median(m.marks.get(step) for m in ok) for step, _ in STEPS},
            "ahead": sum(1 for m in ok if m.start_ahead),
            "pss": median(m.memory.pss for m in ok),
            "own": median(m.memory.own for m in ok),
            "ok": len(ok),
        }

    print()
    print("Medians over the runs measured")
    print(f"  {'':<44}" + "".join(f"{labels[n]:>{w}}" for n in names))
    rows = [
        ("start-up: process start to page drawn", "drawn", fmt_s),
        ("load: process start to load event", "startup", fmt_s),
        ("  timeline: descriptor request at the server", "descriptor", fmt_s),
        ("            descriptor reply written", "answered", fmt_s),
        ("            engine's zygote process started", "zygote", fmt_s),
        ("            engine's GPU process started", "gpu", fmt_s),
        ("            first renderer process started", "renderer", fmt_s),
        ("            window listed (mapped)", "window", fmt_s),
        ("            start page request at the server", "first_request", fmt_s),
        ("              on a connection opened ahead, runs", "ahead", str),
        ("            load event at the server", "startup", fmt_s),
        ("            start page drawn on the screen", "drawn", fmt_s),
        ("              (the screen read every)", "drawn_poll", fmt_ms1),
        ("  in the program (its UI thread):", None, None),
        *((f"    {title}", f"mark-{step}", fmt_s) for step, title in STEPS),
        ("  the page's own navigation-to-load time", "page_load", fmt_s),
        ("CPU time of the tree until page loaded", "cpu", fmt_s),
        ("PSS of the process tree, start page shown", "pss", fmt_mib),
        ("own pages of the tree (PSS if alone)", "own", fmt_mib),
        ("runs measured", "ok", str),
        ("  of them seen drawn on the screen", "drawn_ok", str),
    ]
    for title, key, fmt in rows:
        if key is None:
            print(f"  {title}")
            continue
        print(f"  {title:<44}" + "".join(f"{fmt(med[n][key]):>{w}}" for n in names))

    split = [m for m in results.get("client", []) if m is not None and m.drawn is not None]
    ahead = [m.drawn for m in split if m.start_ahead]
    if 0 < len(ahead) < len(split):
        # Two kinds of start, a round trip apart: the median of a few runs
        # falls on either, so each is given with its count.
        own = [m.drawn for m in split if not m.start_ahead]
        print()
        print("The client's start page drawn, by the connection its request went out on")
        print(f"  {'opened ahead (the handshake spared)':<44}{fmt_s(median(ahead)):>{w}}"
              f"   {len(ahead)} of {len(split)} runs")
        print(f"  {'opened for it':<44}{fmt_s(median(own)):>{w}}"
              f"   {len(own)} of {len(split)} runs")

    if "client" in med:
        print()
        print("The client against its targets (ratios of medians)")
        for other in ("bare-disk", "bare", "chromium", "other-client"):
            if other not in med:
                continue
            lbl = labels[other]
            print(ratio_line(f"drawn on the screen, client/{lbl}", med["client"]["drawn"],
                             med[other]["drawn"], target("drawn", other, mode)))
            print(ratio_line(f"load event, client/{lbl}", med["client"]["startup"],
                             med[other]["startup"], None))
            print(ratio_line(f"memory (PSS), client/{lbl}", med["client"]["pss"],
                             med[other]["pss"], target("pss", other, mode)))
            print(ratio_line(f"memory (own pages), client/{lbl}", med["client"]["own"],
                             med[other]["own"], target("pss", other, mode)))

    if "client" in results and args.popups and mode == "first":
        print()
        print("Pop-up windows opened through the BLANK entry and closed (client): memory added "
              "per pop-up, from before the first")
        print(f"  {'':<12}{'PSS':>14}{'own pages':>14}   target")
        runs = [m for m in results["client"] if m is not None and m.popups]
        for count in POPUP_COUNTS:
            pss = median(m.popups[count][0] for m in runs if count in m.popups)
            own = median(m.popups[count][1] for m in runs if count in m.popups)
            # Judged on own pages where they can be read: PSS moves with every
            # other engine that starts or stops on the machine meanwhile.
            judged = own if own is not None else pss
            if judged is None:
                mark = "-"
            else:
                mark = "met" if judged / MIB < POPUP_TARGET_MIB else "MISSED"
            print(f"  {count:>3} pop-ups{fmt_mib(pss):>14}{fmt_mib(own):>14}   "
                  f"< {POPUP_TARGET_MIB:g} MiB each   {mark}")
        failed = [m.popup_error for m in results["client"] if m is not None and m.popup_error]
        if failed:
            print(f"  ({len(failed)} run(s) without pop-up figures: {failed[0]})")

    print()
    print("PSS by kind of process, medians: count x MiB (the client also after the "
          f"{POPUP_COUNTS[-1]} pop-ups were closed)")
    columns = [(labels[n], [m.memory for m in results[n] if m is not None]) for n in names]
    if "client" in results and args.popups and mode == "first":
        columns.append(("client, pop-ups closed",
                        [m.popup_memory for m in results["client"] if m and m.popup_memory]))
    kinds = sorted({k for _, mems in columns for mem in mems for k in mem.kinds})
    print(f"  {'':<24}" + "".join(f"{h:>{w}}" for h, _ in columns))
    for kind in kinds:
        cells = []
        for _, mems in columns:
            count = median(mem.kinds.get(kind, [0, 0])[0] for mem in mems)
            size = median(mem.kinds.get(kind, [0, 0])[1] for mem in mems)
            cells.append("-" if not count else f"{count:g} x {size / MIB:.1f} MiB")
        print(f"  {kind:<24}" + "".join(f"{c:>{w}}" for c in cells))
    return med


def print_summary(subjects, medians, loads, other_engines):
    labels = {s.name: s.label for s in subjects}
    names = [s.name for s in subjects]
    for key, what in (("drawn", "process start to the start page drawn on the screen"),
                      ("startup", "process start to the start page's load event, for "
                                  "reference")):
        print()
        print(f"=== Summary: start-up medians ({what})")
        print(f"  {'mode':<60}" + "".join(f"{labels[n]:>16}" for n in names)
              + "".join(f"{'client/' + labels[o]:>24}" for o in names if o != "client"))
        for mode, med in medians.items():
            cells = "".join(f"{fmt_ms(med.get(n, {}).get(key)):>16}" for n in names)
            ratios = "".join(f"{fmt_ratio(med, key, o):>24}" for o in names if o != "client")
            print(f"  {MODES[mode]:<60}{cells}{ratios}")
    print()
    print("=== Summary: the client against its targets, each mode (ratios of medians)")
    for mode, med in medians.items():
        for measure, what in (("drawn", "drawn on the screen"), ("pss", "memory (PSS)")):
            for other in ("bare-disk", "chromium", "other-client"):
                if other in med and "client" in med:
                    print(ratio_line(f"{mode}: {what}, client/{labels[other]}",
                                     med["client"][measure], med[other][measure],
                                     target(measure, other, mode)))
    print()
    print("=== Summary: memory medians (PSS of the tree, start page shown; own pages in brackets)")
    print(f"  {'mode':<60}" + "".join(f"{labels[n]:>24}" for n in names)
          + "".join(f"{'client/' + labels[o]:>24}" for o in names if o != "client"))
    for mode, med in medians.items():
        both = [fmt_mib(med.get(n, {}).get("pss")) + " (" + fmt_mib(med.get(n, {}).get("own")) + ")"
                for n in names]
        cells = "".join(f"{c:>24}" for c in both)
        ratios = "".join(f"{fmt_ratio(med, 'pss', o):>24}" for o in names if o != "client")
        print(f"  {MODES[mode]:<60}{cells}{ratios}")
    print()
    print(f"Machine: {os.cpu_count()} CPUs; 1-minute load average {loads[0]:.2f} before the runs, "
          f"{loads[1]:.2f} after. Times are wall-clock and suffer from any other work on the "
          "machine.")
    if other_engines:
        print(f"Up to {other_engines} engine processes outside the benchmark ran meanwhile: "
              "they share the engine's libraries, so PSS reads low and varies; \"own pages\" "
              "does not.")


def fmt_ms(v):
    return "-" if v is None else f"{v * 1000:.0f} ms"


def fmt_ms1(v):
    return "-" if v is None else f"{v * 1000:.1f} ms"


def fmt_ratio(med, key, other):
    a = med.get("client", {}).get(key)
    b = med.get(other, {}).get(key)
    return "-" if a is None or not b else f"{a / b:.2f}x"


def print_session(m):
    print()
    print(f"=== Long session, condensed (client): {SESSION_NAVIGATIONS} navigations in the main "
          f"window, then {SESSION_POPUPS} pop-ups opened and closed")
    if m is None or m.session is None:
        print("  not measured" + (f": {m.popup_error}" if m and m.popup_error else ""))
        return
    before, navigated, after = m.session
    # Judged on own pages where they can be read: the tree's PSS moves with
    # every other engine that starts or stops on the machine meanwhile (even
    # the idle zygotes' PSS changes then).
    judged = "own" if before.own is not None and after.own is not None else "pss"
    for key, what, a, b in (("pss", "PSS of the tree", before.pss, after.pss),
                            ("own", "own pages of the tree", before.own, after.own)):
        if a is None or b is None:
            print(f"  {what:<24} -")
            continue
        grown = b - a
        if key != judged:
            mark = "(not judged)"
        else:
            mark = "met" if grown < SESSION_TARGET_BYTES else "MISSED"
        print(f"  {what:<24} before {fmt_mib(a):>12}, after {fmt_mib(b):>12}, grown "
              f"{grown / 1e6:+.1f} MB   target < {SESSION_TARGET_BYTES / 1e6:.0f} MB   {mark}")
    if m.session_settle:
        print("  read once the memory stopped falling (no fall over "
              f"{SETTLE_STEP / MIB:g} MiB in {SETTLE_QUIET:g} s, at most {SETTLE_LIMIT:g} s): "
              + "; ".join(f"{what} {'settled' if ok else 'STILL FALLING'} after {waited:.0f} s"
                          for what, (waited, ok) in zip(("after the navigations",
                                                         "after the pop-ups"),
                                                        m.session_settle)))
    if navigated.own is not None and before.own is not None:
        print("  of which the navigations alone: own pages "
              f"{(navigated.own - before.own) / 1e6:+.1f} MB, "
              f"PSS {(navigated.pss - before.pss) / 1e6:+.1f} MB")
    print("  PSS by kind of process: before -> after the navigations -> after the pop-ups")
    kinds = sorted(set(before.kinds) | set(navigated.kinds) | set(after.kinds))
    for kind in kinds:
        cells = []
        for mem in (before, navigated, after):
            count, size = mem.kinds.get(kind, [0, 0])
            cells.append(f"{count} x {size / MIB:.1f} MiB")
        print(f"    {kind:<24} " + " -> ".join(cells))


# The soak's targets: the hidden timer at its full rate, and the tree's growth.
SOAK_TIMER_SHARE = 0.95
SOAK_TARGET_BYTES = 30 * 1000 * 1000


def percentile(values, share):
    values = sorted(values)
    return values[min(len(values) - 1, int(share * len(values)))] if values else None


def mark(ok):
    return "met" if ok else "MISSED"


def print_soak(soak, loads):
    table = soak.table
    print()
    print(f"=== An evening of play, condensed (client): {soak.minutes:g} min asked, "
          f"{len(soak.cycles)} of {soak.count} cycles of {soak.visible_s:g} s shown and "
          f"{soak.hidden_s:g} s in the tray (hidden with Alt+Z, G; back with a click on the "
          "tray icon)")
    if soak.error:
        print(f"  stopped early: {soak.error}")
    if table is None or not soak.cycles:
        print("  not measured")
        return
    ran = (soak.ended or soak.started) - soak.started
    print(f"  ran {ran / 60:.1f} min; a move every {MOVE_INTERVAL:g} s over the WebSocket")

    moves = table.moves
    unsent = [s for s, t in moves.items() if t is None]
    answered = table.answers
    unanswered = [s for s, t in moves.items() if t is not None and s not in answered]
    late = [s for s, d in answered.items() if d > LATE]
    lat = list(answered.values())
    print()
    print(f"  moves sent {len(moves) - len(unsent)}, answered {len(answered)}")
    print(f"  moves lost or late: {len(unanswered)} unanswered, {len(unsent)} unsent (no "
          f"connection), {len(late)} answered later than {LATE:g} s   target: none   "
          f"{mark(not unanswered and not unsent and not late)}")
    if lat:
        print(f"  answer latency: median {statistics.median(lat) * 1000:.1f} ms, 99th percentile "
              f"{percentile(lat, 0.99) * 1000:.1f} ms, highest {max(lat) * 1000:.1f} ms")

    # The server's own close at the end is not a loss.
    server_closed = [c for c in table.closed if c[0] < soak.ended]
    lost_by_page = max((g[1] for g in table.greetings), default=0)
    reconnects = max(0, len(table.opened) - 1)
    print(f"  connections: {len(table.opened)} opened; lost {len(server_closed)} (the server saw "
          f"them close), {reconnects} reconnects, the page counted {lost_by_page} lost   "
          f"target: none lost, no reconnect   {mark(not server_closed and not reconnects)}")
    for when, code, why in server_closed[:5]:
        print(f"    closed {when - soak.started:.0f} s in: {code} {why}")
    if table.faults:
        print(f"  {len(table.faults)} messages from the page made no sense, the first: "
              f"{table.faults[0]}")

    full = 1000 / TICK_MS
    shown = soak.phase_rates("visible")
    hidden = soak.phase_rates("hidden")

    def overall(rates):
        values = [r for r, _ in rates if r is not None]
        return statistics.median(values) if values else None

    vis, hid = overall(shown), overall(hidden)
    lowest_hidden = min((r for r, _ in hidden if r is not None), default=None)
    slice_low = soak.lowest_window("hidden")
    said_hidden = [h for _, h in hidden if h is not None]
    print()
    print(f"  page timer ({TICK_MS} ms: {full:g} ticks/s at its full rate), ticks per second "
          "(medians over the cycles)")
    print(f"    shown        {fmt_rate(vis)}")
    print(f"    in the tray  {fmt_rate(hid)}; lowest cycle {fmt_rate(lowest_hidden)}, lowest 10 s "
          f"{fmt_rate(slice_low)}")
    if said_hidden:
        print(f"    the page said it was hidden in {statistics.median(said_hidden) * 100:.0f}% of "
              "its ticks in the tray (median over the cycles)")
    if vis and hid is not None:
        ok = hid >= SOAK_TIMER_SHARE * vis and (slice_low or 0) >= SOAK_TIMER_SHARE * vis
        print(f"    in the tray / shown {hid / vis:.2f}x   target: full rate (>= "
              f"{SOAK_TIMER_SHARE:.2f}x, also the lowest 10 s)   {mark(ok)}")

    outcomes = {}
    for c in soak.cycles:
        if c.popup:
            outcomes[c.popup] = outcomes.get(c.popup, 0) + 1
    print()
    print("  pop-ups the page opened (window.open) and that closed themselves (window.close): "
          + ", ".join(f"{n} {what}" for what, n in outcomes.items()))
    hides = [c.hide_took for c in soak.cycles if c.hide_took is not None]
    shows = [c.show_took for c in soak.cycles if c.show_took is not None]
    if hides and shows:
        print(f"  off the screen after the menu key: median {statistics.median(hides):.2f} s; "
              f"back after the tray click: median {statistics.median(shows):.2f} s")

    print()
    print("  memory of the tree at the end of each cycle's shown phase "
          "(growth from the first cycle)")
    print(f"    {'cycle':>5} {'min':>6} {'PSS':>12} {'own pages':>12} {'grown (own)':>12}"
          f" {'rate shown':>11} {'in tray':>8}")
    readings = [c for c in soak.cycles if c.memory]
    first = readings[0].memory if readings else None
    for c, (rv, _), (rh, _) in zip(soak.cycles, shown, hidden):
        if not c.memory:
            continue
        grown = (None if c.memory.own is None or first.own is None
                 else (c.memory.own - first.own) / 1e6)
        at = (c.visible[1] - soak.started) / 60 if c.visible else None
        print(f"    {c.n:>5} {fmt_opt(at, '.1f'):>6} {fmt_mib(c.memory.pss):>12} "
              f"{fmt_mib(c.memory.own):>12} {fmt_opt(grown, '+.1f', ' MB'):>12}"
              f" {fmt_rate(rv):>11} {fmt_rate(rh):>8}")
    if len(readings) >= 2:
        last = readings[-1].memory
        judged = "own" if first.own is not None and last.own is not None else "pss"
        for key, what in (("own", "own pages"), ("pss", "PSS")):
            a, b = getattr(first, key), getattr(last, key)
            if a is None or b is None:
                continue
            verdict_text = (mark(b - a < SOAK_TARGET_BYTES) if key == judged
                            else "(not judged)")
            print(f"  growth first -> last cycle, {what:<9} {(b - a) / 1e6:+.1f} MB   target < "
                  f"{SOAK_TARGET_BYTES / 1e6:.0f} MB   {verdict_text}")
    if soak.start_memory and first:
        print(f"  (at the start, before the first cycle: PSS {fmt_mib(soak.start_memory.pss)}, "
              f"own pages {fmt_mib(soak.start_memory.own)})")
    print(f"  Machine: {os.cpu_count()} CPUs; 1-minute load average {loads[0]:.2f} before, "
          f"{loads[1]:.2f} after.")


def fmt_rate(v):
    return fmt_opt(v, ".2f", "/s")


def fmt_opt(v, form, unit=""):
    return "-" if v is None else f"{v:{form}}{unit}"
