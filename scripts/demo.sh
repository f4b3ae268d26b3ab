#!/usr/bin/env bash
# Builds Kestrova in Release, installs Kestrova.vst3 into ~/.vst3, Kestrova.lv2 into ~/.lv2 and
# Kestrova.clap into ~/.clap, and renders the demo session (sessions/demo.kses) through the
# installed VST3 module, with a pink noise bed, fades and its plot. Also builds the stand-alone
# app (build/release/kestrova-app); it needs no sound card to build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTROVA_BUILD_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)" --target Kestrova_VST3 Kestrova_LV2 Kestrova_CLAP kestrova-render kestrova-app

# Where the build put each artefact: KESTROVA_VST3, KESTROVA_LV2, KESTROVA_CLAP, KESTROVA_RENDER, KESTROVA_APP.
source "$build/artefacts.sh"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Kestrova.vst3"
cp -R "$KESTROVA_VST3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Kestrova.vst3"

mkdir -p "$HOME/.lv2"
rm -rf "$HOME/.lv2/Kestrova.lv2"
cp -R "$KESTROVA_LV2" "$HOME/.lv2/"
echo "Installed $HOME/.lv2/Kestrova.lv2"

mkdir -p "$HOME/.clap"
cp "$KESTROVA_CLAP" "$HOME/.clap/"
echo "Installed $HOME/.clap/Kestrova.clap"

mkdir -p out
"$KESTROVA_RENDER" --plugin "$HOME/.vst3/Kestrova.vst3" --session sessions/demo.kses \
    --noise pink --noise-db -38 --fade-in 8 --fade-out 10 \
    --plot out/kestrova-demo.png out/kestrova-demo.wav

echo "Built the stand-alone app: $KESTROVA_APP (try: $KESTROVA_APP --session sessions/demo.kses --play)"
