#!/usr/bin/env bash
# Writes the Debian changelog entry of one release from CHANGELOG.md (on stdin):
#   changelog.sh VERSION MAINTAINER <CHANGELOG.md
set -euo pipefail
version=$1 maintainer=$2
section=$(awk -v heading="## [$version] - " 'index($0, heading) == 1 { found = 1; print; next } found && /^## / { exit } found' -)
date=$(head -1 <<<"$section" | sed 's/.* - //')
[ -n "$date" ] || { echo "CHANGELOG.md has no release $version" >&2; exit 1; }

echo "kestrova ($version) stable; urgency=medium"
echo
# Items become Debian's "  * " entries, their continuation lines indented under them; headings go.
tail -n +2 <<<"$section" | awk '/^- / { print "  * " substr($0, 3); next } /^  / { print "  " $0; next } /^[^#]/ { print "  * " $0 }'
echo
echo " -- $maintainer  $(LC_ALL=C date -u -R -d "$date")"
