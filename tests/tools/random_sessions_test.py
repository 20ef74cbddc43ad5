#!/usr/bin/env python3
"""scripts/random-sessions: a seed makes the same sessions every time, whatever Python's hash
seed, and --only ID makes session ID alone as the whole run made it (the line that
scripts/compare-output prints to reproduce a session relies on both).

    random_sessions_test.py PATH/TO/random-sessions
"""

import os
import re
import subprocess
import sys
import tempfile

INFO = """controls (number, parameter, name, kind, range or values, default):
   1    -  Master Bypass  on/off  off, on  default off
   2    0  Delay Left Delay Time  linear  0 to 1  default 0.29121882
   5    3  Delay Left Feedback  linear  0 to 1  default 0
   6    4  Delay Left Cross Feedback  linear  0 to 1  default 0
  11    9  Delay Right Feedback  linear  0 to 1  default 0
  12   10  Delay Right Cross Feedback  linear  0 to 1  default 0
  23   21  Filter 1 Enabled  list  Disabled, Enabled  default Enabled
  32   30  Input Level  linear  -36 to 36  default 0
  35   33  Wet Level  linear  0 to 1  default 1
  38   36  LFO 1 WaveForm  list  Triangle, Square, Sine, TriangleRandom, SampleHold  default Triangle
  58   56  Slot 1 Source  list  < Source >, LFO 1, EG  default < Source >
  59   57  Slot 1 Level  linear  0 to 1  default 0
  62   60  Slot 1 Target  list  < Target >, Feedback Left, Wet Level  default < Target >
programs of a fresh home (number, bank/program, folder/name):
   0  (0/0)      Clean/Clean Echo
   1  (0/1)      Dub/Filtered Dub Delay
"""
COUNT = 40


def run(generator, info, folder, which, hash_seed):
    environment = dict(os.environ, PYTHONHASHSEED=str(hash_seed))
    result = subprocess.run([sys.executable, generator, "--seed", "7", "--info", info,
                             "--folder", folder] + which,
                            capture_output=True, text=True, env=environment, check=True)
    lines = result.stdout.replace(folder, "DIR").splitlines()
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return lines, files


def main():
    generator = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        info = os.path.join(scratch, "info.txt")
        with open(info, "w") as f:
            f.write(INFO)
        folders = [os.path.join(scratch, name) for name in ("a", "b", "c")]
        for folder in folders:
            os.mkdir(folder)
        lines, files = run(generator, info, folders[0], ["--count", str(COUNT)], 1)
        again, again_files = run(generator, info, folders[1], ["--count", str(COUNT)], 2)
        if len(lines) != COUNT:
            failures.append("%d sessions, not %d" % (len(lines), COUNT))
        if (lines, files) != (again, again_files):
            failures.append("the same seed made other sessions")
        alone, alone_files = run(generator, info, folders[2], ["--only", "3,17,40"], 3)
        wanted = [line for line in lines if line.split("\t")[0] in ("3", "17", "40")]
        if alone != wanted:
            failures.append("--only made other lines than the whole run")
        for name, data in alone_files.items():
            if files.get(name) != data:
                failures.append("--only made another " + name)
        if not any("--midi" in line for line in lines) or not any(".wav" in l for l in lines):
            failures.append("no session has a MIDI file or a WAV input")
        if any(re.search(r"WaveForm(@[0-9.e-]+)?=[34]'", line) for line in lines):
            failures.append("a random LFO shape without --random-lfo")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
