# Checks shared by the release tests (sourced). Each failure is printed and counted; finish
# exits with the count's verdict.
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

finish() {
    [ "$failures" -eq 0 ] && echo "all checks passed"
    exit $((failures > 0))
}

# Files under a prefix as the lists write them: relative, sorted, folders left out.
files_under() {
    (cd "$1" && find . -type f -o -type l) | sed 's#^\./##' | LC_ALL=C sort
}

# The lists of files (tests/release/installed-files.txt, tests/package/*-files.txt) hold one
# path a line; lines starting with # are comments. A path followed by this mark names a file
# that only some builds make (JUCE 8 writes a VST3 bundle's moduleinfo.json, 7.0.5 does not):
# it may be there or not, where every other path must be.
if_built_mark=' (if built)'

# The paths of a list, its marks kept.
listed_files() {
    grep -v '^#' "$1"
}

# The files an install must hold: the list's, and the sessions of the source tree.
expected_files() {
    local source=$1 prefix_in_list=${2:-}
    {
        listed_files "$source/tests/release/installed-files.txt"
        (cd "$source/sessions" && ls -- *.kses) | sed 's#^#share/kestrova/sessions/#'
    } | sed "s#^#$prefix_in_list#" | LC_ALL=C sort
}

# The paths of a list of files with their marks taken off.
without_marks() {
    local path
    while IFS= read -r path; do
        echo "${path%"$if_built_mark"}"
    done
}

# Compares a list of files (as listed_files gives them, marks kept) with the sorted files found,
# and names every difference: a file listed without the mark and not found, a file found and not
# listed.
check_same_files() {
    local what=$1 expected=$2 actual=$3
    local missing extra
    missing=$(grep -vF "$if_built_mark" "$expected" | LC_ALL=C sort | LC_ALL=C comm -23 - "$actual")
    extra=$(without_marks <"$expected" | LC_ALL=C sort | LC_ALL=C comm -13 - "$actual")
    [ -z "$missing" ] || fail "$what lacks:"$'\n'"$missing"
    [ -z "$extra" ] || fail "$what holds files no list names:"$'\n'"$extra"
}

# The options a program's --help lists (lines that start with two spaces and --).
help_options() {
    env -u DISPLAY "$1" --help | grep -oE '^  --[a-z-]+' | sed 's/^ *//' | LC_ALL=C sort -u
}

# The options a manual page describes (the tagged paragraphs of its OPTIONS section).
man_options() {
    sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$1" | grep -A1 '^\.TP' | grep -oE '^\.B[IR]? \\-\\-[a-z\\-]+' \
        | sed 's/^\.B[IR]* //; s/\\-/-/g' | LC_ALL=C sort -u
}

# A manual page lists exactly the options of its program's --help and renders without warnings.
check_man_page() {
    local program=$1 page=$2 name
    name=$(basename "$program")
    local differences
    differences=$(LC_ALL=C diff <(help_options "$program") <(man_options "$page"))
    [ -z "$differences" ] || fail "$name: --help (<) and $(basename "$page") (>) list different options:"$'\n'"$differences"

    local warnings
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings:"$'\n'"$warnings"
}
