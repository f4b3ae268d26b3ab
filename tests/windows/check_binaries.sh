#!/usr/bin/env bash
# The Windows plug-ins and programs as Windows sees them: each carries the version resource
# (company, product, version, and the fixed file version VERSION.0) and imports only DLLs that
# Windows itself provides, so nothing else has to be installed beside them.
#   check_binaries.sh <version MAJOR.MINOR.PATCH> <wrestool> <mingw objdump> <plug-in DLL or program.exe>...
set -uo pipefail
version=$1 wrestool=$2 objdump=$3
shift 3
IFS=. read -r major minor patch <<<"$version"
# VS_FIXEDFILEINFO's file and product versions: MAJOR << 16 | MINOR, then PATCH << 16 | 0, each twice.
fixed_version=$(printf '%08x %08x' $((major << 16 | minor)) $((patch << 16)))

system_dlls=" advapi32.dll comctl32.dll comdlg32.dll crypt32.dll d2d1.dll dwmapi.dll dwrite.dll dxgi.dll \
gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll opengl32.dll rpcrt4.dll setupapi.dll \
shell32.dll shlwapi.dll user32.dll version.dll winmm.dll wininet.dll ws2_32.dll wsock32.dll "
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The value that follows a key among the resource's UTF-16 strings.
string_value() {
    strings -el "$resource" | awk -v key="$1" 'found { print; exit } $0 == key { found = 1 }'
}

check_version_resource() {
    local file=$1 description=$2 key expected
    resource=$(mktemp)
    "$wrestool" -x --raw --type=version "$file" >"$resource"
    for pair in "CompanyName=Halvren" "FileDescription=$description" "ProductName=Kestrova" \
        "FileVersion=$version" "ProductVersion=$version"; do
        key=${pair%%=*} expected=${pair#*=}
        [ "$(string_value "$key")" = "$expected" ] \
            || fail "$file: $key is '$(string_value "$key")', expected '$expected'"
    done
    # VS_FIXEDFILEINFO: its signature, the structure version, then file and product versions.
    local fixed
    fixed=$(od -An -v -tx4 "$resource" | tr -s ' \n' '  ' | grep -o 'feef04bd [0-9a-f]* [0-9a-f]* [0-9a-f]* [0-9a-f]* [0-9a-f]*')
    [ "$(cut -d' ' -f3-6 <<<"$fixed")" = "$fixed_version $fixed_version" ] \
        || fail "$file: the fixed versions are '$fixed', expected $version.0 for file and product"
    rm -f "$resource"
}

check_imports() {
    local file=$1 dll
    for dll in $("$objdump" -p "$file" | awk '/DLL Name:/ { print tolower ($3) }'); do
        [[ $system_dlls == *" $dll "* ]] || fail "$file imports $dll, which Windows does not provide"
    done
}

for binary in "$@"; do
    case $binary in
        *kestrova-render.exe) check_version_resource "$binary" "Kestrova session renderer" ;;
        *) check_version_resource "$binary" "Kestrova" ;;
    esac
    check_imports "$binary"
done

[ "$failures" -eq 0 ] && echo "version resources and imports as expected: $*"
exit $((failures > 0))
