# Shared by tools/test, tools/play and .ci/run: the Debian packages and the configure step.
VELMOR_PACKAGES=(
  cmake ninja-build g++ pkg-config git python3
  libsdl2-dev nettle-dev libpng-dev libfreetype-dev libsecret-1-dev libfluidsynth-dev
  timgm6mb-soundfont unifont fonts-dejavu-core sox
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev xvfb x11-apps
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev ffmpeg
)

velmor_missing_packages() {
  local missing=()
  for p in "${VELMOR_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  echo "${missing[@]}"
}

velmor_ensure_packages() {
  local missing
  missing=$(velmor_missing_packages)
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y --no-install-recommends $missing || { apt-get update && apt-get install -y --no-install-recommends $missing; }
  else
    echo "Missing packages. Run as root:"
    echo "  sudo apt-get install -y $missing"
    exit 1
  fi
}

# velmor_configure DIR [cmake args...]
velmor_configure() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}
