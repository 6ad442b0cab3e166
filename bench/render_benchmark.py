#!/usr/bin/env python3
"""Times scrivela-render on contracts of 1, 20 and 200 pages and on a Word file of 1,000
sections, and, in the same run, LibreOffice converting our .docx of the same content to PDF.

Every time is the median wall-clock time of whole process runs (start-up included), so it is
what a user or a script calling the tool waits for.

    python3 bench/render_benchmark.py --render build/bin/scrivela-render [--work DIR] [--runs N]
"""

import argparse
import json
import pathlib
import shutil
import statistics
import subprocess
import sys
import time

CONTRACT = {
    "id": 1, "client_id": 1, "numar_contract": "B-1/2025", "titlu": "Mentenanță",
    "data_inregistrare": "2025-03-01", "data_inceput": "2025-03-01", "valoare_totala": 1500,
    "moneda": "RON", "aplica_semnatura": 0,
}
CLIENT = {"id": 1, "denumire": "SC Alfa SRL", "adresa": "Str. Mare 1", "judet": "Cluj"}
PARAGRAPH = ("Prestatorul asigură mentenanța sistemelor informatice ale beneficiarului, "
             "intervenția la sediu în cel mult patru ore și raportarea lunară a lucrărilor "
             "efectuate, cu respectarea obligațiilor de confidențialitate și securitate. ")


def sections(count):
    content = [{"titlu": f"Articolul {i}", "continut": PARAGRAPH * 2 + "\n\n" + PARAGRAPH, "modul_id": i}
               for i in range(1, count + 1)]
    return content + [{"_semnatari": True, "aplica_semnatura": False, "aplica_stampila": False}]


def run(command):
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"failed ({done.returncode}): {' '.join(command)}\n{done.stderr}")
    return elapsed, done.stdout


def median_time(command, runs):
    return statistics.median(run(command)[0] for _ in range(runs))


def page_count(pdf):
    info = subprocess.run(["pdfinfo", str(pdf)], stdout=subprocess.PIPE, text=True).stdout
    return int(next(line.split()[1] for line in info.splitlines() if line.startswith("Pages:")))


class Bench:
    def __init__(self, render, work):
        self.render = render
        self.work = work
        (work / "contract.json").write_text(json.dumps(CONTRACT, ensure_ascii=False))
        (work / "client.json").write_text(json.dumps(CLIENT, ensure_ascii=False))
        self.profile = (work / "lo-profile").resolve().as_uri()

    def command(self, name, count, output):
        content = self.work / f"{name}.json"
        content.write_text(json.dumps(sections(count), ensure_ascii=False))
        return [self.render, "--kind", "contract", "--record", str(self.work / "contract.json"),
                "--client", str(self.work / "client.json"), "--content", str(content)] + output

    def sections_for_pages(self, pages):
        """The largest number of sections that still fits in `pages` pages."""
        pdf = self.work / "probe.pdf"
        low, high = 1, pages * 8
        while low < high:
            middle = (low + high + 1) // 2
            run(self.command("probe", middle, ["--pdf", str(pdf)]))
            if page_count(pdf) <= pages:
                low = middle
            else:
                high = middle - 1
        return low

    def libreoffice(self, docx, runs):
        out = self.work / "lo-out"
        command = ["soffice", f"-env:UserInstallation={self.profile}", "--headless",
                   "--convert-to", "pdf", "--outdir", str(out), str(docx)]
        run(command)  # the first run creates the profile; it is not timed
        return median_time(command, runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--render", required=True, help="path of scrivela-render")
    parser.add_argument("--work", default="build/bench-render", help="folder for the generated files")
    parser.add_argument("--runs", type=int, default=5, help="runs per measurement (median)")
    args = parser.parse_args()
    if not shutil.which("soffice"):
        sys.exit("LibreOffice (soffice) is needed for the comparison")
    work = pathlib.Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    bench = Bench(str(pathlib.Path(args.render).resolve()), work)

    rows = []
    for pages in (1, 20, 200):
        count = bench.sections_for_pages(pages)
        name = f"contract-{pages}p"
        pdf, docx = work / f"{name}.pdf", work / f"{name}.docx"
        ours = median_time(bench.command(name, count, ["--pdf", str(pdf)]), args.runs)
        run(bench.command(name, count, ["--docx", str(docx)]))
        rows.append((f"PDF, {page_count(pdf)} page(s), {count} sections", ours, bench.libreoffice(docx, args.runs)))

    docx = work / "sections-1000.docx"
    ours = median_time(bench.command("sections-1000", 1000, ["--docx", str(docx)]), args.runs)
    rows.append((".docx, 1000 sections", ours, bench.libreoffice(docx, args.runs)))

    print(f"{'case':40} {'scrivela-render':>16} {'LibreOffice .docx→PDF':>22} {'ratio':>8}")
    for case, ours, theirs in rows:
        print(f"{case:40} {ours * 1000:13.1f} ms {theirs * 1000:19.1f} ms {theirs / ours:7.1f}×")


if __name__ == "__main__":
    main()
