# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Shared by scripts/test and scripts/run: the Debian packages the project needs, installed only
# when missing, and the configure-and-build step.

TAVOX_PACKAGES=(
  g++ cmake ninja-build pkg-config binutils file
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev qt6-multimedia-dev qcoro-qt6-dev libgl-dev
  libusb-1.0-0-dev umockdev libumockdev-dev
  libfmt-dev nlohmann-json3-dev libcli11-dev libsrecord-dev libboost-dev libutfcpp-dev libssl-dev
  clang libclang-rt-14-dev help2man dpkg-dev
  xvfb xauth
  libpam0g-dev
  libsqlite3-dev sqlite3 libpqxx-dev postgresql postgresql-common
  python3 python3-pytest python3-pytest-xdist reuse lintian
  libcpp-httplib-dev libjs-chart.js chromium chromium-driver python3-selenium
  tzdata
)

tavox_root() { cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd; }

ensure_packages() {
  local missing=()
  local p
  for p in "${TAVOX_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing Debian packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_and_build <build dir> [cmake options...]
configure_and_build() {
  local dir=$1
  shift
  cmake -S "$(tavox_root)" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
