#!/usr/bin/env bash
# Fails when a source includes a header of a folder above its own floor:
#   - app/core_messages includes only itself; app/base only itself, and app/base/views only app/base;
#   - app/store includes only app/store, app/base (not its views) and app/core_messages;
#   - platform/ includes nothing of app/, host/ or plugins/;
#   - a source outside every views/ folder includes no views/ header, except the few files that
#     compose the window (COMPOSITION below).
# Test programs and their helpers (tests/, testing/, bench/, tools/) sit above what they test and
# are not checked. Prints each offending include and exits 1; prints nothing and exits 0 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

# The application's composition: the only widget-free-looking paths that build views.
COMPOSITION='^app/frame/(app_views|app_pages|server_views|run_root_app|app_entry)\.(h|cpp):'

sources() {
  find "$@" \( -name tests -o -name testing -o -name bench -o -name tools \) -prune -o \
    \( -name '*.h' -o -name '*.cpp' \) -type f -print 2>/dev/null
}

# Lines "file:line:#include "path"" of project includes in the given folders.
project_includes() {
  sources "$@" | xargs -r grep -Hn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"(app|platform|host|plugins)/' || true
}

# $1: rule name, $2: allowed include prefixes (extended regex), rest: folders checked.
# One awk pass per rule: a process per include line made the check take most of a minute.
check_floor() {
  local rule=$1 allowed=$2
  shift 2
  project_includes "$@" | awk -v rule="$rule" -v allowed="^($allowed)" '
    {
      match($0, /"[^"]*"/)
      path = substr($0, RSTART + 1, RLENGTH - 2)
      if (path !~ allowed) printf "include above its floor (%s): %s\n", rule, $0
    }'
}

offences=$(
  check_floor "core messages" 'app/core_messages/' app/core_messages
  check_floor "base" 'app/base/[^/]+$' $(find app/base -maxdepth 1 -mindepth 1 ! -name views ! -name tests ! -name testing)
  check_floor "base views" 'app/base/' app/base/views
  check_floor "store" 'app/store/|app/base/[^/]+$|app/core_messages/' app/store
  check_floor "platform" 'platform/' platform
  # Widget-free sources never include a views header.
  project_includes app platform host plugins \
    | grep -v -E '^[^:]*/views/' \
    | grep -v -E "$COMPOSITION" \
    | grep -E '"[^"]*/views/' \
    | sed 's/^/views header in a widget-free source: /' || true
)
if [ -n "$offences" ]; then
  printf '%s\n' "$offences"
  exit 1
fi
