#!/usr/bin/env bash
# Installs the package with apt-get into a clean Debian 12 root (a chroot) and uses it from the
# installed files only: lv2ls lists the plug-in, kestrova-render finds the installed module on
# its own and renders 200/220 Hz at -24 dBFS, and a session by name from the user's folder,
# kestrova-app --help runs and man shows the page.
# Purging it must leave none of its files, and the root as it was. Runs as root (through sudo).
#   install.sh PACKAGE.deb SOURCE_DIR
set -uo pipefail
package=$1 source=$2
source "$source/tests/release/checks.sh"

# A chroot needs root, as scripts/install-deps.sh does.
[ "$(id -u)" -eq 0 ] || exec sudo "$0" "$@"

tarball=$("$source/tests/package/clean-root.sh") || { echo "no clean Debian root to install into"; exit 1; }
archives=$(dirname "$tarball")/apt-archives # the dependencies' packages, kept for the next run
uri=$(sed -n 's/.*KESTROVA_LV2_URI "\([^"]*\)".*/\1/p' "$source/cmake/Product.cmake")
[ -n "$uri" ] || fail "no LV2 URI in cmake/Product.cmake"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-install.XXXXXX")
root=$scratch/root

cleanup() {
    mountpoint -q "$root/proc" && umount "$root/proc"
    # Never follow a mount out of the root, should one be left.
    mountpoint -q "$root/proc" || rm -rf --one-file-system "$scratch"
}
trap cleanup EXIT

mkdir "$root" "$scratch/home"
tar -C "$root" -xf "$tarball"
chmod 755 "$root"
mount -t proc proc "$root/proc"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$package" "$root/tmp/"
mkdir -p "$archives" "$root/tmp/home"
find "$archives" -name '*.deb' -exec cp {} "$root/var/cache/apt/archives/" \;

in_root() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp/home LC_ALL=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

# The root's files and folders, less the package manager's records, caches and logs.
snapshot() {
    in_root find / -xdev \( -path /proc -o -path /tmp -o -path /var/cache -o -path /var/log \
        -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /etc/ld.so.cache \) -prune -o -print | LC_ALL=C sort
}

ls "$root"/var/lib/apt/lists/*_Packages >/dev/null 2>&1 || in_root apt-get update -qq
snapshot >"$scratch/before"

echo "=== apt-get install ./$(basename "$package")"
if ! in_root apt-get install -y -q "./tmp/$(basename "$package")" >"$scratch/apt.log" 2>&1; then
    cat "$scratch/apt.log"
    fail "apt-get could not install the package"
    finish
fi
cp -n "$root"/var/cache/apt/archives/*.deb "$archives/" 2>/dev/null

grep -qxF "$uri" <<<"$(in_root lv2ls)" || fail "lv2ls does not list $uri"

if in_root kestrova-render --quiet /tmp/out.wav >"$scratch/summary" 2>"$scratch/errors"; then
    grep -q "left 200.000 Hz, right 220.000 Hz" "$scratch/summary" || fail "kestrova-render's frequencies: $(cat "$scratch/summary")"
    grep -q "peak: -24.00 dBFS" "$scratch/summary" || fail "kestrova-render's level: $(cat "$scratch/summary")"
else
    fail "kestrova-render without --plugin: $(cat "$scratch/errors")"
fi

grep -q "^usage: kestrova-app" <<<"$(in_root kestrova-app --help)" || fail "kestrova-app --help"
# A session by name, from a folder of the user's: the installed sessions are found.
in_root sh -c 'cd /tmp/home && kestrova-render --quiet --session demo --seconds 1 demo.wav' >"$scratch/summary" 2>"$scratch/errors" \
    || fail "kestrova-render --session demo in the user's folder: $(cat "$scratch/errors")"
# Outputs are read whole before they are searched: grep -q stops reading at its match, which
# would end a long writer by SIGPIPE and fail the pipeline.
grep -q "kestrova-render - render" <<<"$(in_root env MANWIDTH=80 man -P cat kestrova-render 2>&1)" \
    || fail "man kestrova-render does not show the page"

in_root dpkg-query -L kestrova >"$scratch/owned"
in_root apt-get purge -y -q --autoremove kestrova >"$scratch/apt.log" 2>&1 || fail "apt-get purge: $(cat "$scratch/apt.log")"
left=$(while read -r path; do [ -e "$root$path" ] && [ ! -d "$root$path" ] && echo "$path"; done <"$scratch/owned")
[ -z "$left" ] || fail "purging left the package's files:"$'\n'"$left"
snapshot >"$scratch/after"
changed=$(LC_ALL=C diff "$scratch/before" "$scratch/after")
[ -z "$changed" ] || fail "installing and purging changed the root (< before, > after):"$'\n'"$changed"

finish
