#!/bin/bash
# The copy of the OpenSubsonic description the browser stage validates
# against must be the team's shared one, where that lies beside the clone.
# Exit 77 (skipped) when there is none to compare with.
set -euo pipefail
top=${1:?usage: check-opensubsonic-copy.sh SOURCE_DIR}
shared=${TUNORA_OPENSUBSONIC_DIR:-$top/../shared/opensubsonic}
[ -d "$shared/openapi" ] || { echo "no shared description at $shared: nothing to compare"; exit 77; }
diff -r "$shared/openapi" "$top/web/e2e/opensubsonic/openapi" ||
  { echo "web/e2e/opensubsonic differs from $shared: copy it again"; exit 1; }
echo "web/e2e/opensubsonic is the shared description"
