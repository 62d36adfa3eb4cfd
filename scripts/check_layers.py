#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The layers, bottom first (docs/architecture.md):
  platform <- plugin_api <- ui <- core <- imaging <- media <- show
    <- effects | titles <- playback <- shell <- wizard
A folder includes its own headers and those of the folders below it;
effects and titles stand side by side and include neither the other.
platform/ includes no program header at all, and only platform/ includes
the headers of the toolkit and of the sound, video, font and HTTP
libraries. tests/, bench/ and fuzz/ may include anything.

Usage: scripts/check_layers.py [source root]   (default: the repository)
"""

import os
import re
import sys

ORDER = [
    ["platform"],
    ["plugin_api"],
    ["ui"],
    ["core"],
    ["imaging"],
    ["media"],
    ["show"],
    ["effects", "titles"],
    ["playback"],
    ["shell"],
    ["wizard"],
]
RANK = {folder: rank for rank, group in enumerate(ORDER) for folder in group}

# Folders outside the chain, with the layers each may include.
STANDING_ON = {
    "plugins/wmv": {"platform", "plugin_api", "ui", "core", "imaging"},
    "libs/tsebmp": {"platform", "plugin_api", "ui"},
    "libs/tlvngui": {"platform", "plugin_api", "ui"},
    # The build tools stand on the foundation (a tool may write a stored
    # format through the value store); the resource data includes nothing of
    # the program but the platform layer's declarations.
    "tools": {"platform", "plugin_api", "core"},
    "resources": {"platform"},
}
# Folders that may include any layer.
FREE = {"tests", "bench", "fuzz"}
# Any layer may include the resource data (generated ids).
SHARED_DATA = {"resources"}

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inl", ".inc")
SKIPPED_DIRS = {"build", "node_modules"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Headers of the libraries only the platform layer sees.
PLATFORM_ONLY = re.compile(
    r"^(Q[A-Za-z]+|Qt[A-Za-z]*/.*|libav[a-z]*/.*|libsw[a-z]*/.*|alsa/.*|"
    r"curl/.*|ft2build\.h|freetype2?/.*|fontconfig/.*)$")


def folder_of(path):
    """The layer folder a repository path belongs to, or None."""
    parts = path.split("/")
    if parts[0] in ("plugins", "libs") and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    if len(parts) > 1:
        return parts[0]
    return None


def known(folder):
    return folder in RANK or folder in STANDING_ON or folder in FREE


def may_include(source, target):
    if source == target or source in FREE or target in SHARED_DATA:
        return True
    if source in STANDING_ON:
        return target in STANDING_ON[source]
    if source in RANK and target in RANK:
        return RANK[target] < RANK[source]
    return False


def included_folder(root, file_path, kind, name):
    """The layer folder of an included header, or None for a header that is
    not the program's (the system's, a library's or a generated one)."""
    name = os.path.normpath(name).replace(os.sep, "/")
    if kind == '"':
        beside = os.path.normpath(os.path.join(os.path.dirname(file_path), name))
        if os.path.isfile(os.path.join(root, beside)) and not beside.startswith(".."):
            name = beside.replace(os.sep, "/")
    folder = folder_of(name)
    return folder if folder and known(folder) else None


def source_files(root):
    for directory, subdirs, files in os.walk(root):
        subdirs[:] = sorted(d for d in subdirs
                            if not d.startswith(".") and not (directory == root and d in SKIPPED_DIRS)
                            and not d.startswith("build"))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")


def check(root):
    faults = []
    for path in source_files(root):
        source = folder_of(path)
        if source is None:
            continue  # a file at the root
        if not known(source):
            faults.append(f"{path}: folder {source}/ has no place in the layer order")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, name = match.groups()
                if kind == "<" and PLATFORM_ONLY.match(name) and source not in FREE | {"platform"}:
                    faults.append(f"{path}:{number}: includes <{name}>, which only platform/ may include")
                    continue
                target = included_folder(root, path, kind, name)
                if target is None or may_include(source, target):
                    continue
                if source == "platform":
                    why = "platform/ includes no program header"
                elif source in STANDING_ON:
                    why = f"{source}/ stands on {', '.join(sorted(STANDING_ON[source]))} only"
                else:
                    why = f"{target}/ is not below {source}/"
                faults.append(f"{path}:{number}: includes {name}: {why}")
    return faults


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layer check: {len(faults)} fault(s) against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
