# Sourced by run.sh and test.sh: configure and build in a given folder.
# Parallel jobs of builds and ctest: LMV_JOBS, else every core.
lmv_jobs() { echo "${LMV_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

export CCACHE_BASEDIR="$PWD"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

lmv_configure() {
  local dir="$1"; shift
  local generator=()
  if command -v ninja >/dev/null 2>&1 && [ ! -f "$dir/Makefile" ]; then generator=(-G Ninja); fi
  cmake -S . -B "$dir" "${generator[@]}" "$@" >/dev/null
}

lmv_build() {
  local dir="$1"; shift
  lmv_configure "$dir" "$@"
  cmake --build "$dir" -j"$(lmv_jobs)" ${LMV_TARGETS:+--target $LMV_TARGETS}
}

# Names of the tests (each built by the target of the same name) that match a ctest regex.
lmv_tests_matching() {
  local dir="$1" regex="$2"
  (cd "$dir" && ctest -N -R "$regex" | sed -n 's/^ *Test *#[0-9]*: *//p')
}
