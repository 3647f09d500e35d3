#!/usr/bin/env python3
"""Writes the download windows' pictures as C arrays: Embed.py OUT NAME=FILE..."""

import sys


def main():
    out = sys.argv[1]
    lines = ["// Generated from Client/Download/Pictures by Embed.py: do not edit.", ""]
    for pair in sys.argv[2:]:
        name, path = pair.split("=", 1)
        with open(path, "rb") as f:
            data = f.read()
        if not data:
            sys.exit(f"{path}: empty")
        lines.append(f"static const uint8_t {name}[{len(data)}] = {{")
        for i in range(0, len(data), 24):
            lines.append("    " + ",".join(str(b) for b in data[i:i + 24]) + ",")
        lines.append("};")
        lines.append("")
    with open(out, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
