# Shared by scripts/run and scripts/test: the Debian packages the project needs, installed when missing.
# shellcheck shell=bash

KRBSW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

KRBSW_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libasio-dev zlib1g-dev libcurl4-openssl-dev libdw-dev libfreexl-dev liborcus-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-liberation2 xvfb libxcb-xtest0-dev socat poppler-utils python3 binutils qt6-translations-l10n
)

# What scripts/fuzz needs beyond that: clang with the libFuzzer and sanitizer runtimes.
KRBSW_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# krbsw_missing_packages [packages...]: the given packages (default: the project's) not installed.
krbsw_missing_packages() {
  local p missing=() wanted=("$@")
  [ ${#wanted[@]} -eq 0 ] && wanted=("${KRBSW_PACKAGES[@]}")
  for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  echo "${missing[@]}"
}

# krbsw_install_packages [packages...]: installs the given packages (default: the project's).
krbsw_install_packages() {
  local missing
  missing=$(krbsw_missing_packages "$@")
  [ -z "$missing" ] && return 0
  echo "Installing missing packages: $missing"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
    else
      echo "These packages are missing and this user cannot install them: $missing" >&2
      return 1
    fi
  fi
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

krbsw_jobs() {
  nproc 2>/dev/null || echo 2
}

# krbsw_build <build dir> [cmake options...]
krbsw_build() {
  local dir=$1
  shift
  cmake -S "$KRBSW_ROOT" -B "$dir" -G Ninja "$@" >/dev/null &&
    cmake --build "$dir" -j "$(krbsw_jobs)"
}
