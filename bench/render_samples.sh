#!/usr/bin/env bash
# Renders the sample contract, PV and letter of bench/samples with scrivela-render, to PDF
# and Word files and to one PNG per PDF page (pdftoppm), for looking at the layouts.
#   bash bench/render_samples.sh build/bin/scrivela-render [OUT_DIR]
set -euo pipefail

render=$(realpath "${1:?path of scrivela-render}")
samples=$(dirname "$(realpath "$0")")/samples
mkdir -p "${2:-build/samples}"
out=$(realpath "${2:-build/samples}")
cd "$samples"

images=(--semnatura semnatura.svg --stampila stampila.svg)
"$render" --kind contract --record contract.json --client client.json --modules contract-modules.json "${images[@]}" \
  --pdf "$out/contract.pdf" --docx "$out/contract.docx"
"$render" --kind pv --record pv.json --client client.json --modules pv-modules.json "${images[@]}" \
  --pdf "$out/pv.pdf" --docx "$out/pv.docx"
"$render" --kind adresa --record adresa.json --client client.json --content adresa-content.json "${images[@]}" \
  --pdf "$out/adresa.pdf" --docx "$out/adresa.docx"

cd "$out"
for kind in contract pv adresa; do
  pdftoppm -png -r 80 "$kind.pdf" "$kind"
done
ls "$out"/*.png
