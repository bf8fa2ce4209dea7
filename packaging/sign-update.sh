#!/usr/bin/env bash
# Writes the appcast for a release of the Windows installer: one item, which
# is all the client's updater needs (it takes the newest item there is). The
# installer is signed for the updater with the operator's Ed25519 key:
# sparkle:edSignature is the signature of the installer's bytes, in base64.
# Runs in the Windows workflow (Git for Windows' bash and OpenSSL 3) and here.
#
#   sign-update.sh INSTALLER DOWNLOAD_URL VERSION PUBLIC_KEY > zclient-appcast.xml
#
# DOWNLOAD_URL: where the players download INSTALLER from, file name and all.
# VERSION: the project's version, which the client compares with its own.
# PUBLIC_KEY: the key the clients were built with (ZCLIENT_UPDATE_PUBLIC_KEY);
# a private key of another pair is refused, so that no release goes out that
# every client would turn down.
# The private key comes in the environment, ZCLIENT_UPDATE_PRIVATE_KEY, as the
# PEM that `openssl genpkey -algorithm ed25519` writes. It is never printed; it
# is written, for openssl, to a file only this user can read, removed on exit.
set -euo pipefail

if [ $# -ne 4 ]; then
    echo "usage: sign-update.sh INSTALLER DOWNLOAD_URL VERSION PUBLIC_KEY" >&2
    exit 2
fi
installer=$1 url=$2 version=$3 public_key=$4

fail() {
    echo "sign-update: $*" >&2
    exit 1
}

[ -f "$installer" ] || fail "no installer $installer"
[[ $url =~ ^https?://[^[:space:]\"\<\>]+$ ]] || fail "the download address is no http(s) address: $url"
[[ $version =~ ^[0-9]+(\.[0-9]+)*$ ]] || fail "the version is not numbers and dots: $version"
[ -n "${ZCLIENT_UPDATE_PRIVATE_KEY:-}" ] || fail "no private key: ZCLIENT_UPDATE_PRIVATE_KEY is empty"
# pkeyutl signs Ed25519 over a whole file (-rawin) from OpenSSL 3 on.
[[ $(openssl version) =~ ^OpenSSL\ [3-9]\. ]] || fail "needs OpenSSL 3 or later, not $(openssl version)"

umask 077
key=$(mktemp)
trap 'rm -f "$key"' EXIT
printf '%s\n' "$ZCLIENT_UPDATE_PRIVATE_KEY" >"$key"

# The public half as the client reads it: the last 32 bytes of the key's DER
# SubjectPublicKeyInfo are the raw key.
derived=$(openssl pkey -in "$key" -pubout -outform DER 2>/dev/null | tail -c 32 | openssl base64 -A) ||
    fail "the private key cannot be read (PEM, as openssl genpkey writes it)"
[ "$derived" = "$public_key" ] ||
    fail "the private key's public half is $derived, not the clients' $public_key"

signature=$(openssl pkeyutl -sign -rawin -inkey "$key" -in "$installer" | openssl base64 -A)
[ -n "$signature" ] || fail "openssl made no signature"
length=$(wc -c <"$installer" | tr -d ' ')
published=$(LC_ALL=C date -u '+%a, %d %b %Y %H:%M:%S +0000')
# The address is the one text here that may hold a character XML reserves.
url_xml=${url//&/&amp;}

cat <<APPCAST
<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Zelvan Okey</title>
    <item>
      <title>Zelvan Okey $version</title>
      <pubDate>$published</pubDate>
      <sparkle:version>$version</sparkle:version>
      <sparkle:minimumSystemVersion>10.0.17763</sparkle:minimumSystemVersion>
      <enclosure url="$url_xml" length="$length" type="application/octet-stream"
                 sparkle:os="windows-x64" sparkle:installerArguments="/S /restart"
                 sparkle:edSignature="$signature"/>
    </item>
  </channel>
</rss>
APPCAST
