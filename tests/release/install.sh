#!/usr/bin/env bash
# `cmake --install` puts every file where Linux hosts and desktops look, the module's bundle
# whole; the desktop entry and metainfo pass their validators, the manual pages list every option
# of --help, and the installed renderer finds the installed module and sessions on its own.
#   install.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1 source=$2
source "$source/tests/release/checks.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

expected_files "$source" >"$scratch/expected"
files_under "$prefix" >"$scratch/installed"
check_same_files "the installed prefix" "$scratch/expected" "$scratch/installed"
# The module's bundle goes in whole, with whatever the build wrote into it beside the binary
# (JUCE 8's moduleinfo.json, which hosts read to scan faster).
source "$build/artefacts.sh"
files_under "$KESTROVA_VST3" >"$scratch/built-bundle"
files_under "$prefix/lib/vst3/$(basename "$KESTROVA_VST3")" >"$scratch/installed-bundle"
check_same_files "the installed module's bundle" "$scratch/built-bundle" "$scratch/installed-bundle"

desktop-file-validate "$prefix"/share/applications/*.desktop || fail "the desktop entry is not valid"
appstreamcli validate --no-net --pedantic "$prefix"/share/metainfo/*.metainfo.xml >"$scratch/appstream" 2>&1
remarks=$(grep -E '^[EWIP]: ' "$scratch/appstream")
[ -z "$remarks" ] || fail "appstreamcli's remarks on the metainfo:"$'\n'"$remarks"

for command in kestrova-render kestrova-app; do
    check_man_page "$prefix/bin/$command" "$prefix/share/man/man1/$command.1"
done

# A home of its own, so that nothing the user installed counts: the module and the demo
# session come from the prefix. Started by name through PATH, in a folder of the user's, as a
# user types it.
mkdir "$scratch/home" "$scratch/work"
if (cd "$scratch/work" && HOME=$scratch/home XDG_DATA_HOME='' PATH="$prefix/bin:$PATH" kestrova-render --quiet \
    --session demo --seconds 1 demo.wav) >"$scratch/summary" 2>"$scratch/errors"; then
    grep -q "left 200.000 Hz, right 220.000 Hz" "$scratch/summary" || fail "the demo's first second: $(cat "$scratch/summary")"
else
    fail "the installed kestrova-render: $(cat "$scratch/errors")"
fi

finish
