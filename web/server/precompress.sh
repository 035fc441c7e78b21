#!/bin/bash
# precompress.sh DOCROOT: a gzip copy (NAME.gz), and a brotli one (NAME.br)
# where brotli is installed, beside each of the page's text files below
# DOCROOT, for nginx's gzip_static and brotli_static: made once at the
# start instead of on every request. Each copy takes its file's time, so
# its ETag and Last-Modified change with the file.
set -euo pipefail
find "${1:?usage: precompress.sh DOCROOT}" -type f \( -name '*.html' -o -name '*.js' -o -name '*.css' \
  -o -name '*.webmanifest' -o -name '*.svg' -o -name '*.json' \) -print0 |
  while IFS= read -r -d '' file; do
    gzip -9 -n -k -f "$file"
    touch -r "$file" "$file.gz"
    if command -v brotli > /dev/null; then
      brotli -q 11 -k -f "$file"
      touch -r "$file" "$file.br"
    fi
  done
