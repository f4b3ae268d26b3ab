#!/usr/bin/env bash
# Prints the path of a tarball of a clean Debian 12 root (debootstrap's minbase, with the tools
# the install test runs inside it: lv2ls and man), made on first use and kept in the user's cache
# folder, so that a fresh clone does not fetch it again. Needs root.
#   KESTROVA_DEBIAN_MIRROR   where debootstrap fetches from (default: Debian's own mirror)
set -euo pipefail

cache=${XDG_CACHE_HOME:-$HOME/.cache}/kestrova
tarball=$cache/debian-bookworm-root.tar
mirror=${KESTROVA_DEBIAN_MIRROR:-http://deb.debian.org/debian}

if [ -s "$tarball" ]; then
    echo "$tarball"
    exit 0
fi

mkdir -p "$cache"
root=$(mktemp -d "$cache/root.XXXXXX")
chmod 755 "$root" # the root folder of the system to be
trap 'rm -rf --one-file-system "$root"' EXIT

echo "Making a clean Debian 12 root with debootstrap (once; kept in $cache)" >&2
debootstrap --variant=minbase --include=lilv-utils,man-db bookworm "$root" "$mirror" >&2
chroot "$root" apt-get update -qq >&2 # the package lists, so that installing needs no update
chroot "$root" apt-get clean
tar -C "$root" -cf "$tarball.partial" .
mv "$tarball.partial" "$tarball"
echo "$tarball"
