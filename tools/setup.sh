#!/usr/bin/env bash
# Installs with apt-get what a task needs and the machine lacks, after saying
# what it installs; when everything is there it installs nothing.
#
#   bash tools/setup.sh build      CMake, Ninja and a C++ compiler: the release build
#   bash tools/setup.sh test       everything the test command (tools/test-all.sh) runs
#   bash tools/setup.sh deb zip    what tools/package.sh needs for the .deb, the .zip
#   bash tools/setup.sh arm64      the ARM64 cross compiler (the arm64 preset and .deb)
#   bash tools/setup.sh fuzz       clang and its libFuzzer runtime (tools/fuzz.sh)
#   bash tools/setup.sh coverage   the build, GoogleTest and Python (tools/coverage.sh)
#   bash tools/setup.sh time       /usr/bin/time (bench/peak_memory.sh)
#
# As root it calls apt-get itself, otherwise through sudo. Some packages are
# wanted, not needed (the Windows and ARM64 cross compilers, Wine,
# qemu-user, Google Benchmark, the shells whose completions are tried): when
# one cannot be had, this says so and goes on, and the stages that need it
# say that they are skipped.
set -euo pipefail

have() { command -v "$1" >/dev/null 2>&1; }
have_file() { compgen -G "$1" >/dev/null; }

need=() # the task fails without these
want=() # groups of packages, each installed or skipped as one

build_needs() {
  have cmake || need+=(cmake)
  have ninja || need+=(ninja-build)
  have g++ || need+=(g++)
}

deb_needs() {
  have gzip || need+=(gzip)
  # dpkg-shlibdeps computes the .deb's dependencies and asks file which of
  # the packaged files are programs.
  have dpkg-shlibdeps || need+=(dpkg-dev)
  have file || need+=(file)
}

# The cross compiler, and groff to render the manual as text.
zip_needs() {
  have groff || need+=(groff)
  have x86_64-w64-mingw32-g++ || need+=(g++-mingw-w64-x86-64)
}

arm64_needs() {
  have aarch64-linux-gnu-g++ || need+=(g++-aarch64-linux-gnu)
}

coverage_needs() {
  build_needs
  have python3 || need+=(python3)
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
}

fuzz_runtime=no
fuzz_needs() {
  have clang++ || need+=(clang)
  fuzz_runtime=yes
}

# clang's fuzzer and sanitizer runtimes come in a package named after the
# version of clang, so this is asked once clang is there.
fuzz_runtime_needs() {
  have clang++ || return 0
  local major
  major=$(clang++ -dumpversion | cut -d. -f1)
  have_file "/usr/lib/llvm-$major/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" ||
    need+=("libclang-rt-$major-dev")
}

test_needs() {
  coverage_needs
  deb_needs
  fuzz_needs
  have clang-format || need+=(clang-format)
  have git || need+=(git)
  # The sanitizer runtimes of gcc.
  have_file "/usr/lib/x86_64-linux-gnu/libasan.so.*" || need+=(libasan8)
  have_file "/usr/lib/x86_64-linux-gnu/libubsan.so.*" || need+=(libubsan1)
  # The manual page checks and the package checks: groff and mandoc check
  # the page, man renders it, lintian checks the .deb.
  have groff || need+=(groff)
  have mandoc || need+=(mandoc)
  have man || need+=(man-db)
  have lintian || need+=(lintian)
  [ -f /usr/include/benchmark/benchmark.h ] || want+=(libbenchmark-dev)
  # The Windows build and its tests under Wine.
  have x86_64-w64-mingw32-g++ || want+=(g++-mingw-w64-x86-64)
  have wine || want+=("wine64 wine")
  # The ARM64 cross build (its C library comes with the compiler) and the
  # emulator its tests run under; its GoogleTest is built from the sources
  # that googletest brings in /usr/src/googletest.
  have aarch64-linux-gnu-g++ || want+=(g++-aarch64-linux-gnu)
  have qemu-aarch64 || want+=(qemu-user)
  [ -f /usr/src/googletest/CMakeLists.txt ] || want+=(googletest)
  # The shells whose completions the package tests drive.
  [ -f /usr/share/bash-completion/bash_completion ] || want+=(bash-completion)
  have zsh || want+=(zsh)
  have fish || want+=(fish)
  # What bench/peak_memory.sh measures with: the test command does not run
  # it, but every script the documents name runs where the test command has.
  [ -x /usr/bin/time ] || want+=(time)
}

time_needs() {
  [ -x /usr/bin/time ] || need+=(time)
}

usage() {
  echo "usage: tools/setup.sh build|test|deb|zip|arm64|fuzz|coverage|time ..."
  exit 2
}
[ $# -gt 0 ] || usage
for task in "$@"; do
  case $task in
    build | test | deb | zip | arm64 | fuzz | coverage | time) "${task}_needs" ;;
    *) usage ;;
  esac
done

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
# When something is missing and cannot be installed here, says what and
# ends; the second argument is the status (0 when only wanted packages lack).
cannot_install() {
  echo "setup: cannot install $1 here: $2"
  echo "setup: install them by hand, or run this again as root or as a user with sudo"
  exit "$3"
}
apt_get() {
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@" </dev/null
}
updated=no
install_packages() {
  if [ "$updated" = no ]; then
    apt_get update -qq
    updated=yes
  fi
  apt_get install -y -qq --no-install-recommends "$@"
}

# Installs the needed packages and then the wanted ones. A wanted group that
# cannot be installed is reported and left out.
install_missing() {
  local wanted=() group
  # A package two tasks need is named once.
  [ ${#need[@]} -eq 0 ] || mapfile -t need < <(printf '%s\n' "${need[@]}" | awk '!seen[$0]++')
  for group in "${want[@]}"; do wanted+=($group); done
  [ ${#need[@]} -gt 0 ] || [ ${#wanted[@]} -gt 0 ] || return 0
  local status=1 names
  [ ${#need[@]} -gt 0 ] || status=0
  # shellcheck disable=SC2116,SC2086 # joined by single spaces
  names=$(echo ${need[*]} ${wanted[*]})
  have apt-get || cannot_install "$names" "this is not a Debian system (no apt-get)" "$status"
  [ ${#as_root[@]} -eq 0 ] || have sudo || cannot_install "$names" "installing takes root, and sudo is not installed" "$status"
  echo "setup: installing with apt-get${as_root:+ through sudo}: $names"
  install_packages "${need[@]}" "${wanted[@]}" && return 0
  echo "setup: not every package could be installed; installing the needed ones first"
  [ ${#need[@]} -eq 0 ] || install_packages "${need[@]}"
  for group in "${want[@]}"; do
    # shellcheck disable=SC2086 # a group is a list of package names
    install_packages $group ||
      echo "setup: $group could not be installed: the stages that need it are skipped"
  done
}

install_missing
need=()
want=()
if [ "$fuzz_runtime" = yes ]; then
  fuzz_runtime_needs
  install_missing
fi
# An older CMake than the presets ask for fails them with a message of its
# own; this says what to do about it.
cmake_version=$(cmake --version 2>/dev/null | sed -n 's/^cmake version \([0-9]*\.[0-9]*\).*/\1/p')
if [ -n "$cmake_version" ] && [ "$(printf '%s\n' 3.25 "$cmake_version" | sort -V | head -n1)" != 3.25 ]; then
  echo "setup: CMake $cmake_version is installed, but the build needs CMake 3.25 or later (Debian 12, Ubuntu 24.04)"
  exit 1
fi
echo "setup: what $* needs is installed"
