"""Writes the benchmark inputs (ISO 8859-2 Slovak words) into a folder.
   python3 bench/inputs.py FOLDER ROW...   rows: empty 1MB 10MB 100MB line20MB 1GB line1GB
Lines are ~70 characters; a line row is one line. The 1 GB rows repeat a 16 MB block."""
import random
import sys

WORDS = [w.encode("iso8859-2") for w in
         "šťastný žiak ľadová ťava riadok slovo text ktorý bol na serveri iné veci mäso čas Žilina Šaľa".split()]


def lines(size):
    out = bytearray()
    while len(out) < size:
        line = bytearray()
        while len(line) < 66:
            line += random.choice(WORDS) + b" "
        out += line[:70].rstrip() + b"\n"
    return bytes(out[:size])


def line(size):
    out = bytearray()
    while len(out) < size:
        out += random.choice(WORDS) + b" "
    return bytes(out[:size])


def repeated(block, size, path):
    with open(path, "wb") as f:
        for start in range(0, size, len(block)):
            f.write(block[: size - start])


MAKE = {
    "empty": lambda: b"",
    "1MB": lambda: lines(1 << 20),
    "10MB": lambda: lines(10 << 20),
    "100MB": lambda: lines(100 << 20),
    "line20MB": lambda: line(20 << 20),
}


def main(folder, rows):
    random.seed(7)
    for name in rows:
        path = f"{folder}/{name}.txt"
        if name in MAKE:
            with open(path, "wb") as f:
                f.write(MAKE[name]())
        elif name in ("1GB", "line1GB"):
            repeated((lines if name == "1GB" else line)(16 << 20), 1 << 30, path)
        else:
            sys.exit(f"unknown row {name}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
