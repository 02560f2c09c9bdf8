#!/usr/bin/env python3
"""qtractor's generic parameter form ("Properties...") of the CLAP or the LV2 build follows the plug-in's own editor.

With the CLAP build, qtractor 0.9.31 holds the value events of a gesture back until the gesture ends: on those
alone, an open form keeps showing a knob's old value for as long as the knob is held in the editor. The plug-in asks
qtractor to read every value again while its values change, and once after. Here the Time knob is dragged in the
editor and held there, let go, and then double-clicked back to its default; the open form's pixels are read each
time: its Time row has moved while the knob is still held (and come back after the double-click), and its whole
parameter area shows what a freshly opened form shows.

Everything runs on servers of the test's own: an X server (with openbox), a JACK server with the dummy driver, and
qtractor in a fresh home with an empty ALSA sequencer preloaded (emptyseq.c), for machines without one.

    form_follows_editor.py PATH/TO/TWNDL.clap OUTPUT_FOLDER
    form_follows_editor.py LV2-URI OUTPUT_FOLDER LV2     (the LV2 bundle on LV2_PATH)

The LV2 build writes the editor's changes to the host's ports on the UI's idle calls.

The screenshots it compares, and qtractor's output, are left in OUTPUT_FOLDER.
"""
import sys
import time

from qtractorsession import *

# --- the test ------------------------------------------------------------------------------------------------------

def steps(session, keep, problems):
    def differs(one, other, box, first, second):
        """None if the two forms show the same in `box`, else where they differ, naming the screenshots."""
        a, b = one.crop(box), other.crop(box)
        if a == b:
            return None
        left, top = one.box(box)[:2]
        x0, y0, x1, y1 = a.difference(b)
        return (f"in the form's pixels {left + x0},{top + y0} to {left + x1},{top + y1} "
                f"({first}.png against {second}.png)")

    def reopened(shown, name, name_shown, step):
        """A form opened afresh, which must show what the open one showed."""
        nonlocal form
        session.close(form)
        form = session.open_form()
        fresh = keep(session.steady(form), name)
        where = differs(shown, fresh, PARAMETERS, name_shown, name)
        if where:
            problems.append(f"{step}, the open form's parameters differ from a freshly opened form's, {where}")
        return fresh

    form = session.open_form()
    session.open_editor(form)
    before = keep(session.steady(form), "1-form-before")
    row = TIME_ROW[session.kind]
    moved = lambda p: p.crop(row) != before.crop(row)
    knob = session.knob()

    # A drag up the Time knob, still held when it stops: the gesture is open, and qtractor holds its values
    # back until it ends, yet the open form shows where the knob stands.
    run("xdotool", "mousemove", "--sync", *map(str, knob), check=True)
    time.sleep(0.2)
    run("xdotool", "mousedown", "1", check=True)
    try:
        for step in range(1, 21):
            run("xdotool", "mousemove", str(knob[0]), str(knob[1] - 4 * step), check=True)
            time.sleep(0.03)
        held = keep(session.steady(form, moved), "2-form-knob-held")
        keep(session.screen.capture(session.editor), "2-editor-knob-held")
    finally:
        run("xdotool", "mouseup", "1")
    park()
    if not moved(held):
        problems.append("while the knob was still held after its drag in the editor, the open form's Time row "
                        "showed what it showed before the drag (1-form-before.png, 2-form-knob-held.png)")
    # Let go where it stopped: the value stays, and so does the form.
    released = keep(session.steady(form), "3-form-knob-released")
    where = differs(held, released, PARAMETERS, "2-form-knob-held", "3-form-knob-released")
    if where:
        problems.append(f"the open form changed when the knob was let go where it stood, {where}")
    fresh = reopened(released, "4-form-reopened-after-drag", "3-form-knob-released", "after the drag")
    if not moved(fresh):
        problems.append("the drag in the editor did not change Time: a freshly opened form shows its first value "
                        "(4-form-reopened-after-drag.png)")

    # A double-click on the knob: back to the default, the value the form showed first.
    click(*knob, repeat=2)
    park()
    reset = keep(session.steady(form, lambda p: p.crop(PARAMETERS) == before.crop(PARAMETERS)),
                 "5-form-after-double-click")
    where = differs(reset, before, PARAMETERS, "5-form-after-double-click", "1-form-before")
    if where:
        problems.append(f"after the double-click in the editor, the open form's parameters differ from the "
                        f"defaults it showed first, {where}")
    reopened(reset, "6-form-reopened-after-double-click", "5-form-after-double-click", "after the double-click")


if __name__ == "__main__":
    sys.exit(runtest(steps, "qtractor's open form followed the editor: during a held drag, after it, and back to the "
                            "default"))
