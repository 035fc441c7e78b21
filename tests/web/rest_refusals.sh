#!/bin/bash
# What nginx itself refuses of a REST call reaches the app in the API's
# form (HTTP 200, a subsonic-response failure; JSON when f=json asks for
# it), while the pool's own answers pass untouched: a body beyond the
# bound, and then every call with the pool of rest.cgi stopped.
#
# Run by scripts/test.d/49-web-server.sh inside scripts/serve.sh (--run),
# last: it stops the pool.
set -euo pipefail
rest=$TUNORA_WEB_URL/rest
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "rest-refusals: $*" >&2
  exit 1
}

# expect WHAT FORMAT CODE URL [curl options]: a failure with the error code
# CODE in FORMAT (xml or json), with HTTP 200.
expect() {
  local what=$1 format=$2 code=$3 url=$4 status type
  shift 4
  status=$(curl -s -o "$work/body" -D "$work/head" -w '%{http_code}' --max-time 30 "$@" "$url" || true)
  [ "$status" = 200 ] || fail "$what: HTTP $status: $(head -c 300 "$work/body")"
  type=$(sed -n 's/^[Cc]ontent-[Tt]ype: *//p' "$work/head" | tr -d '\r')
  if [ "$format" = xml ]; then
    [ "$type" = "text/xml; charset=utf-8" ] || fail "$what: Content-Type $type"
    grep -q "<subsonic-response [^>]*status=\"failed\"[^>]*><error code=\"$code\" " "$work/body" ||
      fail "$what: not an XML failure with code $code: $(head -c 300 "$work/body")"
  else
    [ "$type" = "application/json" ] || fail "$what: Content-Type $type"
    python3 -c '
import json, sys
response = json.load(open(sys.argv[1]))["subsonic-response"]
sys.exit(0 if response["status"] == "failed" and response["error"]["code"] == int(sys.argv[2]) else 1)' \
      "$work/body" "$code" || fail "$what: not a JSON failure with code $code: $(head -c 300 "$work/body")"
  fi
}

head -c 100000 /dev/zero | tr '\0' a > "$work/large"
# Without credentials the pool answers 10 (a parameter missing) itself.
expect "the pool's own failure" json 10 "$rest/ping.view?v=1.16.1&c=t&f=json"
expect "a body beyond the bound" xml 0 "$rest/ping.view" --data-binary "@$work/large"
expect "a body beyond the bound, f=json" json 0 "$rest/ping.view?f=json" --data-binary "@$work/large"

keeper=$(tr ' ' '\n' <<< "${TUNORA_WEB_POOL_KEEPERS:-}" | sed -n 's/^rest://p')
[ -n "$keeper" ] || fail "no worker pool serves rest.cgi"
kill -TERM "$keeper"
for _ in $(seq 50); do
  kill -0 "$keeper" 2> /dev/null || break
  sleep 0.1
done
kill -0 "$keeper" 2> /dev/null && fail "the pool of rest.cgi did not stop"
expect "the pool stopped" xml 0 "$rest/ping.view?v=1.16.1&c=t"
expect "the pool stopped, f=json" json 0 "$rest/getAlbumList2.view?f=json&type=newest"
expect "the pool stopped, f=jsonp" json 0 "$rest/ping?f=jsonp&callback=cb"
echo "rest-refusals: nginx's own refusals of the API are said in its form"
