#!/usr/bin/env python3
"""Writes the seeds of the card_scan target (fuzz/card_scan.cpp describes
the input): a plain card, names that climb out of the volume, a linked card
folder, and links outward, inward and to the disk's root. Run by
fuzz/make_seeds.sh; the output is committed."""
import os
import sys

FOLDER, FILE, LINK = 0, 1, 2
OUTSIDE_FOLDER, DISK_ROOT, VOLUME_PARENT, KNOWN_FOLDER, OUTSIDE_FILE, RAW_TARGET = range(6)


def name(text):
    data = text.encode()
    return bytes([len(data) - 1]) + data


def op(kind, parent, text, *target):
    out = bytes([kind, parent]) + name(text)
    if kind == LINK:
        out += bytes([target[0]])
        if target[0] == KNOWN_FOLDER:
            out += bytes([target[1]])
        elif target[0] == RAW_TARGET:
            out += name(target[1])
    return out


# Folders are numbered as made: 0 is the volume.
SEEDS = {
    "plain_card": [op(FOLDER, 0, "DCIM"), op(FOLDER, 1, "100CAM"), op(FILE, 2, "a.JPG"), op(FILE, 1, "b.TIF"),
                   op(FILE, 2, "c.tiff"), op(FILE, 1, "notes.txt")],
    "climbing_names": [op(FOLDER, 0, "DCIM"), op(FOLDER, 1, "x"), op(FILE, 2, "own.JPG"),
                       op(FOLDER, 1, "x\\..\\..\\..\\o"), op(FOLDER, 3, "sub"), op(FILE, 4, "in.JPG"),
                       op(FILE, 1, "x\\..\\..\\..\\out.JPG"), op(FOLDER, 2, "..\\..\\..")],
    "linked_card_folder": [op(LINK, 0, "DCIM", OUTSIDE_FOLDER), op(FOLDER, 0, "dcim"), op(FILE, 1, "a.JPG")],
    "raw_linked_card_folder": [op(LINK, 0, "DCIM", RAW_TARGET, "../o")],
    "links_everywhere": [op(FOLDER, 0, "DCIM"), op(LINK, 1, "root", DISK_ROOT), op(LINK, 1, "up", VOLUME_PARENT),
                         op(LINK, 1, "pic.JPG", OUTSIDE_FILE), op(LINK, 1, "raw.JPG", RAW_TARGET, "../../out.JPG"),
                         op(LINK, 1, "self", KNOWN_FOLDER, 0), op(FILE, 1, "own.JPG"),
                         op(LINK, 1, "dangling.JPG", RAW_TARGET, "nowhere.JPG")],
}


def main(corpus):
    folder = os.path.join(corpus, "card_scan")
    os.makedirs(folder, exist_ok=True)
    for seed, ops in SEEDS.items():
        with open(os.path.join(folder, seed), "wb") as f:
            f.write(b"".join(ops))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "fuzz/corpus")
