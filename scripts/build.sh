# Sourced by run.sh and test.sh: configure and build in a given folder.
lmv_jobs() { nproc 2>/dev/null || echo 2; }

lmv_build() {
  local dir="$1"; shift
  export CCACHE_BASEDIR="$PWD"
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
  local generator=()
  if command -v ninja >/dev/null 2>&1 && [ ! -f "$dir/Makefile" ]; then generator=(-G Ninja); fi
  cmake -S . -B "$dir" "${generator[@]}" "$@" >/dev/null
  cmake --build "$dir" -j"$(lmv_jobs)"
}
