#!/usr/bin/env bash
# The built Kestrova.lv2 against the LV2 specifications, with the LV2 project's own validator
# (lv2_validate, from Debian's lv2-dev): every Turtle file of the bundle, no warning, and no error
# but one that is kept on purpose:
#
#   the preset parameter is marked lv2:enumeration, a port property, which the schema allows on
#   ports only. LV2 hosts read it on parameters all the same (lilv-based jalv and JUCE's LV2
#   hosting): without it they show the preset's numbers instead of its names.
#
#   validate_bundle.sh <built Kestrova.lv2>
set -uo pipefail
bundle=$1
files=("$bundle"/*.ttl)
[ -f "${files[0]}" ] || { echo "FAIL: no Turtle file in $bundle"; exit 1; }

report=$(lv2_validate "${files[@]}" 2>&1)
status=$?
lv2=http://lv2plug.in/ns/lv2core#

# Each finding on one line: what, subject, predicate, object.
findings=$(awk '/^(error|warning):|^Found/ { if (finding != "") print finding; finding = "" }
    /^(error|warning):/ { finding = $0; next }
    finding != "" && NF { sub (/^[ \t]+/, ""); finding = finding " | " $0 }' <<<"$report")
kept="error: Subject not in domain <${lv2}Port> \\| [^|]*:preset \\| ${lv2}portProperty \\| ${lv2}enumeration"
unexpected=$(grep -v -x -E "$kept" <<<"$findings")
errors=$(sed -n 's/^Found \([0-9]*\) errors.*/\1/p' <<<"$report")

if [ -n "$unexpected" ] || [ -z "$errors" ] || [ "$errors" -ne "$(grep -c -x -E "$kept" <<<"$findings")" ]; then
    echo "FAIL: lv2_validate (exit $status) on ${files[*]##*/}:"
    echo "${unexpected:-$report}"
    exit 1
fi
grep '^Found' <<<"$report"
