#!/bin/bash
# Checks the packages that cpack made: what the Debian package and the
# Windows zip hold, and conversions of examples/ with the programs taken out
# of each. The zip's anemconv-cli.exe runs under Wine (WINEPREFIX from the
# environment) and must write the same .log files as the Debian package's
# anemconv-cli, byte for byte. Run from the top of the source tree.
#
#   tests/package_test.sh DEB ZIP [WINDOW_TESTS]
#
# With WINDOW_TESTS (the Windows build's window_tests.exe), the zip's
# anemconv.exe converts the examples too, on a virtual display, each .log
# byte for byte that of the zip's anemconv-cli.exe.
set -u
deb=$1
zip=$2
window_tests=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/check.sh"
has_line() {  # has_line FILE LINE
  grep -qxF -- "$2" "$1"
}
has_records() {  # has_records REPORT NAME N: a report of N > 0 records for NAME
  test "$3" -gt 0 && has_line "$1" "$2: Decoded $3 records"
}

examples=($(git ls-files examples))
version=$(dpkg-deb -f "$deb" Version)

echo "== the Debian package $deb"
dpkg-deb -I "$deb" > "$work/info.txt"
check "is the package anemconv" grep -qx ' Package: anemconv' "$work/info.txt"
check "depends on the C library and Qt Widgets, found from the programs" \
  grep -qE '^ Depends: .*libc6 .*libqt6widgets6' "$work/info.txt"
check "has the project version" grep -qxE ' Version: [0-9]+\.[0-9]+\.[0-9]+' "$work/info.txt"
check "has a maintainer" grep -q '^ Maintainer: .* <.*@.*>$' "$work/info.txt"
check "has a section" grep -qx ' Section: science' "$work/info.txt"
# The product is called as the window's caption calls it, everywhere.
product="Tresk Anemometer Binary to ASCII Converter"
check "has a description that names the product" grep -q "^ Description: $product" "$work/info.txt"

dpkg-deb -c "$deb" | awk '{ print $6 }' > "$work/contents.txt"
for path in usr/bin/anemconv usr/bin/anemconv-cli \
  usr/share/man/man1/anemconv.1.gz usr/share/man/man1/anemconv-cli.1.gz \
  usr/share/applications/anemconv.desktop usr/share/mime/packages/anemconv.xml \
  usr/share/icons/hicolor/scalable/apps/anemconv.svg usr/share/icons/hicolor/32x32/apps/anemconv.png \
  usr/share/doc/anemconv/README.md $(git ls-files docs | sed 's|^|usr/share/doc/anemconv/|'); do
  check "holds /$path" has_line "$work/contents.txt" "./$path"
done

root=$work/root
dpkg -x "$deb" "$root"
share=$root/usr/share
desktop-file-validate "$share/applications/anemconv.desktop" > "$work/desktop.txt" 2>&1
check "the desktop entry is valid" test $? -eq 0
check "and draws neither warning nor hint" test ! -s "$work/desktop.txt"
check "and names the product" has_line "$share/applications/anemconv.desktop" "Name=$product"
check "and opens Zelnar files" \
  has_line "$share/applications/anemconv.desktop" "MimeType=application/x-zelnar-bny;"
mkdir -p "$work/mime/packages"
cp "$share/mime/packages/anemconv.xml" "$work/mime/packages/"
XDG_DATA_DIRS=$work update-mime-database "$work/mime" 2> "$work/mime.err"
check "the MIME type file gives *.bny that type" \
  has_line "$work/mime/globs2" "50:application/x-zelnar-bny:*.bny"
check "and reads without complaint" test ! -s "$work/mime.err"
for page in anemconv anemconv-cli; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/man1/$page.1.gz" > "$work/$page.txt" \
    2> "$work/$page.err"
  check "the manual page of $page formats without warnings" test ! -s "$work/$page.err"
done
"$root/usr/bin/anemconv-cli" --help | grep -oE -- '--[a-z-]+' | sort -u > "$work/options.txt"
while read -r option; do
  check "its anemconv-cli page tells of $option" grep -qF -- "$option" "$work/anemconv-cli.txt"
done < "$work/options.txt"
# The Python module, for Debian's python3: it reads an example as the
# package's command line converts it.
module=usr/lib/python3/dist-packages/anemconv
check "holds the Python module" has_line "$work/contents.txt" "./$module/__init__.py"
check "and its extension for python3" \
  grep -qxE "\./$module/_anemconv\.cpython-3[0-9]+-[a-z0-9_]+-linux-gnu\.so" "$work/contents.txt"
check "recommends what the module needs" \
  grep -qx ' Recommends: python3, python3-numpy, python3-pandas' "$work/info.txt"
example=$(git ls-files examples | grep -m1 '\.bny$')
mkdir "$work/module"
records=$(PYTHONPATH=$root/usr/lib/python3/dist-packages /usr/bin/python3 -c \
  'import sys, anemconv; print(len(anemconv.read(sys.argv[1])))' "$example")
check "the installed module reads $example" \
  test "$("$root/usr/bin/anemconv-cli" --output-dir "$work/module" "$example" | sed -E 's/.*Decoded ([0-9]+) records/\1/')" = "$records"
check "the window program says the package version" \
  test "$("$root/usr/bin/anemconv" --version)" = "anemconv $version"
check "the command line says the package version" \
  test "$("$root/usr/bin/anemconv-cli" --version)" = "anemconv-cli $version"

# Converts copies of the examples in one folder; the report is that of
# anemconv-cli with its line ends made LF.
mkdir "$work/linux" "$work/windows"
cp "${examples[@]}" "$work/linux/"
cp "${examples[@]}" "$work/windows/"
names=($(cd "$work/linux" && ls))
(cd "$work/linux" && "$root/usr/bin/anemconv-cli" "${names[@]}") > "$work/linux.txt"
check "the installed anemconv-cli converts the examples" test $? -eq 0
for name in "${names[@]}"; do
  log=$work/linux/${name%.*}.log
  check "and writes ${name%.*}.log beside $name" test -s "$log"
  records=$(($(wc -l < "$log") - 1))
  check "and reports its $records records, more than none" \
    has_records "$work/linux.txt" "$name" "$records"
done

echo "== the Windows zip $zip"
unzip -q "$zip" -d "$work/zip"
top=$work/zip/anemconv-$version-win64
exe=$top/anemconv-cli.exe
check "holds anemconv-cli.exe" test -f "$exe"
check "holds the README" cmp -s README.md "$top/README.md"
for link in $(grep -oE '\]\(docs/[^)]*\)' README.md | sed -E 's/^..//; s/.$//' | sort -u); do
  check "and $link, which the README links to" cmp -s "$link" "$top/$link"
done
for example in "${examples[@]}"; do
  check "holds $example" cmp -s "$example" "$top/$example"
done
x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' > "$work/dlls.txt"
check "the .exe needs only DLLs of Windows itself" \
  test -s "$work/dlls.txt" -a -z "$(grep -viE '^(kernel32|msvcrt|ucrtbase|api-ms-win-.*)\.dll$' "$work/dlls.txt")"
window=$top/anemconv.exe
check "holds the window anemconv.exe" test -f "$window"
x86_64-w64-mingw32-objdump -p "$window" | sed -n 's/^\s*DLL Name: //p' > "$work/window-dlls.txt"
check "the window needs only DLLs of Windows itself" \
  test -s "$work/window-dlls.txt" -a -z "$(grep -viE '^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|advapi32|msvcrt|ucrtbase|api-ms-win-.*)\.dll$' "$work/window-dlls.txt")"
check "and carries its manifest of common controls 6" \
  grep -qa 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "$window"
check "and its version" grep -qx "$version" <(x86_64-w64-mingw32-strings -el "$window")
if [ -n "$window_tests" ]; then
  WINEDEBUG=-all xvfb-run -a -s "-screen 0 1024x768x24" wine "$window_tests" "$window" "$exe" \
    "$top/examples" --gtest_filter='*ConvertsEachExample*' --gtest_brief=1 > "$work/window.txt" 2>&1
  status=$?
  check "its anemconv.exe converts the examples as anemconv-cli.exe does" test $status -eq 0
  [ $status -eq 0 ] || cat "$work/window.txt"
fi
(cd "$work/windows" && WINEDEBUG=-all wine "$exe" "${names[@]}") | tr -d '\r' > "$work/windows.txt"
check "anemconv-cli.exe converts the examples under Wine" test "${PIPESTATUS[0]}" -eq 0
check "and reports what the Linux program reports" cmp -s "$work/linux.txt" "$work/windows.txt"
for name in "${names[@]}"; do
  log=${name%.*}.log
  check "and writes $log as the Linux program does" cmp -s "$work/linux/$log" "$work/windows/$log"
done

checks_done
