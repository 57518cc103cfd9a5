#!/usr/bin/env python3
"""Gives every unfinished message of a Qt .ts file the glossary's translation of its source text.

    apply-glossary.py GLOSSARY.tsv FILE.ts

Only messages without a finished translation change; plural messages are left to the translator.
"""
import subprocess
import sys
import xml.etree.ElementTree as ET


def unescape(text):
    return text.replace("\\n", "\n").replace("\\t", "\t")


def read_glossary(path):
    glossary = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            source, comment, translation = line.split("\t")
            glossary[(unescape(source), unescape(comment))] = unescape(translation)
    return glossary


def main():
    glossary_path, ts_path = sys.argv[1:3]
    glossary = read_glossary(glossary_path)
    tree = ET.parse(ts_path)
    filled = 0
    for message in tree.iter("message"):
        translation = message.find("translation")
        if message.get("numerus") == "yes" or translation is None or translation.get("type") != "unfinished":
            continue
        source = message.findtext("source", "")
        comment = message.findtext("comment", "")
        known = glossary.get((source, comment))
        if known is None:
            continue
        translation.text = known
        del translation.attrib["type"]
        filled += 1
    if filled:
        tree.write(ts_path, encoding="utf-8", xml_declaration=True)
        # Back to the layout lupdate writes, so the next update changes only what changed.
        subprocess.run(["lconvert", "-i", ts_path, "-o", ts_path], check=True)
    print(f"{ts_path}: {filled} translation(s) taken from the glossary")


if __name__ == "__main__":
    main()
