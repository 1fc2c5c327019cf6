#!/usr/bin/env bash
# Reads the plugin bundle the way host tools do:
#   lv2info must describe the plugin with nothing on its error output;
#   sord_validate checks the Turtle files against the LV2 schemas;
#   serdi parses each Turtle file.
# A tool that is not installed is skipped (exit 77 when none is).
#   plugin_turtle_check.sh BUNDLE_DIR PLUGIN_URI LV2_SPEC_DIR [MORE_BUNDLE_DIR...]
# More bundles (the presets) must sit beside the first; their Turtle files
# are validated and parsed with it.
set -uo pipefail
bundle=$1 uri=$2 spec=$3
shift 3
ttl=("$bundle"/*.ttl)
for more in "$@"; do ttl+=("$more"/*.ttl); done
ran=0 failed=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if command -v lv2info >/dev/null; then
  ran=1
  # Only the build's bundle folder is searched, not the user's plugins.
  if ! LV2_PATH=$(dirname "$bundle") lv2info "$uri" >"$tmp/out" 2>"$tmp/err"; then
    echo "lv2info $uri failed:"; cat "$tmp/err"; failed=1
  elif [ -s "$tmp/err" ]; then
    echo "lv2info $uri warned:"; cat "$tmp/err"; failed=1
  elif ! grep -q "^$uri\$" "$tmp/out"; then
    echo "lv2info did not describe $uri:"; cat "$tmp/out"; failed=1
  else
    echo "lv2info: $uri read without warnings"
  fi
fi

if command -v sord_validate >/dev/null && [ -d "$spec" ]; then
  ran=1
  mapfile -t schemas < <(find "$spec" -name '*.ttl' | sort)
  if sord_validate "${schemas[@]}" "${ttl[@]}" >"$tmp/out" 2>&1; then
    echo "sord_validate: $(grep -o 'Found .*' "$tmp/out")"
  else
    echo "sord_validate found problems:"; cat "$tmp/out"; failed=1
  fi
fi

if command -v serdi >/dev/null; then
  ran=1
  for f in "${ttl[@]}"; do
    if ! serdi -i turtle -o ntriples "$f" >/dev/null 2>"$tmp/err"; then
      echo "serdi cannot parse $f:"; cat "$tmp/err"; failed=1
    elif [ -s "$tmp/err" ]; then
      echo "serdi warned on $f:"; cat "$tmp/err"; failed=1
    fi
  done
  [ $failed -eq 0 ] && echo "serdi: every Turtle file parses"
fi

if [ $ran -eq 0 ]; then
  echo "none of lv2info, sord_validate, serdi is installed: skipped"
  exit 77
fi
exit $failed
