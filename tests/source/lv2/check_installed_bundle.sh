#!/usr/bin/env bash
# The built Kestrova.lv2 installed into an LV2 folder of its own and read with Debian's LV2 tools,
# as LV2 hosts read it: lv2ls and lv2info (lilv) find the plug-in under its permanent URI, the
# same from any folder, with its ports and presets; serdi (serd) parses every Turtle file; and the
# plug-in declares its four parameters with their labels, ranges, defaults and preset names, a
# release version, its licence, and no empty links.
#
#   check_installed_bundle.sh <built Kestrova.lv2> <permanent URI> <LV2 minor version> <LV2 micro version>
set -uo pipefail

bundle=$1
uri=$2
minor_version=$3
micro_version=$4
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

expect_equal() { # what, actual, expected
    if [ "$2" != "$3" ]; then
        fail "$1: got '$2', expected '$3'"
    fi
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

install_into() {
    mkdir -p "$1"
    cp -R "$bundle" "$1/Kestrova.lv2"
}

# A relative URI would resolve against the install folder: two installs must agree.
for folder in "$scratch/first" "$scratch/second/lv2"; do
    install_into "$folder"
    expect_equal "lv2ls with LV2_PATH=$folder" "$(LV2_PATH="$folder" lv2ls)" "$uri"
done

export LV2_PATH="$scratch/first"
installed="$LV2_PATH/Kestrova.lv2"

info=$(lv2info "$uri") || fail "lv2info $uri failed"
grep -q "^[[:space:]]*Name:[[:space:]]*Kestrova$" <<<"$info" || fail "lv2info shows no name Kestrova"
grep -q "^[[:space:]]*Author:[[:space:]]*Halvren$" <<<"$info" || fail "lv2info shows no author Halvren"
grep -q "Bundle:[[:space:]]*file://$installed/$" <<<"$info" || fail "lv2info does not read the installed bundle"

# The ports, in index order: "symbol type direction" from lv2info's port sections.
ports=$(awk '
    /^\tPort [0-9]+:/ { if (symbol != "") print symbol, kind, direction; symbol = kind = direction = "" }
    /Symbol:/ { symbol = $2 }
    /(Type:)?[ \t]+http.*#(AudioPort|AtomPort|ControlPort)$/ { sub (/.*#/, "", $NF); kind = $NF }
    /#(InputPort|OutputPort)$/ { sub (/.*#/, "", $NF); direction = $NF }
    END { if (symbol != "") print symbol, kind, direction }' <<<"$info")
expected_ports="audio_out_1 AudioPort OutputPort
audio_out_2 AudioPort OutputPort
in AtomPort InputPort
out AtomPort OutputPort
latency ControlPort OutputPort
freeWheeling ControlPort InputPort
enabled ControlPort InputPort"
expect_equal "ports listed by lv2info" "$ports" "$expected_ports"

for ttl in "$installed"/*.ttl; do
    serdi -q -i turtle -o ntriples "$ttl" >/dev/null || fail "serdi cannot parse $(basename "$ttl")"
    # An empty link names the Turtle file itself.
    grep -n "<>" "$ttl" && fail "$(basename "$ttl") has an empty link <>"
done

# Hosts list the presets of the bundle: JUCE's "Default" and the preset box's three.
presets=$(awk '/^\tPresets:/ { listing = 1; next } /^\t[A-Z]/ { listing = 0 } listing && NF { sub (/^[ \t]+/, ""); print }' <<<"$info" | sort)
expected_presets="Default
Focus (Beta 20 Hz)
Meditation (Theta 6 Hz)
Relaxation (Alpha 10 Hz)"
expect_equal "presets listed by lv2info" "$presets" "$expected_presets"

triples=$(serdi -q -i turtle -o ntriples "$installed/dsp.ttl")

# The lexical form of each object of a subject (<uri> or _:blank) and a predicate, one per line.
objects() {
    awk -v s="$1" -v p="<$2>" '$1 == s && $2 == p {
        object = substr ($0, length ($1) + length ($2) + 3)
        sub (/ \.$/, "", object)
        if (object ~ /^"/) { sub (/^"/, "", object); sub (/"(\^\^<[^>]*>)?$/, "", object) }
        print object }' <<<"$triples"
}

lv2=http://lv2plug.in/ns/lv2core#
rdfs=http://www.w3.org/2000/01/rdf-schema#
rdf=http://www.w3.org/1999/02/22-rdf-syntax-ns#
patch=http://lv2plug.in/ns/ext/patch#
doap=http://usefulinc.com/ns/doap#

# id, label, minimum, maximum, default
while IFS='|' read -r id label minimum maximum default; do
    parameter="<$uri:$id>"
    expect_equal "$id type" "$(objects "$parameter" "${rdf}type")" "<${lv2}Parameter>"
    expect_equal "$id label" "$(objects "$parameter" "${rdfs}label")" "$label"
    expect_equal "$id minimum" "$(objects "$parameter" "${lv2}minimum")" "$minimum"
    expect_equal "$id maximum" "$(objects "$parameter" "${lv2}maximum")" "$maximum"
    expect_equal "$id default" "$(objects "$parameter" "${lv2}default")" "$default"
    objects "<$uri>" "${patch}writable" | grep -qxF "$parameter" || fail "$id is not patch:writable"
done <<'TABLE'
preset|Preset|0|2|0
baseFreq|Tone (Hz)|100|500|200
binauralFreq|Binaural (Hz)|0.5|40|20
levelDb|Level (dB)|-60|0|-24
TABLE

# LV2 reads minor version 0, or an odd minor or micro version, as a development build.
minor=$(objects "<$uri>" "${lv2}minorVersion")
micro=$(objects "<$uri>" "${lv2}microVersion")
expect_equal "LV2 minor version" "$minor" "$minor_version"
expect_equal "LV2 micro version" "$micro" "$micro_version"
if ! [[ $minor =~ ^[0-9]+$ && $micro =~ ^[0-9]+$ ]] || [ "$minor" -eq 0 ] || [ $((minor % 2)) -ne 0 ] || [ $((micro % 2)) -ne 0 ]; then
    fail "version $minor.$micro is a development version"
fi

expect_equal "licence" "$(objects "<$uri>" "${doap}license")" "<https://spdx.org/licenses/GPL-3.0-or-later>"

expect_equal "parameters the host may set" "$(objects "<$uri>" "${patch}writable" | wc -l)" "4"

# The preset's scale points: the value a host sends for each name is the choice's index.
points=$(objects "<$uri:preset>" "${lv2}scalePoint" | while read -r node; do
    echo "$(objects "$node" "${rdf}value") $(objects "$node" "${rdfs}label")"
done | sort)
expected_points="0 Focus (Beta 20 Hz)
1 Relaxation (Alpha 10 Hz)
2 Meditation (Theta 6 Hz)"
expect_equal "preset scale points" "$points" "$expected_points"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi

echo "lv2ls, lv2info and serdi read $uri from $installed"
