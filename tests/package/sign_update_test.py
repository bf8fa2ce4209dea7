#!/usr/bin/env python3
"""The Windows updater's signing (packaging/sign-update.sh), checked with a
verifier of its own: Python's cryptography, not the OpenSSL that signed.

The appcast the script writes must name the installer as WinSparkle reads
it, and its signature must verify against the public key the clients carry,
for those bytes only. The private key must never reach the output, and a key
of another pair must be refused.
"""

import base64
import os
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import (Ed25519PrivateKey,
                                                               Ed25519PublicKey)

SCRIPT = Path(__file__).resolve().parents[2] / "packaging" / "sign-update.sh"
SPARKLE = "{http://www.andymatuschak.org/xml-namespaces/sparkle}"
URL = "https://games.example/zclient/zclient-2.0.1-win64.exe?from=appcast&v=2"


def new_pair():
    """A private key as PEM (what the repository's secret holds) and the
    public key as the client's build setting takes it."""
    private = Ed25519PrivateKey.generate()
    pem = private.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                serialization.NoEncryption()).decode("ascii")
    raw = private.public_key().public_bytes(serialization.Encoding.Raw,
                                            serialization.PublicFormat.Raw)
    return pem, base64.b64encode(raw).decode("ascii")


class SignUpdate(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="sign-update-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(self.dir)], check=True)
        self.tmp = self.dir / "tmp"
        self.tmp.mkdir()
        self.installer = self.dir / "zclient-2.0.1-win64.exe"
        # Every byte value, and big enough to span several reads.
        self.installer.write_bytes(bytes(range(256)) * 4096 + os.urandom(1001))
        self.pem, self.public = new_pair()

    def sign(self, pem=None, url=URL, version="2.0.1", public=None, installer=None):
        env = dict(os.environ, TMPDIR=str(self.tmp),
                   ZCLIENT_UPDATE_PRIVATE_KEY=self.pem if pem is None else pem)
        run = subprocess.run(["bash", str(SCRIPT), str(installer or self.installer), url, version,
                              public or self.public],
                             env=env, capture_output=True, text=True, timeout=60)
        # Whatever happened, the secret is in no output and no file is left.
        secret = (pem or self.pem).strip().splitlines()[1:-1]
        for line in secret:
            self.assertNotIn(line, run.stdout + run.stderr)
        self.assertEqual(list(self.tmp.iterdir()), [])
        return run

    def enclosure(self, appcast):
        items = ET.fromstring(appcast).findall("channel/item")
        self.assertEqual(len(items), 1)
        self.assertEqual(items[0].findtext(SPARKLE + "version"), "2.0.1")
        return items[0].find("enclosure")

    def verify(self, enclosure, data):
        key = Ed25519PublicKey.from_public_bytes(base64.b64decode(self.public))
        key.verify(base64.b64decode(enclosure.get(SPARKLE + "edSignature")), data)

    def test_the_signature_verifies_for_the_installer(self):
        run = self.sign()
        self.assertEqual(run.returncode, 0, run.stderr)
        enclosure = self.enclosure(run.stdout)
        self.assertEqual(enclosure.get("url"), URL)
        self.assertEqual(enclosure.get("length"), str(self.installer.stat().st_size))
        self.assertEqual(enclosure.get(SPARKLE + "os"), "windows-x64")
        # Silent, and the installer starts the client again for the player.
        self.assertEqual(enclosure.get(SPARKLE + "installerArguments"), "/S /restart")
        self.verify(enclosure, self.installer.read_bytes())

    def test_a_changed_installer_does_not_verify(self):
        run = self.sign()
        self.assertEqual(run.returncode, 0, run.stderr)
        enclosure = self.enclosure(run.stdout)
        data = self.installer.read_bytes()
        cases = {
            "first byte": bytes([data[0] ^ 1]) + data[1:],
            "a byte in the middle": data[:500000] + bytes([data[500000] ^ 0x80]) + data[500001:],
            "last byte": data[:-1] + bytes([data[-1] ^ 1]),
            "a byte more": data + b"\0",
            "a byte less": data[:-1],
        }
        for what, changed in cases.items():
            with self.subTest(what):
                with self.assertRaises(InvalidSignature):
                    self.verify(enclosure, changed)

    def test_what_cannot_make_a_good_release_is_refused(self):
        other_pem, other_public = new_pair()
        cases = [
            ("a private key of another pair", dict(pem=other_pem), "not the clients'"),
            ("a public key of another pair", dict(public=other_public), "not the clients'"),
            ("no private key", dict(pem=""), "no private key"),
            ("a private key that is no key", dict(pem="-----BEGIN PRIVATE KEY-----\nAAAA\n"
                                                      "-----END PRIVATE KEY-----"),
             "cannot be read"),
            ("an address with a quote", dict(url='https://x.example/a".exe'), "no http(s)"),
            ("an address without a scheme", dict(url="x.example/zclient.exe"), "no http(s)"),
            ("a version with letters", dict(version="2.0.1<x>"), "not numbers and dots"),
            ("no installer", dict(installer=self.dir / "missing.exe"), "no installer"),
        ]
        for what, args, message in cases:
            with self.subTest(what):
                run = self.sign(**args)
                self.assertEqual(run.returncode, 1)
                self.assertEqual(run.stdout, "")
                self.assertIn(message, run.stderr)


if __name__ == "__main__":
    unittest.main()
