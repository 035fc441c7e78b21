#!/bin/bash
# Run inside scripts/serve.sh --tls (--run) by scripts/test.d/47-web-tls.sh:
# over HTTPS the session cookie the client gets is Secure as well as
# HttpOnly and SameSite=Strict, and the session works with it; plain HTTP
# gets no answer on that port.
set -euo pipefail
fail() {
  echo "cookie-over-tls: $*" >&2
  exit 1
}
case "$TUNORA_WEB_URL" in https://*) ;; *) fail "the server is not HTTPS: $TUNORA_WEB_URL" ;; esac
api=$TUNORA_WEB_URL/3rdparty/Tunora/webUI
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
password=$(node -e 'console.log(JSON.parse(process.argv[1]).find((u) => u.user === "bob").password)' \
  "$TUNORA_DEMO_USERS")
code=$(curl -sk -o /dev/null -D "$work/login" -w '%{http_code}' -H "Origin: $TUNORA_WEB_URL" \
  --data-urlencode user=bob --data-urlencode "password=$password" "$api/login.cgi")
[ "$code" = 200 ] || fail "the login answered $code"
line=$(tr -d '\r' < "$work/login" | grep -i '^Set-Cookie: id=') || fail "the login set no cookie"
for flag in Secure HttpOnly SameSite=Strict; do
  tr ';' '\n' <<< "$line" | sed 's/^ *//' | grep -qix "$flag" || fail "the cookie lacks $flag: $line"
done
cookie=$(sed -n 's/^Set-Cookie: \(id=[^;]*\).*/\1/ip' <<< "$line")
[ "$(curl -sk -o /dev/null -w '%{http_code}' -b "$cookie" "$api/session.cgi")" = 200 ] ||
  fail "the session does not work over HTTPS"
[ "$(curl -s -o /dev/null -w '%{http_code}' "http://${TUNORA_WEB_URL#https://}/" || true)" = 400 ] ||
  fail "plain HTTP on the HTTPS port was not refused"
curl -sk -o /dev/null --data '' -b "$cookie" -H "Origin: $TUNORA_WEB_URL" "$api/logout.cgi"
echo "cookie-over-tls: over HTTPS the session cookie is Secure, HttpOnly and SameSite=Strict"
