# Sourced by the scripts that picture the program in a virtual window, with the caller's arguments
# [<build dir>] [<output dir>]: moves to the repository's root and sets build, out (made, absolute),
# program, a fresh data folder removed on exit, and the administrator's password from the environment.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-$build/screens}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
program="$(cd "$build/bin" && pwd)/lumevia4"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
password="${LMV_ADMIN_PASSWORD:?set LMV_ADMIN_PASSWORD to the default administrator password (README: First login)}"
