#!/usr/bin/env python3
"""qtractor_opening.py CLAP_FILE [RUNS]: in qtractor 0.9.31, the time from a click on "Edit" in a plug-in's form to
its editor's first drawn picture (firstpicture.c), for TWNDL's CLAP build and for Calf Vintage Delay's LV2 UI (the
peer: a GTK editor), each the first editor opened in a fresh qtractor, RUNS times each (3 unless given), in turn.
Each qtractor runs in a fresh home, but Mesa's shader cache is one for the whole run, as on a musician's machine:
the first opening fills it and is reported apart. Prints each run and the medians. Needs what tests/qtractor needs
(qtractor, Xvfb, openbox, jackd, xdotool, a C compiler) and calf-plugins, which it installs through tools/setup.sh."""
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "qtractor"))
import qtractorsession as q  # noqa: E402

PEER = ("LV2", "http://calf.sourceforge.net/plugins/VintageDelay", "Calf Vintage Delay")


def once(kind, plugin, title, tool):
    output = tempfile.mkdtemp(prefix="twndl-opening-")
    session = q.Session(plugin, output, kind, title)
    try:
        session.up()
        form = session.open_form()
        x, y = form.x + form.w + q.EDIT_BUTTON[0], form.y + q.EDIT_BUTTON[1]
        q.run("xdotool", "mousemove", "--sync", str(x), str(y), check=True)
        said = q.run(tool, f"xdotool click 1", title, timeout=40).split()
        return float(said[1]) / 1000.0 if len(said) == 2 and float(said[1]) >= 0 else None
    finally:
        session.down()


def main():
    clap = os.path.abspath(sys.argv[1])
    # The hosts' packages come with the project's own, the peer besides.
    subprocess.run([os.path.join(HERE, "..", "..", "tools", "setup.sh"), "calf-plugins"], check=True)
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    work = tempfile.mkdtemp(prefix="twndl-opening-")
    tool = os.path.join(work, "firstpicture")
    subprocess.run(["cc", "-O2", "-o", tool, os.path.join(HERE, "firstpicture.c"), "-lX11", "-lm"], check=True)
    os.environ["MESA_SHADER_CACHE_DIR"] = os.path.join(work, "mesa")
    seconds = once("CLAP", clap, "TWNDL", tool)
    print(f"TWNDL (CLAP), Mesa's shader cache empty: {'no picture' if seconds is None else f'{seconds:.3f} s'}")
    found = {"TWNDL (CLAP)": [], "Calf Vintage Delay (LV2, GTK)": []}
    for _ in range(runs):
        for label, (kind, plugin, title) in (("TWNDL (CLAP)", ("CLAP", clap, "TWNDL")),
                                             ("Calf Vintage Delay (LV2, GTK)", PEER)):
            seconds = once(kind, plugin, title, tool)
            print(f"{label}: {'no picture' if seconds is None else f'{seconds:.3f} s'}", flush=True)
            if seconds is not None:
                found[label].append(seconds)
    for label, times in found.items():
        if times:
            print(f"{label}: median {statistics.median(times):.3f} s of {len(times)}")


if __name__ == "__main__":
    main()
