#!/usr/bin/env bash
# Makes the Windows installer from a staged Windows folder (the one scripts/package-windows.sh
# zips) with NSIS: its files go where packaging/windows/Kestrova.nsi says, the uninstaller removes
# exactly those. Every file of the folder is installed except INSTALL.txt, the zip's notes on
# installing by hand:
#   Kestrova.vst3/...   into the common VST3 folder (C:\Program Files\Common Files\VST3)
#   CLAP/...            into the common CLAP folder (C:\Program Files\Common Files\CLAP)
#   anything else       into the install folder (C:\Program Files\Kestrova)
#
#   scripts/make-windows-installer.sh FOLDER VERSION OUTPUT.exe
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
staged=$(cd "$1" && pwd) version=$2 output=$(realpath -m "$3")

"$source/scripts/install-deps.sh" nsis icoutils >&2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Where a staged file is installed, as an NSIS path.
target_of() {
    local windows=${1//\//\\}
    case $1 in
        Kestrova.vst3/*) echo "\$COMMONFILES64\\VST3\\$windows" ;;
        CLAP/*) echo "\$COMMONFILES64\\$windows" ;;
        *) echo "\$INSTDIR\\$windows" ;;
    esac
}

# The install steps into FILES, the uninstall steps into UNFILES: each file deleted, then each
# folder made for them removed when empty, the deepest first. The install folder itself is left to
# the script, which removes it after the uninstaller.
write_file_steps() {
    local file target folder current=""
    : >"$work/folders"
    while IFS= read -r file; do
        target=$(target_of "$file")
        folder=${target%\\*}
        [ "$folder" = "$current" ] || echo "SetOutPath \"$folder\"" >>"$work/files.nsh"
        current=$folder
        echo "File \"$file\"" >>"$work/files.nsh"
        echo "Delete \"$target\"" >>"$work/unfiles.nsh"
        while [ "$folder" != '$INSTDIR' ] && [ "$folder" != '$COMMONFILES64' ]; do
            echo "$folder" >>"$work/folders"
            folder=${folder%\\*}
        done
    done < <(cd "$staged" && find . -type f ! -path ./INSTALL.txt | sed 's#^\./##' | LC_ALL=C sort)
    LC_ALL=C sort -u "$work/folders" | awk -F'\\' '{ print NF "\t" $0 }' | sort -rn -s -k1,1 | cut -f2- \
        | sed 's/.*/RMDir "&"/' >>"$work/unfiles.nsh"
}

write_file_steps
[ -s "$work/files.nsh" ] || { echo "no files in $staged" >&2; exit 1; }

# The icon of the installer, the uninstaller and the Apps & features entry, from the app's.
icons=$source/packaging/icons
icotool -c -o "$work/kestrova.ico" "$icons"/kestrova-{16,32,48}.png -r "$icons/kestrova-256.png"

mkdir -p "$(dirname "$output")"
(cd "$staged" && makensis -V2 -NOCD -DVERSION="$version" -DOUTFILE="$output" -DICON="$work/kestrova.ico" \
    -DFILES="$work/files.nsh" -DUNFILES="$work/unfiles.nsh" "$source/packaging/windows/Kestrova.nsi") >&2
