#!/bin/bash
# Checks the packages that cpack made: what the Debian package, the
# Windows zip and the Windows installer hold, and conversions of examples/
# with the programs taken out of each. The zip's anemconv-cli.exe runs under
# Wine (WINEPREFIX from the environment) and must write the same .log files
# as the Debian package's anemconv-cli, byte for byte. The installer
# installs into that Wine prefix without a question, and its uninstaller
# takes everything away again. Run from the top of the source tree.
#
#   tests/package_test.sh DEB ZIP INSTALLER [WINDOW_TESTS]
#
# With WINDOW_TESTS (the Windows build's window_tests.exe), the zip's
# anemconv.exe converts the examples too, on a virtual display, each .log
# byte for byte that of the zip's anemconv-cli.exe.
set -u
deb=$1
zip=$2
installer=$3
window_tests=${4:-}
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
# The README of Windows users: how to start, install, and use the command
# line with its wildcards, and no build steps of Linux.
readme=$top/README.txt
check "holds the README for Windows" cmp -s win/README.txt "$readme"
check "and not the README of the sources" test ! -e "$top/README.md"
for topic in "Installing" "/S" "Start menu" "Command Prompt" "Wildcards" '*.bny' "--help"; do
  check "which tells of $topic" grep -qF -- "$topic" "$readme"
done
check "and of no build step" test -z "$(grep -iE 'cmake|apt |sudo|bash|ninja|\.sh\b|/usr/' "$readme")"
for named in $(grep -oE '(docs|examples)\\[A-Za-z0-9_.-]+' "$readme" | tr '\\' / | sort -u); do
  check "and $named, which it names, is there" test -f "$top/$named"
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

echo "== the Windows installer $installer"
# Wine would give the Start-menu entry and the association to this
# machine's desktop as well.
export WINEDLLOVERRIDES=winemenubuilder.exe=d WINEDEBUG=-all
product_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\anemconv"
classes="HKLM\\Software\\Classes"
installed=$WINEPREFIX/drive_c/Program\ Files/anemconv
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$product.lnk"
in_program_files='"C:\Program Files\anemconv'
# The lines that `reg query` prints of a key and its values, with LF ends;
# its exit status, 1 for a missing key.
query() {  # query KEY [reg query option]...
  wine reg query "$@" > "$work/query.txt" 2> /dev/null
  local status=$?
  tr -d '\r' < "$work/query.txt" > "$work/registry.txt"
  return $status
}
has_value() {  # has_value NAME TYPE VALUE: a value of the key queried last
  grep -qxF "    $1    $2    $3" "$work/registry.txt"
}
wine "$installer" /S
check "installs without a question" test $? -eq 0
for file in $(cd "$top" && find . -type f | sed 's|^\./||'); do
  check "puts $file under Program Files" cmp -s "$top/$file" "$installed/$file"
done
check "with its uninstaller" test -f "$installed/uninstall.exe"
check "adds the window to the Start menu" test -s "$shortcut"
query "$classes\\.bny" /ve
check ".bny files take its type" has_value "(Default)" REG_SZ anemconv.bny
query "$classes\\anemconv.bny\\shell\\open\\command" /ve
window_command="$in_program_files\\anemconv.exe\" \"%1\""
check "which opens them in the window" has_value "(Default)" REG_SZ "$window_command"
query "$classes\\Applications\\anemconv.exe\\shell\\open\\command" /ve
check "\"Open with\" offers the window for other files" \
  has_value "(Default)" REG_SZ "$window_command"
query "$product_key"
check "lists it among the installed apps, by name" has_value DisplayName REG_SZ "$product"
check "with its version" has_value DisplayVersion REG_SZ "$version"
check "and publisher" has_value Publisher REG_SZ "anemconv developers"
uninstaller="$in_program_files\\uninstall.exe\""
check "and the uninstaller" has_value UninstallString REG_SZ "$uninstaller"
check "that runs without a question too" has_value QuietUninstallString REG_SZ "$uninstaller /S"
# A double click, as Explorer gives it: `start` asks the shell what opens
# the file. The window converts it as a user who has chosen no type yet,
# and waits on its report until the virtual display ends, which ends it.
# Wine keeps a session's display: the one that the installer began, with
# none, ends first.
mkdir "$work/clicked"
cp examples/zelnar-uvw.bny "$work/clicked/run1.bny"
timeout 60 wineserver -w
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  wine reg delete "HKCU\\Software\\anemconv" /f > /dev/null 2>&1
  wine start /unix "$1" && for _ in $(seq 1 600); do [ -e "$2" ] && exit; sleep 0.1; done' _ \
  "$work/clicked/run1.bny" "$work/clicked/run1.log" > /dev/null 2>&1
check "a double click on a .bny file converts it in the window" \
  cmp -s "$work/linux/zelnar-uvw.log" "$work/clicked/run1.log"
timeout 60 wineserver -w
mkdir "$work/installed"
cp examples/zelnar-uvw.bny "$work/installed/"
(cd "$work/installed" && wine "C:\\Program Files\\anemconv\\anemconv-cli.exe" zelnar-uvw.bny) \
  > /dev/null
check "the installed anemconv-cli.exe converts an example" test $? -eq 0
check "as the Linux program does" cmp -s "$work/linux/zelnar-uvw.log" "$work/installed/zelnar-uvw.log"

# The uninstaller runs a copy of itself, so that it can remove itself, and
# returns at once: it is done when the folder has gone, last.
wine "$installed/uninstall.exe" /S
check "the uninstaller starts without a question" test $? -eq 0
for _ in $(seq 1 600); do
  [ -e "$installed" ] || break
  sleep 0.1
done
check "and removes the folder under Program Files" test ! -e "$installed"
check "and the Start-menu entry" test ! -e "$shortcut"
for key in "$classes\\.bny" "$classes\\anemconv.bny" "$classes\\Applications\\anemconv.exe" \
  "$product_key"; do
  query "$key"
  check "and the key $key" test $? -eq 1
done

checks_done
