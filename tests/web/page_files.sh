#!/bin/bash
# Run inside scripts/serve.sh (--run) by scripts/test.d/49-web-server.sh:
# nginx serves the page's files itself, compressed and revalidated. A module
# asked for with Accept-Encoding: gzip comes gzipped (its own bytes once
# unpacked), with Cache-Control: no-cache, an ETag, Last-Modified and the
# page's security headers; its ETag revalidates to 304 until the file
# changes (as an upgrade changes it, its gzip copy made again), then to the
# new file. nginx had no upstream for any of them, and lighttpd's log has
# none of them (while a program it runs is there).
set -euo pipefail
fail() {
  echo "page-files: $*" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
page=/3rdparty/Tunora/webUI
url=$TUNORA_WEB_URL
docroot=$TUNORA_WEB_DOCROOT
module=$docroot$page/app.js
# fetch PATH [curl options]: the status; headers in $work/headers, body in $work/body.
fetch() {
  local path=$1
  shift
  curl -s -o "$work/body" -D "$work/headers" -w '%{http_code}' "$@" "$url$path"
}
header() { tr -d '\r' < "$work/headers" | sed -n "s/^$1: *//Ip" | head -1; }
csp="default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; media-src 'self' http: https:; connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'"

for path in "$page/app.js" "$page/" "$page/app.css"; do
  [ "$(fetch "$path" -H 'Accept-Encoding: gzip')" = 200 ] || fail "$path did not answer 200"
  [ "$(header Content-Encoding)" = gzip ] || fail "$path came without gzip"
  [ "$(header Cache-Control)" = no-cache ] || fail "$path has Cache-Control '$(header Cache-Control)'"
  [ -n "$(header ETag)" ] && [ -n "$(header Last-Modified)" ] || fail "$path has no ETag or Last-Modified"
  header Vary | grep -qi accept-encoding || fail "$path does not vary by Accept-Encoding"
  [ "$(header X-Content-Type-Options)" = nosniff ] && [ "$(header Referrer-Policy)" = same-origin ] &&
    [ "$(header Content-Security-Policy)" = "$csp" ] || fail "$path lacks the page's security headers"
done
[ "$(fetch "$page/app.js" -H 'Accept-Encoding: gzip')" = 200 ] || fail "app.js did not answer"
gunzip -c "$work/body" | cmp -s - "$module" || fail "app.js unpacked is not the file"
[ "$(header Content-Type)" = "text/javascript; charset=utf-8" ] || fail "app.js is $(header Content-Type)"
etag=$(header ETag)
[ "$(fetch "$page/app.js" -H 'Accept-Encoding: gzip' -H "If-None-Match: $etag")" = 304 ] ||
  fail "an unchanged app.js did not revalidate to 304"
[ "$(fetch "$page/app.js")" = 200 ] && [ -z "$(header Content-Encoding)" ] && cmp -s "$work/body" "$module" ||
  fail "app.js without Accept-Encoding is not the file as it is"
# brotli where the client takes it (scripts/packages.txt installs nginx's module).
[ "$(fetch "$page/app.js" -H 'Accept-Encoding: br, gzip')" = 200 ] && [ "$(header Content-Encoding)" = br ] ||
  fail "app.js came without brotli to a client that takes it"
brotli -d -c "$work/body" | cmp -s - "$module" || fail "app.js unbrotlied is not the file"

# An upgrade: the file changes (a second later, so its time does too) and
# its gzip copy is made again, as the start does.
sleep 1
echo "// changed $RANDOM" >> "$module"
bash "$(dirname "$0")/../../web/server/precompress.sh" "$docroot"
[ "$(fetch "$page/app.js" -H 'Accept-Encoding: gzip' -H "If-None-Match: $etag")" = 200 ] ||
  fail "a changed app.js revalidated as unchanged"
gunzip -c "$work/body" | cmp -s - "$module" || fail "the revalidation did not get the changed app.js"

# Who served what: nginx's log gives each request its upstream's time, "-"
# when it had none; lighttpd's log has only what lighttpd had, as the
# program it runs for a control request shows.
missing="$page/no-such-module-$RANDOM.js"
[ "$(fetch "$missing")" = 404 ] && grep -q '"error"' "$work/body" || fail "$missing did not answer a JSON 404"
control=$page/login.cgi
[ "$(fetch "$control")" = 405 ] || fail "a GET of $control did not answer 405"
for _ in $(seq 50); do
  grep -qF "GET $control " "$TUNORA_WEB_LOGS/lighttpd-access.log" && break
  sleep 0.1
done
grep -qF "GET $control " "$TUNORA_WEB_LOGS/lighttpd-access.log" || fail "lighttpd did not log $control"
grep -F "\"GET $control " "$TUNORA_WEB_LOGS/nginx-access.log" | grep -qE '\(lighttpd [0-9.]+ s\)' ||
  fail "nginx's log does not show lighttpd's time for $control"
served=$(grep -F "\"GET $page/app.js " "$TUNORA_WEB_LOGS/nginx-access.log" || true)
[ "$(wc -l <<< "$served")" -ge 5 ] || fail "nginx's log lacks the requests for app.js"
! grep -vqF '(lighttpd - s)' <<< "$served" || fail "app.js went to lighttpd: $served"
! grep -qE "GET $page/(app\.(js|css)|index\.html)? " "$TUNORA_WEB_LOGS/lighttpd-access.log" ||
  fail "lighttpd served the page's files"
echo "page-files: nginx serves the page's files gzipped and brotlied, no-cache with revalidation, with the security headers"
