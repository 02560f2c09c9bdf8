#!/usr/bin/env python3
"""The CLAP build's own editor follows qtractor's generic parameter form ("Properties..."), transport stopped.

qtractor runs a track's plug-ins while its transport is stopped, so a change made in the form reaches the plug-in in
the next block; but qtractor 0.9.31 never answers a plug-in's request for a main-thread callback, where the
plug-in told its editor of a host's change. Here, with the editor open beside the form, the form's Feedback slider
is dragged to its low end and Hold is ticked: the editor's Feedback knob must turn to its minimum and its Hold button
light up, and the session saved afterwards holds both values.

    editor_follows_form.py PATH/TO/TWNDL.clap OUTPUT_FOLDER

The screenshots it read, and qtractor's output, are left in OUTPUT_FOLDER.
"""
import math
import os
import sys
import time
from xml.etree import ElementTree

from qtractorsession import *

# In the form as it opens in this session: the Feedback slider's handle at its default, and the Hold box.
FEEDBACK_HANDLE = (142, 208)
HOLD_BOX = (316, 161)
# In the editor at its first scale: the Feedback knob's centre and radius, and the Hold button.
FEEDBACK_KNOB = (302.6, 289.8, 44.8)
HOLD_BUTTON = (16, 338, 42, 362)


def pointer(picture):
    """The Feedback knob's pointer angle in degrees, 0 straight up and negative to the left: where the white pixels
    lie between the knob's centre and its rim."""
    cx, cy, r = FEEDBACK_KNOB
    sx = sy = 0.0
    for y in range(int(cy - r), int(cy + r) + 1):
        row = picture.rows[y]
        for x in range(int(cx - r), int(cx + r) + 1):
            d = math.hypot(x - cx, y - cy)
            if 0.2 * r < d < 0.6 * r and sum(row[3 * x:3 * x + 3]) > 600:
                sx, sy = sx + x - cx, sy + y - cy
    if sx == 0 and sy == 0:
        raise Failure("no pointer found in the editor's Feedback knob")
    return math.degrees(math.atan2(sx, -sy))


def lit(picture):
    """The share of the Hold button's box that is bright: a lock drawn in outline when off (about a sixth), a white
    button with the lock cut out of it when on (about three quarters)."""
    x0, y0, x1, y1 = HOLD_BUTTON
    bright = sum(1 for y in range(y0, y1) for x in range(x0, x1) if sum(picture.rows[y][3 * x:3 * x + 3]) > 600)
    return bright / ((x1 - x0) * (y1 - y0))


def saved(path, since):
    """The Feedback and Hold values of the plug-in in the session file, once qtractor has written it after `since`."""
    def written():
        if os.path.getmtime(path) <= since:
            return None
        try:
            tree = ElementTree.parse(path)
        except ElementTree.ParseError:
            return None  # still being written
        values = {p.get("name"): p.text for p in tree.iter("param")}
        return values if "Feedback" in values and "Hold" in values else None
    values = wait("the saved session with the plug-in's values", written, timeout=15)
    return float(values["Feedback"]), float(values["Hold"])


def steps(session, keep, problems):
    form = session.open_form()
    session.open_editor(form)
    time.sleep(1)
    before = keep(session.screen.capture(session.editor), "1-editor-before")
    keep(session.screen.capture(form), "1-form-before")
    angle, lamp = pointer(before), lit(before)
    if abs(angle) > 20 or lamp > 0.4:
        problems.append(f"before any change the editor shows Feedback's pointer at {angle:.0f} degrees and "
                        f"Hold {lamp:.0%} bright (1-editor-before.png); expected the defaults")

    # The form's Feedback slider dragged past its low end, and Hold ticked, the transport never started.
    handle = (form.x + FEEDBACK_HANDLE[0], form.y + FEEDBACK_HANDLE[1])
    run("xdotool", "mousemove", "--sync", *map(str, handle), check=True)
    time.sleep(0.2)
    run("xdotool", "mousedown", "1", check=True)
    try:
        for step in range(1, 13):
            run("xdotool", "mousemove", str(handle[0] - 12 * step), str(handle[1]), check=True)
            time.sleep(0.03)
    finally:
        run("xdotool", "mouseup", "1")
    click(form.x + HOLD_BOX[0], form.y + HOLD_BOX[1])
    park()

    end = time.monotonic() + 5
    while True:
        after = session.screen.capture(session.editor)
        moved, held = pointer(after), lit(after)
        if (moved < -100 and held > 0.5) or time.monotonic() > end:
            break
        time.sleep(0.2)
    keep(after, "2-editor-after-form")
    keep(session.screen.capture(form), "2-form-after")
    if moved > -100:
        problems.append(f"after Feedback was dragged to its low end in the form, the editor's Feedback pointer "
                        f"stands at {moved:.0f} degrees (about -135 at the minimum; 2-editor-after-form.png)")
    if held <= 0.5:
        problems.append(f"after Hold was ticked in the form, the editor's Hold button is {held:.0%} bright, "
                        f"not lit (2-editor-after-form.png)")

    path = os.path.join(session.work, "session", "form.qtr")
    since = os.path.getmtime(path)
    press(session.main, "ctrl+s")
    feedback, hold = saved(path, since)
    if feedback > 0.05 or hold != 1:
        problems.append(f"the saved session holds Feedback {feedback} and Hold {hold}, not what the form set "
                        f"(0 and 1)")


if __name__ == "__main__":
    sys.exit(runtest(steps, "the editor followed qtractor's form with the transport stopped, and the saved session "
                            "holds its values"))
