#!/usr/bin/env bash
# Builds Kestrova in Release, installs Kestrova.vst3 into ~/.vst3, Kestrova.lv2 into ~/.lv2 and
# Kestrova.clap into ~/.clap, and renders the demo session (sessions/demo.kses) through the
# installed VST3 module, with a pink noise bed, fades and its plot. Also builds the stand-alone app (build/release/kestrova-app);
# it needs no sound card to build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTROVA_BUILD_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)" --target Kestrova_VST3 Kestrova_LV2 Kestrova_CLAP kestrova-render kestrova-app

bundle="$build/Kestrova_artefacts/Release/VST3/Kestrova.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Kestrova.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Kestrova.vst3"

lv2_bundle="$build/Kestrova_artefacts/Release/LV2/Kestrova.lv2"
mkdir -p "$HOME/.lv2"
rm -rf "$HOME/.lv2/Kestrova.lv2"
cp -R "$lv2_bundle" "$HOME/.lv2/"
echo "Installed $HOME/.lv2/Kestrova.lv2"

mkdir -p "$HOME/.clap"
cp "$build/Kestrova_artefacts/Release/CLAP/Kestrova.clap" "$HOME/.clap/"
echo "Installed $HOME/.clap/Kestrova.clap"

mkdir -p out
"$build/kestrova-render" --plugin "$HOME/.vst3/Kestrova.vst3" --session sessions/demo.kses \
    --noise pink --noise-db -38 --fade-in 8 --fade-out 10 \
    --plot out/kestrova-demo.png out/kestrova-demo.wav

echo "Built the stand-alone app: $build/kestrova-app (try: $build/kestrova-app --session sessions/demo.kses --play)"
