#!/usr/bin/env bash
# Checks what a user installs: the manual page, cmake --install, the .deb
# and the .zip, made by tools/package.sh and taken apart again as a user's
# system would:
#   - the manual page passes groff's and mandoc's checks;
#   - cmake --install --strip puts the stripped program, its manual page,
#     the README, the examples and the shell completions under the prefix,
#     and bash, zsh and fish complete vop from there (tools/completion-tests.sh);
#   - the .deb has the project's version, computed dependencies and
#     Multi-Arch: foreign, lintian -I --pedantic says nothing about it, a
#     second build gives the same bytes, and, unpacked into a temporary root,
#     the vop in it shows its examples screen and does a replace, man renders
#     its page and the shells complete vop from its completion files;
#   - so does the ARM64 .deb, its vop run under qemu-user;
#   - the .zip holds vop.exe, the manual as text, the readme, the README and
#     the examples with CR LF line ends, and its vop.exe shows the version
#     screen under Wine.
# A part whose tools are missing says so and is skipped; on CI (CI set),
# where .ci/run installs them, a missing tool fails the run instead. The
# .zip part, like the other Windows tests, is skipped without mingw-w64 or
# Wine everywhere.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

have() { command -v "$1" >/dev/null 2>&1; }
fail() {
  echo "Package tests failed: $1"
  exit 1
}
# Whether every tool named is there; says what a part lacks when not. With
# "required" first, a missing tool fails the run on CI.
tools_for() {
  local required=no part tool
  if [ "$1" = required ]; then
    required=yes
    shift
  fi
  part=$1
  shift
  for tool in "$@"; do
    if ! have "$tool"; then
      [ "$required" = no ] || [ -z "${CI:-}" ] || fail "$tool is missing, which the $part needs"
      echo "-- $part skipped: $tool is not installed"
      return 1
    fi
  done
}

work=$(mktemp -d)
cleanup() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The bytes of console lines: each argument is one line, ended with CR LF.
crlf_lines() { printf '%s\r\n' "$@"; }

expect_file() {
  cmp -s "$1" "$2" || {
    echo "expected:"
    od -c "$1" | head -20
    echo "got:"
    od -c "$2" | head -20
    fail "$3"
  }
}

# The release as the build configured it, which everything must show.
cmake --preset release >/dev/null
cache_value() { sed -n "s/^$1:[A-Z]*=//p" build/release/CMakeCache.txt; }
version=$(cache_value CMAKE_PROJECT_VERSION)
short_version=$(cache_value CMAKE_PROJECT_VERSION_MAJOR).$(cache_value CMAKE_PROJECT_VERSION_MINOR)
release_date=$(sed -n 's/^set(VOP_RELEASE_DATE "\(.*\)")$/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project version in build/release/CMakeCache.txt"
[ -n "$release_date" ] || fail "no VOP_RELEASE_DATE in CMakeLists.txt"
manual=build/release/doc/vop.1

if tools_for required "manual page check" groff mandoc; then
  echo "-- manual page: groff -ww and mandoc -T lint"
  groff -man -ww -z "$manual" >"$work/groff.log" 2>&1 || true
  [ ! -s "$work/groff.log" ] || {
    cat "$work/groff.log"
    fail "groff warns about $manual"
  }
  mandoc -T lint "$manual" >"$work/mandoc.log" 2>&1 || true
  [ ! -s "$work/mandoc.log" ] || {
    cat "$work/mandoc.log"
    fail "mandoc warns about $manual"
  }
  grep -q "^\.TH VOP 1 [0-9-]* \"Vop $short_version\"" "$manual" || fail "the manual page's .TH line does not name Vop $short_version"
fi

# What the install puts beside the program, as in the source tree.
installed_texts=(
  "share/doc/vop/README.md:README.md"
  "share/doc/vop/examples/notes.txt:examples/notes.txt"
  "share/bash-completion/completions/vop:completions/vop.bash"
  "share/zsh/vendor-completions/_vop:completions/_vop"
  "share/fish/vendor_completions.d/vop.fish:completions/vop.fish"
)
# Checks the files installed under a prefix against the sources.
check_installed_texts() {
  local what=$1 prefix=$2 entry
  for entry in "${installed_texts[@]}"; do
    cmp -s "${entry#*:}" "$prefix/${entry%%:*}" || fail "$what put no ${entry%%:*} (${entry#*:}) under $prefix"
  done
}

echo "-- cmake --install --strip"
cmake --build --preset package-deb >/dev/null
cmake --install build/release --prefix "$work/prefix" --strip >/dev/null
[ -x "$work/prefix/bin/vop" ] || fail "cmake --install put no bin/vop under the prefix"
cmp -s "$manual" "$work/prefix/share/man/man1/vop.1" || fail "cmake --install put no share/man/man1/vop.1 under the prefix"
check_installed_texts "cmake --install" "$work/prefix"
if have readelf; then
  sections=$(readelf -S -W "$work/prefix/bin/vop")
  ! grep -q ' \.symtab ' <<<"$sections" || fail "cmake --install --strip left the symbol table in bin/vop"
  ! grep -q ' \.comment ' <<<"$sections" || fail "cmake --install --strip left the .comment section in bin/vop"
fi
bash tools/completion-tests.sh "$work/prefix"

# The two screens the packaged programs are run with.
examples_screen() {
  local indent='          ' name=$1
  crlf_lines "" "" "Examples: " "" \
    "$indent$name infile.txt outfile.txt findstring replacestring" "" \
    "$indent$name -A infile.txt outfile.txt 34,84,101,120,116,34" "" \
    "$indent$name -A -b infile.dat -s 32,32 0,0" "" \
    "$indent$name -b -S 20 -l 100 infile.dat -s findstring > outfile.dat" "" \
    "$indent$name -c -p -s outfile.txt findstring replacestring < infile.txt" "" \
    "$indent$name -s -s findstring replacestring < infile.txt > outfile.txt" ""
}
version_screen() {
  crlf_lines "" "Vop v$short_version" "" "Last updated: $release_date" \
    "Available at: $(cache_value CMAKE_PROJECT_HOMEPAGE_URL)"
}

# The checks of one .deb: its control fields and lintian, then, unpacked into
# a temporary root, its vop (started through the given command, if any: the
# emulator of a foreign build) shows the examples screen and does a replace,
# and man renders its page.
check_deb() {
  local deb=$1 arch=$2
  shift 2
  local root=$work/root-$arch run=$work/run-$arch
  echo "-- $deb: control fields and lintian"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "the package's architecture is not $arch"
  dpkg-deb -f "$deb" Depends | grep -q 'libc6\(:'"$arch"'\)\? (>= ' || fail "the package's Depends names no libc6 version"
  [ "$(dpkg-deb -f "$deb" Multi-Arch)" = foreign ] || fail "the package is not Multi-Arch: foreign"
  lintian --allow-root -I --pedantic "$deb" >"$work/lintian.log" 2>&1 || true
  [ ! -s "$work/lintian.log" ] || {
    cat "$work/lintian.log"
    fail "lintian -I --pedantic has something to say about $deb"
  }

  echo "-- $deb: unpacked into a temporary root"
  dpkg -x "$deb" "$root"
  for f in usr/bin/vop usr/share/man/man1/vop.1.gz usr/share/doc/vop/copyright usr/share/doc/vop/changelog.gz \
    usr/share/lintian/overrides/vop; do
    [ -f "$root/$f" ] || fail "the package holds no /$f"
  done
  check_installed_texts "the package" "$root/usr"
  bash tools/completion-tests.sh "$root/usr"
  local installed=$root/usr/bin/vop

  examples_screen vop >"$work/examples.expected"
  "$@" "$installed" -e >"$work/examples.out" </dev/null || fail "the installed vop -e ended with status $?"
  expect_file "$work/examples.expected" "$work/examples.out" "the installed vop -e does not show the examples screen"

  mkdir "$run"
  printf 'Colour, colour and COLOUR.\n' >"$run/notes.txt"
  (cd "$run" && "$@" "$installed" -i -c notes.txt clean.txt Colour color >report.out </dev/null) ||
    fail "the installed vop's replace ended with status $?"
  printf 'color, color and color.\n' >"$work/clean.expected"
  expect_file "$work/clean.expected" "$run/clean.txt" "the installed vop's replace wrote the wrong outfile"
  crlf_lines "" "Found: 3 occurence(s)." >"$work/report.expected"
  expect_file "$work/report.expected" "$run/report.out" "the installed vop's replace printed the wrong report"

  echo "-- man -l on the installed page"
  MANPAGER=cat PAGER=cat MANWIDTH=80 man -l "$root/usr/share/man/man1/vop.1.gz" >"$work/page.txt" ||
    fail "man -l could not render the installed page"
  for heading in NAME SYNOPSIS OPTIONS "EXIT STATUS" DIAGNOSTICS EXAMPLES "SEE ALSO"; do
    grep -q "^$heading\$" "$work/page.txt" || fail "the rendered page has no $heading section"
  done
  grep -q "Vop $short_version" "$work/page.txt" || fail "the rendered page does not name Vop $short_version"
}

if tools_for required "Debian package check" dpkg dpkg-deb dpkg-shlibdeps file lintian man gzip; then
  bash tools/package.sh deb >/dev/null
  arch=$(dpkg --print-architecture)
  deb=build/release/packages/vop_${version}_$arch.deb
  [ -f "$deb" ] || fail "tools/package.sh made no $deb"
  check_deb "$deb" "$arch"

  echo "-- $deb: a second build gives the same bytes"
  cp "$deb" "$work/first.deb"
  rm -rf build/release/packages build/release/_CPack_Packages
  bash tools/package.sh deb >/dev/null
  cmp -s "$work/first.deb" "$deb" || fail "two builds of $deb differ"
fi

# The ARM64 .deb, cross-built, its vop run under qemu-user with the ARM C
# library of the cross toolchain. Like the other cross-built tests, skipped
# without the cross compiler or the emulator.
if tools_for "ARM64 Debian package check" aarch64-linux-gnu-g++ qemu-aarch64 dpkg-deb dpkg-shlibdeps lintian man gzip; then
  bash tools/package.sh deb-arm64 >/dev/null
  deb=build/arm64/packages/vop_${version}_arm64.deb
  [ -f "$deb" ] || fail "tools/package.sh made no $deb"
  check_deb "$deb" arm64 qemu-aarch64 -L /usr/aarch64-linux-gnu
fi

if tools_for "Windows package check" x86_64-w64-mingw32-g++ x86_64-w64-mingw32-windres wine wineboot wineserver groff; then
  bash tools/package.sh zip >/dev/null
  folder=vop-$version-windows-x86_64
  zip=build/windows/packages/$folder.zip
  [ -f "$zip" ] || fail "tools/package.sh made no $zip"

  echo "-- $zip: contents"
  mkdir "$work/zip"
  (cd "$work/zip" && cmake -E tar xf "$root/$zip")
  listing=$(cd "$work/zip" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
  [ "$listing" = "./$folder/README.md ./$folder/README.txt ./$folder/examples/notes.txt ./$folder/vop.exe ./$folder/vop.txt " ] ||
    fail "the .zip holds $listing instead of $folder/ with README.md, README.txt, examples/notes.txt, vop.exe and vop.txt"
  for text in README.md examples/notes.txt; do
    tr -d '\r' <"$work/zip/$folder/$text" | cmp -s - <(tr -d '\r' <"$text") || fail "the .zip's $text is not the README's"
  done
  for text in README.txt vop.txt README.md examples/notes.txt; do
    # Every line ends with CR LF; no escape sequence or overstriking is left.
    ! LC_ALL=C grep -q $'[^\r]$' "$work/zip/$folder/$text" || fail "$text has a line without CR LF"
    ! LC_ALL=C grep -q $'[\x01-\x08\x0b\x0c\x0e-\x1f\x7f]' "$work/zip/$folder/$text" || fail "$text holds control bytes"
  done
  grep -q '^DIAGNOSTICS' "$work/zip/$folder/vop.txt" || fail "vop.txt is not the rendered manual"

  echo "-- vop.exe from the .zip under Wine"
  export WINEPREFIX=$root/build/package-tests/wineprefix WINEDEBUG=-all
  mkdir -p "$WINEPREFIX"
  # One server, started before any program, so that none of its processes
  # holds the pipes of a command below open.
  wineserver -p
  timeout 300 wineboot -i >"$work/wineboot.log" 2>&1 || {
    cat "$work/wineboot.log"
    fail "wineboot could not set up the Wine prefix"
  }
  version_screen >"$work/version.expected"
  # Wine now and then starts a program with an unwritable standard output;
  # a second run tells that apart from a fault of the program.
  for attempt in 1 2; do
    status=0
    (cd "$work/zip/$folder" && timeout 120 wine ./vop.exe -v >"$work/version.out" 2>"$work/wine.log" </dev/null) ||
      status=$?
    [ "$status" -ne 0 ] || ! cmp -s "$work/version.expected" "$work/version.out" || break
    if [ "$attempt" -eq 2 ] && [ "$status" -ne 0 ]; then
      cat "$work/wine.log"
      fail "vop.exe -v from the .zip ended with status $status"
    fi
  done
  expect_file "$work/version.expected" "$work/version.out" "vop.exe -v from the .zip does not show the version screen"
fi

echo "-- package tests passed"
