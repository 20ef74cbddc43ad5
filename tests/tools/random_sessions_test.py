#!/usr/bin/env python3
"""scripts/random-sessions: a seed makes the same sessions every time, whatever Python's hash
seed, and --only ID makes session ID alone as the whole run made it (the line that
scripts/compare-output prints to reproduce a session relies on both). At least one session in
ten routes a modulation chain and plays overlapping notes with note-offs.

    random_sessions_test.py PATH/TO/random-sessions
"""

import os
import re
import shlex
import struct
import subprocess
import sys
import tempfile

SOURCES = ["< Source >", "LFO 1", "LFO 2", "EG", "Velocity", "Mod Wheel"]
SLOTS = 6
TARGETS = ["< Target >", "Feedback Left", "Wet Level", "Delay Time Left", "LFO 1 Freq",
           "LFO 2 Freq", "Attack", "Decay", "Sustain", "Release"] + \
    ["Slot %d Level" % k for k in range(1, SLOTS + 1)]
NODES = {"LFO 1": ["LFO 1 Freq"], "LFO 2": ["LFO 2 Freq"],
         "EG": ["Attack", "Decay", "Sustain", "Release"]}
CONTROLS = [
    ("Master Bypass", "on/off", "off, on"),
    ("Delay Left Delay Time", "linear", "0 to 1"),
    ("Delay Left Feedback", "linear", "0 to 1"),
    ("Delay Left Cross Feedback", "linear", "0 to 1"),
    ("Delay Right Feedback", "linear", "0 to 1"),
    ("Delay Right Cross Feedback", "linear", "0 to 1"),
    ("Filter 1 Enabled", "list", "Disabled, Enabled"),
    ("Input Level", "linear", "-36 to 36"),
    ("Wet Level", "linear", "0 to 1"),
    ("Receive Midi", "list", "Enabled, Disabled"),
    ("EG Midi Triggering", "list", "Off, On"),
    ("EG Attack", "linear", "0 to 1"),
    ("EG Sustain", "linear", "0 to 1"),
    ("EG Threshold", "linear", "0 to 1"),
] + [("LFO %d %s" % (lfo, name), kind, values) for lfo in (1, 2) for name, kind, values in (
    ("Frequency", "linear", "0 to 1"),
    ("WaveForm", "list", "Triangle, Square, Sine, TriangleRandom, SampleHold"),
    ("SyncMode", "list", "Free, Synchronized"))] + \
    [("Slot %d %s" % (slot, name), kind, values) for slot in range(1, SLOTS + 1)
     for name, kind, values in (("Source", "list", ", ".join(SOURCES)),
                                ("Level", "linear", "0 to 1"),
                                ("Bypassed", "list", "Normal, Bypassed"),
                                ("Inverted", "list", "Normal, Inverted"),
                                ("Target", "list", ", ".join(TARGETS)))]
INFO = "controls (number, parameter, name, kind, range or values, default):\n" + "".join(
    "%4d %4s  %s  %s  %s  default 0\n" % (i + 1, i - 1 if i else "-", name, kind, values)
    for i, (name, kind, values) in enumerate(CONTROLS)) + """programs of a fresh home:
   0  (0/0)      Clean/Clean Echo
   1  (0/1)      Dub/Filtered Dub Delay
"""
LISTS = {name: values.split(", ") for name, kind, values in CONTROLS if kind == "list"}
COUNT = 40


def run(generator, info, folder, which, hash_seed, shapes=("--random-lfo",)):
    environment = dict(os.environ, PYTHONHASHSEED=str(hash_seed))
    result = subprocess.run([sys.executable, generator, "--seed", "7", "--info", info,
                             "--folder", folder] + list(shapes) + which,
                            capture_output=True, text=True, env=environment, check=True)
    lines = result.stdout.replace(folder, "DIR").splitlines()
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return lines, files


def settings(words):
    """The value each parameter is set to before the first frame, list values by name."""
    values = {}
    for option, argument in zip(words, words[1:]):
        if option == "--set":
            name, value = argument.split("=", 1)
            if name in LISTS and value.isdigit():
                value = LISTS[name][int(value)]
            values[name] = value
    return values


def routed(values):
    """slot: (source, target) of each slot that routes anything."""
    links = {}
    for slot in range(1, SLOTS + 1):
        part = lambda name: values.get("Slot %d %s" % (slot, name), "")
        if part("Bypassed") != "Bypassed" and float(part("Level") or 0) > 0 and \
                part("Source") in SOURCES[1:] and part("Target") in TARGETS[1:]:
            links[slot] = (part("Source"), part("Target"))
    return links


def chain_depth(values):
    """The most links in a row where each drives a parameter of the next one's source, ending
    on any target: 2 for an LFO driving the other's rate, which drives a target; 0 when no
    slot drives an LFO's rate or an envelope stage."""
    links = list(routed(values).values())

    def longest(source, seen):
        best = 0
        for link in links:
            if link[0] == source and link not in seen:
                node = next((n for n, params in NODES.items() if link[1] in params), None)
                best = max(best, 1 + (longest(node, seen | {link}) if node else 0))
        return best
    return max([longest(source, frozenset()) for source, target in links
                if any(target in params for params in NODES.values())] or [0])


def notes(data):
    """(tick, on, note) of a MIDI file's notes, a note-on of velocity 0 being a note-off."""
    found, at = [], 14
    while at + 8 <= len(data):
        end = at + 8 + struct.unpack(">I", data[at + 4:at + 8])[0]
        tick, status, i = 0, 0, at + 8
        while i < end:
            delta = 0
            while True:
                delta = delta << 7 | data[i] & 0x7F
                i += 1
                if data[i - 1] < 0x80:
                    break
            tick += delta
            if data[i] == 0xFF:
                i += 3 + data[i + 2]
                continue
            if data[i] & 0x80:
                status, i = data[i], i + 1
            size = 1 if status & 0xE0 == 0xC0 else 2
            kind, message = status & 0xF0, data[i:i + size]
            i += size
            if kind in (0x80, 0x90):
                found.append((tick, kind == 0x90 and message[1] > 0, message[0]))
        at = end
    return sorted(found, key=lambda n: (n[0], n[1]))


def overlapping_with_note_offs(data):
    held, most, offs = {}, 0, 0
    for _, on, note in notes(data):
        if on:
            held[note] = held.get(note, 0) + 1
        elif held.get(note):
            held[note] -= 1
            offs += 1
        most = max(most, sum(held.values()))
    return most >= 2 and offs >= 2


def check_chains(lines, files):
    """Every session that routes a chain plays overlapping notes with note-offs (of seed 7's
    sessions, none routes one by chance alone), and they are enough and varied enough."""
    failures, chains, triggering, deepest, levels = [], [], set(), 0, False
    for line in lines:
        ident, words = line.split("\t")
        values = settings(shlex.split(words))
        depth = chain_depth(values)
        if depth < 2:
            continue
        chains.append(ident)
        if not overlapping_with_note_offs(files.get("session-%s.mid" % ident, b"")):
            failures.append("session %s routes a chain without overlapping notes" % ident)
        triggering.add(values.get("EG Midi Triggering"))
        deepest = max(deepest, depth)
        links = routed(values)
        levels |= any(target == "Slot %d Level" % slot and source in NODES
                      for source, target in links.values() for slot in links)
    if len(chains) * 10 < len(lines):
        failures.append("%d of %d sessions route a chain" % (len(chains), len(lines)))
    if not {"On", "Off"} <= triggering:
        failures.append("chains only with EG Midi Triggering %s" % sorted(map(str, triggering)))
    if deepest < 3:
        failures.append("no chain three links deep")
    if not levels:
        failures.append("no chain with a source on a routing slot's level")
    return failures, chains


def main():
    generator = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        info = os.path.join(scratch, "info.txt")
        with open(info, "w") as f:
            f.write(INFO)
        folders = [os.path.join(scratch, name) for name in ("a", "b", "c", "d")]
        for folder in folders:
            os.mkdir(folder)
        lines, files = run(generator, info, folders[0], ["--count", str(COUNT)], 1)
        again, again_files = run(generator, info, folders[1], ["--count", str(COUNT)], 2)
        if len(lines) != COUNT:
            failures.append("%d sessions, not %d" % (len(lines), COUNT))
        if (lines, files) != (again, again_files):
            failures.append("the same seed made other sessions")
        chain_failures, chains = check_chains(lines, files)
        failures += chain_failures
        some = sorted({"3", "40"} | set(chains[:2]), key=int)
        alone, alone_files = run(generator, info, folders[2], ["--only", ",".join(some)], 3)
        wanted = [line for line in lines if line.split("\t")[0] in some]
        if alone != wanted:
            failures.append("--only made other lines than the whole run")
        for name, data in alone_files.items():
            if files.get(name) != data:
                failures.append("--only made another " + name)
        if not any("--midi" in line for line in lines) or not any(".wav" in l for l in lines):
            failures.append("no session has a MIDI file or a WAV input")
        for span in re.findall(r"--bypass '?([^ ']*)", "\n".join(lines)):
            if not re.fullmatch(r"[0-9]+(\.[0-9]+)?-[0-9]+(\.[0-9]+)?", span):
                failures.append("a bypass range plughost cannot read: " + span)
        if not any(re.search(r"WaveForm=[34]'", line) for line in lines):
            failures.append("no random LFO shape with --random-lfo")
        fixed, _ = run(generator, info, folders[3], ["--count", str(COUNT)], 4, shapes=())
        if any(re.search(r"WaveForm(@[0-9.e-]+)?=[34]'", line) for line in fixed):
            failures.append("a random LFO shape without --random-lfo")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
