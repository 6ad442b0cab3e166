#!/usr/bin/env python3
"""Every performance figure of Scrivela in one table, each beside its target or its peer.

Run through bench/run_all, which builds the Release programs and gives this script a private
D-Bus session with an empty keyring (the application then starts with no stored session and so
lands on its login page):

    bash bench/run_all [--runs N] [--load-seconds S] [--load-workers N] [--no-load]

Whole-process figures are medians of N runs after one warm-up; the .docx work after start-up is
the median difference of 3N runs of the .docx case, each beside a run of --help. Nothing here judges by more than
comparing a figure to its target: "met" or "not met" is printed, the exit status is non-zero only
when a measurement itself failed (a crash, a wrong answer, a load-test error).
"""

import argparse
import json
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import render_benchmark as rb  # noqa: E402  (the render cases and LibreOffice's conversion)

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent


def median_wall(command, runs):
    rb.run(command)  # warm-up
    return statistics.median(rb.run(command)[0] for _ in range(runs))


def paired_wall(first, second, pairs):
    """Medians of both commands run in turn, and the median of the pairs' differences (second
    minus first): a drift of the machine during the runs moves both alike."""
    rb.run(first)  # warm-up
    rb.run(second)
    times = [(rb.run(first)[0], rb.run(second)[0]) for _ in range(pairs)]
    return (statistics.median(a for a, _ in times), statistics.median(b for _, b in times),
            statistics.median(b - a for a, b in times))


def verdict(met):
    return "met" if met else "not met"


# --- scrivela-render --------------------------------------------------------------------------

def render_rows(render, work, runs):
    bench = rb.Bench(render, work)
    rows = []


    for pages, limit, lo_factor in ((1, 0.025, None), (200, 0.125, 20)):
        count = bench.sections_for_pages(pages)
        name = f"contract-{pages}p"
        pdf, docx = work / f"{name}.pdf", work / f"{name}.docx"
        ours = median_wall(bench.command(name, count, ["--pdf", str(pdf)]), runs)
        got_pages = rb.page_count(pdf)
        if got_pages != pages:
            sys.exit(f"the {pages}-page case came out with {got_pages} pages")
        rb.run(bench.command(name, count, ["--docx", str(docx)]))
        lo = bench.libreoffice(docx, runs)
        ratio = lo / ours
        met = ours < limit and (lo_factor is None or ratio >= lo_factor)
        target = f"< {limit * 1000:.0f} ms" + (f", ≥ {lo_factor}× LibreOffice" if lo_factor else "")
        rows.append((f"scrivela-render PDF, {pages} page{'s' if pages > 1 else ''} ({count} sections), whole process",
                     f"{ours * 1000:.1f} ms", target,
                     f"LibreOffice .docx→PDF {lo * 1000:.0f} ms: {ratio:.1f}× faster", verdict(met)))

    # Start-up is the run of --help; the work is told apart from it run by run, 3N pairs.
    docx = work / "sections-1000.docx"
    startup, total, work = paired_wall([render, "--help"],
                                       bench.command("sections-1000", 1000, ["--docx", str(docx)]), 3 * runs)
    work_ms = work * 1000
    rows.append((".docx, 1,000 sections, after start-up", f"{work_ms:.1f} ms", "< 20 ms",
                 f"whole process {total * 1000:.1f} ms; start-up (--help) {startup * 1000:.1f} ms",
                 verdict(work_ms < 20)))
    return rows


def batch_row(render, work, runs):
    """scrivela-render --batch on 1,000 one-page PVs, documents per second, beside the same PVs
    rendered by one process each and LibreOffice converting their .docx one by one."""
    folder = work / "batch"
    out = folder / "out"
    out.mkdir(parents=True, exist_ok=True)
    (folder / "client.json").write_text(json.dumps(rb.CLIENT, ensure_ascii=False))
    (folder / "modules.json").write_text(json.dumps(
        [{"modul_id": 1, "titlu": "Servicii prestate", "continut": rb.PARAGRAPH * 3 + "\nNr. {{numar_pv}}"}],
        ensure_ascii=False))
    lines = []
    for i in range(1, 1001):
        pv = {"id": i, "client_id": 1, "numar_pv": f"PV-{i}", "titlu": "Recepție servicii", "data_pv": "2025-06-10",
              "perioada_referinta_luna": 5, "perioada_referinta_an": 2025}
        (folder / f"pv-{i}.json").write_text(json.dumps(pv, ensure_ascii=False))
        lines.append(json.dumps({"kind": "pv", "record": f"pv-{i}.json", "client": "client.json",
                                 "modules": "modules.json", "pdf": f"PV-{i}.pdf"}))
    jobs = folder / "jobs.jsonl"
    jobs.write_text("\n".join(lines) + "\n")
    batch = median_wall([render, "--batch", str(jobs), "--out", str(out)], runs)
    if rb.page_count(out / "PV-1000.pdf") != 1:
        sys.exit("the batch's PV came out longer than one page")
    rate = 1000 / batch

    single = [render, "--kind", "pv", "--record", str(folder / "pv-1.json"), "--client", str(folder / "client.json"),
              "--modules", str(folder / "modules.json")]
    loop_count = 100
    start = time.perf_counter()
    for _ in range(loop_count):
        rb.run(single + ["--pdf", str(out / "single.pdf")])
    single_rate = loop_count / (time.perf_counter() - start)

    docx = folder / "PV-1.docx"
    rb.run(single + ["--docx", str(docx)])
    lo_rate = 1 / rb.Bench(render, work).libreoffice(docx, runs)
    cores = os.cpu_count()
    return (f"scrivela-render --batch, 1,000 one-page PVs ({cores} cores)", f"{rate:.0f} documents/s",
            "≥ 500 documents/s", f"one process each {single_rate:.0f}/s ({rate / single_rate:.1f}×); "
            f"LibreOffice .docx→PDF one by one {lo_rate:.2f}/s ({rate / lo_rate:.0f}×)", verdict(rate >= 500))


# --- scrivela-server: the contract list ------------------------------------------------------

def run_load_tool(load, server, arguments, summary, env=None):
    command = [load, "--server-bin", server, "--summary", str(summary)] + arguments
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
    print(done.stdout, end="", flush=True)
    if done.returncode != 0:
        sys.exit(f"failed ({done.returncode}): {' '.join(command)}")
    return json.loads(summary.read_text())


def list_row(load, server, work):
    figures = run_load_tool(load, server, ["--list-contracts", "1000", "--requests", "500"], work / "list.json")["list"]
    return ("server: list of 1,000 contracts, loopback, keep-alive", f"p50 {figures['p50_ms']:.2f} ms",
            "p50 < 5 ms", f"p95 {figures['p95_ms']:.2f} ms, p99 {figures['p99_ms']:.2f} ms ({figures['count']} reads)",
            verdict(figures["p50_ms"] < 5))


# --- the contracts register and the preview's export -----------------------------------------

def register_rows(register_bench):
    """The register bench's figures: its last line holds them as name=value pairs."""
    done = subprocess.run([register_bench], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    line = next((line for line in done.stdout.splitlines() if line.startswith("bench-register ")), None)
    if done.returncode != 0 or line is None:
        sys.exit(f"the register bench failed ({done.returncode}): {done.stdout}")
    f = {key: float(value) for key, value in (item.split("=") for item in line.split()[1:])}
    read, gap, export_gap = f["read-cards-ms"], f["load-gap-ms"], f["export-gap-ms"]
    monitor = "UI thread watched by a 4 ms timer (no window)"
    return [(f"register: read + cards, {f['contracts']:,.0f} contracts", f"{read:.1f} ms", "< 150 ms",
             "median of 5, answer → envelope → contracts → sorted cards, one thread", verdict(read < 150)),
            ("register: longest frame gap while it loads", f"{gap:.1f} ms", "< 50 ms",
             f"its own load over loopback, read on worker threads: {f['own-load-ms']:.0f} ms; {monitor}",
             verdict(gap < 50)),
            (f"preview: {f['export-pages']:.0f}-page PDF export, longest frame gap", f"{export_gap:.1f} ms", "< 50 ms",
             f"the PDF written on a worker thread in {f['export-ms']:.0f} ms; {monitor}", verdict(export_gap < 50))]


# --- the application's start-up --------------------------------------------------------------

def start_xvfb():
    """A private X server; answers the process and its DISPLAY."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            xvfb.kill()
            sys.exit("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def app_start(app, display, home):
    """One start of the application to its first login frame: (ms from spawn, peak RSS KiB)."""
    env = dict(os.environ, DISPLAY=display, HOME=str(home), XDG_CONFIG_HOME=str(home / "config"),
               XDG_CACHE_HOME=str(home / "cache"))
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("SCRIVELA_SERVER", None)
    start = time.monotonic_ns()
    process = subprocess.Popen([app, "--server", "http://127.0.0.1:9", "--bench-first-frame"], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    output = process.stdout.read().decode()
    process.wait(timeout=60)
    line = next((line for line in output.splitlines() if line.startswith("first-login-frame")), None)
    if process.returncode != 0 or line is None:
        sys.exit(f"the application did not report its first login frame (exit {process.returncode}): {output}")
    fields = dict(item.split("=") for item in line.split()[1:])
    return (int(fields["monotonic-ns"]) - start) / 1e6, int(fields["peak-rss-kib"])


def app_rows(app, runs):
    xvfb, display = start_xvfb()
    try:
        with tempfile.TemporaryDirectory(prefix="scrivela-bench-home-") as folder:
            home = pathlib.Path(folder)
            app_start(app, display, home)  # warm-up
            starts = [app_start(app, display, home) for _ in range(runs)]
    finally:
        xvfb.terminate()
        xvfb.wait()
    times = [ms for ms, _ in starts]
    memory = [kib / 1024 for _, kib in starts]
    first = statistics.median(times)
    peak = statistics.median(memory)
    return [("app: start to the first frame of the login page", f"{first:.0f} ms", "< 400 ms",
             f"Xvfb, Qt Quick software renderer; min {min(times):.0f}, max {max(times):.0f} ms", verdict(first < 400)),
            ("app: peak memory to the login page", f"{peak:.1f} MiB", "< 120 MiB",
             f"peak RSS at that frame; min {min(memory):.1f}, max {max(memory):.1f} MiB", verdict(peak < 120))]


# --- the load test ---------------------------------------------------------------------------

def load_runs(load, server, work, seconds, workers, variant=()):
    """The load test on SQLite and on PostgreSQL with two server processes; `variant` adds options
    (--login-once)."""
    suffix = "".join(variant).replace("--", "-")
    sqlite = run_load_tool(load, server, ["--seconds", str(seconds), "--workers", str(workers), *variant],
                           work / f"load-sqlite{suffix}.json")
    postgres_script = ROOT / "scripts" / "with_postgres.sh"
    summary = work / f"load-postgres{suffix}.json"
    command = ["bash", str(postgres_script), "bash", "-c",
               f'exec "$0" --server-bin "$1" --summary "$2" --database "$SCRIVELA_TEST_PG_URL" --servers 2 '
               f'--seconds {seconds} --workers {workers} {" ".join(variant)}', load, server, str(summary)]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print(done.stdout, end="", flush=True)
    if done.returncode != 0:
        sys.exit(f"the PostgreSQL load run failed ({done.returncode})")
    return sqlite, json.loads(summary.read_text())


def print_load_table(sqlite, postgres):
    print()
    print(f"Load test: {sqlite['workers']} workers, {sqlite['subscribers']} subscribers, "
          f"{sqlite['seconds']:.0f} s per backend (until the last answers: {sqlite['elapsed']:.1f} s SQLite, "
          f"{postgres['elapsed']:.1f} s PostgreSQL); every answer checked")
    print(f"| {'request':16} | {'SQLite, 1 server':^42} | {'PostgreSQL, 2 servers':^42} |")
    print(f"|{'-' * 18}|{'-' * 44}|{'-' * 44}|")
    columns = f"{'req/s':>9} {'p50 ms':>10} {'p99 ms':>10} {'max ms':>10}"
    print(f"| {'':16} | {columns} | {columns} |")
    names = list(sqlite["kinds"].keys()) + ["all", "work"]
    for name in names:
        a = sqlite[name] if name in ("all", "work") else sqlite["kinds"][name]
        b = postgres[name] if name in ("all", "work") else postgres["kinds"][name]
        cells = [f"{f['rps']:9.1f} {f['p50_ms']:10.2f} {f['p99_ms']:10.2f} {f['max_ms']:10.1f}" for f in (a, b)]
        print(f"| {name:16} | {cells[0]} | {cells[1]} |")
    print(f"| {'errors':16} | {sqlite['errors']:>42} | {postgres['errors']:>42} |")


def provider_rows(sqlite, postgres):
    """The provider's targets, judged on the run in which each worker logs in once: the work
    without its logins, whose figures stand beside it."""
    rows = []
    for name, figures, floor, p99_limit in (("SQLite, 1 server", sqlite, 1500, 25),
                                            ("PostgreSQL, 2 servers", postgres, 1200, None)):
        work, login = figures["work"], figures["kinds"]["login"]
        met = work["rps"] >= floor and (p99_limit is None or work["p99_ms"] < p99_limit)
        target = f"≥ {floor} req/s" + (f", p99 < {p99_limit} ms" if p99_limit else "")
        rows.append((f"server under a provider's load, {name}", f"{work['rps']:.0f} req/s, p99 {work['p99_ms']:.1f} ms",
                     target, f"{figures['workers']} workers logged in once; logins p50 {login['p50_ms']:.0f} ms, "
                     f"p99 {login['p99_ms']:.0f} ms", verdict(met)))
    return rows


# --- the table -------------------------------------------------------------------------------

def print_table(rows):
    widths = [max(len(row[i]) for row in rows + [HEADER]) for i in range(len(HEADER))]
    line = lambda cells: "| " + " | ".join(cell.ljust(widths[i]) for i, cell in enumerate(cells)) + " |"  # noqa: E731
    print()
    print(line(HEADER))
    print("|" + "|".join("-" * (width + 2) for width in widths) + "|")
    for row in rows:
        print(line(row))


HEADER = ("Case", "Measured", "Target", "Beside it", "Verdict")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default=str(ROOT / "build-release" / "bin"), help="folder of the Release programs")
    parser.add_argument("--work", default=str(ROOT / "build-release" / "bench-all"), help="folder for generated files")
    parser.add_argument("--runs", type=int, default=5, help="counted runs of each whole-process figure")
    parser.add_argument("--load-seconds", type=float, default=60)
    parser.add_argument("--load-workers", type=int, default=16)
    parser.add_argument("--no-load", action="store_true", help="skip the load test")
    args = parser.parse_args()

    binaries = pathlib.Path(args.bin)
    render, app = str(binaries / "scrivela-render"), str(binaries / "scrivela")
    server, load = str(binaries / "scrivela-server"), str(binaries / "scrivela-load")
    register_bench = str(binaries / "register_bench")
    for program in (render, app, server, load, register_bench):
        if not os.access(program, os.X_OK):
            sys.exit(f"missing {program}: build the Release programs first (bench/run_all does)")
    for tool in ("soffice", "pdfinfo", "Xvfb"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is needed (scripts/setup installs it)")
    work = pathlib.Path(args.work)
    work.mkdir(parents=True, exist_ok=True)

    rows = render_rows(render, work, args.runs)
    rows.append(batch_row(render, work, args.runs))
    rows.append(list_row(load, server, work))
    rows += register_rows(register_bench)
    rows += app_rows(app, args.runs)
    print_table(rows)
    if not args.no_load:
        sqlite, postgres = load_runs(load, server, work, args.load_seconds, args.load_workers)
        provider = load_runs(load, server, work, args.load_seconds, args.load_workers, ("--login-once",))
        rows += provider_rows(*provider)
        print_table(rows)
        print_load_table(sqlite, postgres)
        print_load_table(*provider)


if __name__ == "__main__":
    main()
