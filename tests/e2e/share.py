"""The file of tests/e2e/share.sh and what it must hold after each step.

  share.py put FILE OWNER-OF     writes the file (owned as OWNER-OF is, the server's account)
  share.py copy FILE             the working copy holds the typed text before the loaded one
  share.py saved FILE            the file holds the typed text before the loaded-and-saved one
"""
import os
import sys

from maps import LOAD, LOAD_THEN_SAVE

TYPED = b"Hello "
# Slovak in ISO 8859-2 with CRLF lines, then every byte value.
ORIGINAL = "Šťastný žiak, ľadová Ťava\r\nriadok dva, žltý kôň\r\n".encode("iso8859-2") + bytes(range(256))
LOADED = bytes(LOAD.get(b, b) for b in range(256))


def compare(path, expected, what):
    try:
        actual = open(path, "rb").read()
    except OSError as e:
        return f"{what}: {e}"
    if actual == expected:
        return None
    first = next((i for i, (a, b) in enumerate(zip(actual, expected)) if a != b), min(len(actual), len(expected)))
    return (f"{what} {path} differs at offset {first}: {len(actual)} bytes, expected {len(expected)}"
            f" (there {actual[first:first + 8]!r}, expected {expected[first:first + 8]!r})")


def main(argv):
    command, path = argv[1], argv[2]
    if command == "put":
        with open(path, "wb") as f:
            f.write(ORIGINAL)
        owner = os.stat(argv[3])
        os.chown(path, owner.st_uid, owner.st_gid)
        return None
    if command == "copy":
        return compare(path, TYPED + ORIGINAL.translate(LOADED), "the working copy")
    if command == "saved":
        return compare(path, TYPED + ORIGINAL.translate(LOAD_THEN_SAVE), "the saved file")
    return f"unknown command {command}"


if __name__ == "__main__":
    sys.exit(main(sys.argv))
