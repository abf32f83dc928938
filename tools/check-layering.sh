#!/usr/bin/env bash
# Fails when a file outside the Qt folders includes a Qt header. The core library must build
# on a machine without Qt; only src/app, src/controls, src/platform/qt and the tests that drive
# them may reach Qt.
set -u
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

hits=$(grep -rlE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' src tests bench 2>/dev/null \
    | grep -vE '^src/(app|controls|platform/qt)/' \
    | grep -vE '^tests/(app|controls|platform_qt)/' || true)

if [[ -n "$hits" ]]; then
    echo "Qt headers are included outside src/app, src/controls and src/platform/qt:"
    printf '  %s\n' $hits
    exit 1
fi
echo "layering: no Qt include outside the Qt folders"
