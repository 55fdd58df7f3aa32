#!/usr/bin/env bash
# Installs the built tree into a scratch prefix and checks what a desktop finds there:
# exactly the expected files, icons of the sizes their folders name, a launcher and
# AppStream metainfo that the freedesktop and AppStream validators accept, and a MIME
# type for ".qbk" logs that the MIME and launcher databases take up.
#
#   install_layout.sh CMAKE BUILD_DIR SOURCE_DIR
#
# Exits 77 (skipped) when, after every other check passed, a validator is missing.
set -euo pipefail

cmake=${1:?usage: install_layout.sh CMAKE BUILD_DIR SOURCE_DIR}
build=${2:?usage: install_layout.sh CMAKE BUILD_DIR SOURCE_DIR}
source=${3:?usage: install_layout.sh CMAKE BUILD_DIR SOURCE_DIR}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/usr

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
    fail "cmake --install failed: $(cat "$work/install.log")"

expected='bin/quillbook
share/applications/io.github.quillbook.Quillbook.desktop
share/icons/hicolor/128x128/apps/io.github.quillbook.Quillbook.png
share/icons/hicolor/16x16/apps/io.github.quillbook.Quillbook.png
share/icons/hicolor/22x22/apps/io.github.quillbook.Quillbook.png
share/icons/hicolor/24x24/apps/io.github.quillbook.Quillbook.png
share/icons/hicolor/256x256/apps/io.github.quillbook.Quillbook.png
share/icons/hicolor/32x32/apps/io.github.quillbook.Quillbook.png
share/icons/hicolor/48x48/apps/io.github.quillbook.Quillbook.png
share/icons/hicolor/64x64/apps/io.github.quillbook.Quillbook.png
share/icons/hicolor/scalable/apps/io.github.quillbook.Quillbook.svg
share/metainfo/io.github.quillbook.Quillbook.metainfo.xml
share/mime/packages/io.github.quillbook.Quillbook.xml'
actual=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
[ "$actual" == "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"

[ -x "$prefix/bin/quillbook" ] || fail "bin/quillbook is not executable"
cmp -s "$prefix/share/icons/hicolor/scalable/apps/io.github.quillbook.Quillbook.svg" \
    "$source/resources/icons/quillbook.svg" || fail "the scalable icon is not the program's SVG"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tx1 -j16 -N8 "$1" | tr -d ' \n'; }
check_png() { # SIZE HEX
    local file=$prefix/share/icons/hicolor/$1x$1/apps/io.github.quillbook.Quillbook.png
    [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ] ||
        fail "$1x$1 icon is not a PNG"
    [ "$(png_size "$file")" == "$2" ] || fail "$1x$1 icon has width and height $(png_size "$file")"
}
check_png 16 0000001000000010
check_png 22 0000001600000016
check_png 24 0000001800000018
check_png 32 0000002000000020
check_png 48 0000003000000030
check_png 64 0000004000000040
check_png 128 0000008000000080
check_png 256 0000010000000100

desktop=$prefix/share/applications/io.github.quillbook.Quillbook.desktop
grep -qx 'Exec=quillbook %f' "$desktop" || fail "the launcher does not run 'quillbook %f'"
grep -qx 'Icon=io.github.quillbook.Quillbook' "$desktop" || fail "the launcher names another icon"
grep -qx 'MimeType=application/x-quillbook-log;text/csv;' "$desktop" ||
    fail "the launcher does not offer itself for .qbk logs and CSV files"
mime=$prefix/share/mime/packages/io.github.quillbook.Quillbook.xml
cmp -s "$mime" "$source/resources/desktop/io.github.quillbook.Quillbook.xml" ||
    fail "the MIME package file is not the program's"

skipped=()
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the launcher"
else
    skipped+=(desktop-file-validate)
fi
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net \
        "$prefix/share/metainfo/io.github.quillbook.Quillbook.metainfo.xml" ||
        fail "appstreamcli rejects the metainfo"
else
    skipped+=(appstreamcli)
fi
if command -v xmllint >/dev/null 2>&1; then
    xmllint --noout "$mime" || fail "xmllint rejects the MIME package file"
else
    skipped+=(xmllint)
fi
# The databases a desktop reads, built from the prefix as the package's triggers build
# them from /usr/share: the type with its glob, comments and icon, and the launcher
# listed for it.
if command -v update-mime-database >/dev/null 2>&1; then
    # (the prefix as a data folder, or it warns that no program would look there)
    XDG_DATA_DIRS=$prefix/share update-mime-database "$prefix/share/mime" >"$work/mime.log" 2>&1 ||
        fail "update-mime-database failed: $(cat "$work/mime.log")"
    [ ! -s "$work/mime.log" ] || fail "update-mime-database complains: $(cat "$work/mime.log")"
    grep -qx 'application/x-quillbook-log:\*\.qbk' "$prefix/share/mime/globs" ||
        fail "the MIME database has no *.qbk glob: $(cat "$prefix/share/mime/globs")"
    grep -qx 'application/x-quillbook-log:io.github.quillbook.Quillbook' \
        "$prefix/share/mime/icons" || fail "the MIME database has no icon for the type"
    grep -qx 'application/x-quillbook-log text/plain' "$prefix/share/mime/subclasses" ||
        fail "the type is not a kind of text/plain"
    type_xml=$prefix/share/mime/application/x-quillbook-log.xml
    grep -q '<comment>Quillbook log</comment>' "$type_xml" || fail "no English comment"
    grep -q '<comment xml:lang="ja">Quillbook ログファイル</comment>' "$type_xml" ||
        fail "no Japanese comment"
else
    skipped+=(update-mime-database)
fi
if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$prefix/share/applications" ||
        fail "update-desktop-database failed"
    cache=$prefix/share/applications/mimeinfo.cache
    grep -qx 'application/x-quillbook-log=io.github.quillbook.Quillbook.desktop;' "$cache" ||
        fail "the launcher database lists no launcher for .qbk logs: $(cat "$cache")"
    grep -qx 'text/csv=io.github.quillbook.Quillbook.desktop;' "$cache" ||
        fail "the launcher database lists no launcher for CSV files"
else
    skipped+=(update-desktop-database)
fi
if [ ${#skipped[@]} -gt 0 ]; then
    echo "SKIP: not installed: ${skipped[*]}" \
        "(Debian: desktop-file-utils appstream libxml2-utils shared-mime-info)"
    exit 77
fi
echo "install layout, launcher, metainfo and MIME type: ok"
