#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, tests and runs with. Only asks apt when
# something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libcurl4-openssl-dev libarchive-dev libpcre2-dev unixodbc-dev zlib1g-dev
  libcpp-httplib-dev libssl-dev libbrotli-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libxml2-utils ripgrep unzip ccache clang-format
  clang libclang-rt-14-dev
  mariadb-server odbc-mariadb
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# INN2, the real news server the archive peek tests run privately on loopback. Its package
# set-up fails on a host name without a domain: give inn.conf one and finish the set-up. A
# policy-rc.d that forbids starting services keeps the package from starting innd on port 119
# on all addresses; an existing one is left as it is.
if ! dpkg-query -W -f='${Status}' inn2 2>/dev/null | grep -q 'install ok installed'; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  own_policy=
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee /usr/sbin/policy-rc.d >/dev/null
    "${sudo_cmd[@]}" chmod 755 /usr/sbin/policy-rc.d
    own_policy=1
  fi
  echo "Installing: inn2"
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends inn2 || true
  if [ -e /etc/news/inn.conf ] && ! grep -Eq '^domain:[[:space:]]*[^[:space:]]' /etc/news/inn.conf; then
    if grep -q '^#* *domain:' /etc/news/inn.conf; then
      "${sudo_cmd[@]}" sed -i 's/^#* *domain:.*/domain: localdomain/' /etc/news/inn.conf
    else
      echo 'domain: localdomain' | "${sudo_cmd[@]}" tee -a /etc/news/inn.conf >/dev/null
    fi
  fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" dpkg --configure -a
  if [ -n "$own_policy" ]; then "${sudo_cmd[@]}" rm -f /usr/sbin/policy-rc.d; fi
fi
