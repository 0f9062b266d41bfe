#!/usr/bin/env bash
# Installs what is missing, builds and starts Keelbook.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
# Only the programs and what they read: the tests are test.sh's, in build-test/.
KB_TARGETS="${KB_TARGETS:-kb_programs}" "$root/scripts/build.sh"
build="${KB_BUILD_DIR:-$root/build}"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # Nobody could see or close the window there: say so rather than hang quietly.
  cat >&2 <<'EOT'
run.sh: no display (DISPLAY and WAYLAND_DISPLAY are empty), so Keelbook is
starting on a hidden virtual screen (xvfb-run). Its window can't be seen or
used there, and it keeps running until you press Ctrl+C.
To see Keelbook, run ./scripts/run.sh from a desktop session, or over
ssh -X / ssh -Y so that DISPLAY is set.
EOT
  exec xvfb-run -a "$build/bin/keelbook" "$@"
fi
exec "$build/bin/keelbook" "$@"
