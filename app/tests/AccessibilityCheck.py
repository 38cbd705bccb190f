#!/usr/bin/python3
"""Reads the running Romwick through AT-SPI, as a screen reader would, and
drives it through the same interface: the windows' roles and names, the
captions and what they label, the check light, the report window, and what
takes the focus.

Run by AccessibilityE2E.sh, which starts the buses and the program. Each check
prints PASS or FAIL with its name; the exit status is 1 when any failed.
--dump prints the accessible tree of every window of the program as well.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

# The tree appears a moment after the window, and changes a moment after an
# action: every look waits up to this long for what it expects.
DEADLINE = 5.0

MAIN_TITLE = "Romwick"
INFO_TITLE = "Romwick : Info"
REPORT_TITLE = "Romwick : Report"
EDITS = ["Filename", "Cart Name", "Cart Type", "SGB Type", "Checksum", "Complement"]
# Qt reports a line edit as text; other toolkits say entry.
EDIT_ROLES = (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
BUTTONS = ["Load Cart", "Save Cart", "Calc", "Info"]
# Each caption and the edit (by its accessible name) that it labels.
CAPTIONS = [("Filename :", "Filename"),
            ("Cart Name :", "Cart Name"),
            ("Cart Type :", "Cart Type"),
            ("Checksum :", "Checksum"),
            ("Complement :", "Complement")]
# Each legend and the edit that it describes.
LEGENDS = [("(128 = CGB)", "Cart Type"),
           ("(3 = SGB, 0 = GB)", "SGB Type")]
# The header window's captions, the roles of their controls (and their names)
# and what they show
# of the test cart with a wrong logo; the choices in the core's one form.
HEADER_FIELDS = [
    ("Title:", EDIT_ROLES, "text", "A11Y CHECK"),
    ("Manufacturer code:", EDIT_ROLES, "text", ""),
    ("Cart type:", EDIT_ROLES, "text", "0 ($00)"),
    ("New licensee:", (pyatspi.ROLE_COMBO_BOX,), "combo box", "unknown ($00 $00)"),
    ("SGB type:", EDIT_ROLES, "text", "0 ($00)"),
    ("Mapper:", (pyatspi.ROLE_COMBO_BOX,), "combo box", "ROM ONLY ($00)"),
    ("ROM size:", (pyatspi.ROLE_COMBO_BOX,), "combo box", "32 KiB, 2 banks ($00)"),
    ("RAM size:", (pyatspi.ROLE_COMBO_BOX,), "combo box", "none ($00)"),
    ("Destination:", (pyatspi.ROLE_COMBO_BOX,), "combo box",
     "Japan (and possibly overseas) ($00)"),
    ("Old licensee:", (pyatspi.ROLE_COMBO_BOX,), "combo box", "None ($00)"),
    ("Version:", (pyatspi.ROLE_SPIN_BUTTON,), "spin button", "0"),
    ("Header complement:", EDIT_ROLES, "text", None),
    ("Global checksum:", EDIT_ROLES, "text", None),
]
LOGO_MEND = "Write the console's boot logo into the cart"
NO_CART = "No cart loaded"
WILL_NOT_START = "Will not start on the console"
STARTS_WITH_WARNINGS = "Starts on the console, with warnings"
STARTS = "Starts on the console"
DOWN_KEYSYM = 0xFF54
LIGHT_NAMES = [NO_CART, WILL_NOT_START, STARTS_WITH_WARNINGS, STARTS]

# The cart the test loads: the boot logo the console compares, a title, the
# smallest ROM size and a header complement one off the right one.
LOGO = bytes.fromhex("CE ED 66 66 CC 0D 00 0B 03 73 00 83 00 0C 00 0D 00 08 11 1F 88 89 00 0E"
                     "DC CC 6E E6 DD DD D9 99 BB BB 67 63 6E 0E EC CC DD DC 99 9F BB B9 33 3E")
LOGO_AT = 0x104
WRONG_LOGO_AT = 0x110
TITLE_AT = 0x134
ROM_SIZE_AT = 0x148
COMPLEMENT_AT = 0x14D
CART_SIZE = 32768


def MakeCart(path, complement_off_by=1, logo_byte_flips=0):
    """Writes the test cart; returns the header complement that Calc must give it.
    logo_byte_flips changes bits of the logo's byte at 272 ($0110)."""
    cart = bytearray(CART_SIZE)
    cart[LOGO_AT:LOGO_AT + len(LOGO)] = LOGO
    cart[WRONG_LOGO_AT] ^= logo_byte_flips
    title = b"A11Y CHECK"
    cart[TITLE_AT:TITLE_AT + len(title)] = title
    cart[ROM_SIZE_AT] = 0
    right = (0 - sum(cart[TITLE_AT:COMPLEMENT_AT]) - 25) % 256
    cart[COMPLEMENT_AT] = (right + complement_off_by) % 256
    with open(path, "wb") as file:
        file.write(cart)
    return right


def Poll(look, timeout=DEADLINE):
    """Calls look until it gives something true or the time is up; gives its last answer.
    An object that goes away while it is read counts as not there yet."""
    end = time.monotonic() + timeout
    while True:
        try:
            answer = look()
        except GLib.Error:
            answer = None
        if answer or time.monotonic() >= end:
            return answer
        time.sleep(0.1)


def Children(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield child


def Descendants(node):
    """Every object under node, depth first, in the order a flat review reads them."""
    for child in Children(node):
        yield child
        yield from Descendants(child)


def Has(node, state):
    return node.getState().contains(state)


def TextOf(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def Targets(node, relation):
    return [target for r in node.getRelationSet() if r.getRelationType() == relation
            for target in (r.getTarget(i) for i in range(r.getNTargets())) if target is not None]


def Names(nodes):
    return sorted(node.name for node in nodes)


def Press(node):
    """Runs the node's press action, as a screen reader's "activate" does; false if it has none."""
    try:
        action = node.queryAction()
    except NotImplementedError:
        return False
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click"):
            return action.doAction(i)
    return False


def FindApp(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in Children(desktop):
        if app.get_process_id() == pid or (pid is None and app.name == "Romwick"):
            return app
    return None


def ShownWindow(app, title):
    for window in Children(app):
        if window.name == title and Has(window, pyatspi.STATE_SHOWING):
            return window
    return None


def Find(root, role, name=None):
    for node in Descendants(root):
        if node.getRole() in role and (name is None or node.name == name):
            return node
    return None


def Dump(node, depth=0):
    states = [pyatspi.stateToString(s) for s in node.getState().getStates()]
    relations = []
    for relation in node.getRelationSet():
        targets = [relation.getTarget(i) for i in range(relation.getNTargets())]
        relations.append(f"{pyatspi.relationToString(relation.getRelationType())}->"
                         f"{[t.name for t in targets if t is not None]}")
    line = f"{'  ' * depth}{node.getRoleName()} {node.name!r}"
    if node.description:
        line += f" description={node.description!r}"
    text = TextOf(node)
    if text:
        line += f" text={text[:60]!r}"
    print(f"{line} relations={relations} states={states}")
    for child in Children(node):
        Dump(child, depth + 1)


class Report:
    def __init__(self):
        self.failed = []

    def Check(self, name, ok, why=""):
        print(f"PASS {name}" if ok else f"FAIL {name}: {why}")
        if not ok:
            self.failed.append(name)
        return ok


def CheckMainWindow(report, window):
    report.Check("main window is a frame named Romwick", window.getRole() == pyatspi.ROLE_FRAME,
                 f"its role is {window.getRoleName()!r}")
    edits = {name: Find(window, EDIT_ROLES, name) for name in EDITS}
    buttons = {name: Find(window, (pyatspi.ROLE_PUSH_BUTTON,), name) for name in BUTTONS}
    for name, node in list(edits.items()) + list(buttons.items()):
        report.Check(f"{name!r} is focusable",
                     node is not None and Has(node, pyatspi.STATE_FOCUSABLE),
                     "not found" if node is None else "it has no focusable state")
    for name in ("Calc", "Info"):
        node = buttons[name]
        report.Check(f"{name!r} has a description", node is not None and node.description,
                     "not found" if node is None else "its description is empty")
    load = buttons["Load Cart"]
    report.Check("'Load Cart' has the keyboard focus at start",
                 load is not None and Poll(lambda: Has(load, pyatspi.STATE_FOCUSED)),
                 "it is not focused")
    return edits, buttons


def CheckCaptions(report, window, edits):
    labels = [node for node in Descendants(window) if node.getRole() == pyatspi.ROLE_LABEL]
    for caption, edit_name in CAPTIONS:
        label = next((node for node in labels if node.name == caption), None)
        if not report.Check(f"caption {caption!r} is a label", label is not None,
                            f"no label with that name; labels seen: {Names(labels)}"):
            continue
        targets = Names(Targets(label, pyatspi.RELATION_LABEL_FOR))
        report.Check(f"caption {caption!r} is label for {edit_name!r}", edit_name in targets,
                     f"it is label for {targets}")
    for edit_name, edit in edits.items():
        if edit is None:
            continue
        expected = sorted(caption for caption, name in CAPTIONS if name == edit_name)
        labelled_by = Names(Targets(edit, pyatspi.RELATION_LABELLED_BY))
        report.Check(f"{edit_name!r} is labelled by {expected}", labelled_by == expected,
                     f"it is labelled by {labelled_by}")
    for legend, edit_name in LEGENDS:
        edit = edits.get(edit_name)
        report.Check(f"{edit_name!r} is described by {legend!r}",
                     edit is not None and edit.description == legend,
                     "not found" if edit is None else f"its description is {edit.description!r}")
    review = []
    for node in Descendants(window):
        review += [node.name, TextOf(node) or ""]
    missing = [caption for caption, _ in CAPTIONS + LEGENDS if caption not in review]
    report.Check("a flat review of the main window reads every caption and legend", not missing,
                 f"missing: {missing}")


def CheckValuesAndPoints(report, window, edits, buttons):
    """Each value is one run of text attributes, from its start to its end, wherever
    it is asked; the object at a control's centre is that control."""
    for name, edit in edits.items():
        if edit is None:
            continue
        text = edit.queryText()
        count = text.characterCount
        runs = {offset: tuple(text.getAttributeRun(offset, False)[1:]) for offset in
                (0, count - 1, count) if offset >= 0}
        report.Check(f"{name!r} is one attribute run", all(r == (0, count) for r in runs.values()),
                     f"runs at offsets: {runs}, not (0, {count})")
    component = window.queryComponent()
    for node in [*buttons.values(), *edits.values(), FindLight(window)]:
        if node is None:
            continue
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x, y = box.x + box.width // 2, box.y + box.height // 2
        found = component.getAccessibleAtPoint(x, y, pyatspi.DESKTOP_COORDS)
        report.Check(f"the object at the centre of {node.name!r} is that object",
                     found is not None and found.name == node.name and
                     found.getRole() == node.getRole(),
                     "nothing" if found is None else f"it is {found.getRoleName()} {found.name!r}")


def FindLight(window):
    for node in Descendants(window):
        if node.getRole() == pyatspi.ROLE_STATUS_BAR and node.name in LIGHT_NAMES:
            return node
    return None


def CheckLightIs(report, window, names, when, timeout=DEADLINE):
    """Waits for the check light to show one of names; gives the light or None."""
    def Showing():
        light = FindLight(window)
        return light if light is not None and light.name in names else None

    light = Poll(Showing, timeout)
    if light is None:
        seen = FindLight(window)
        images = [node.name for node in Descendants(window)
                  if node.getRole() == pyatspi.ROLE_STATUS_BAR]
        report.Check(f"check light {when} reads {' or '.join(map(repr, names))}", False,
                     f"it reads {seen.name!r}" if seen else
                     f"no status bar named as the light is; status bars seen: {images}")
        return None
    report.Check(f"check light {when} reads {' or '.join(map(repr, names))}", True)
    return light


def CheckWindowShown(report, app, title, how, what):
    """Waits for how to show the window of title, a frame or a dialog; gives it or None."""
    window = Poll(lambda: ShownWindow(app, title))
    if not report.Check(f"{how} shows a window named {title!r}", window is not None,
                        f"windows seen: {[w.name for w in Children(app)]}"):
        return None
    report.Check(f"{what} is a frame or a dialog",
                 window.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG),
                 f"its role is {window.getRoleName()!r}")
    return window


def CheckInfoWindow(report, app, buttons):
    info_button = buttons["Info"]
    if info_button is None:
        return
    if not report.Check("'Info' can be pressed", Press(info_button), "it has no press action"):
        return
    info = CheckWindowShown(report, app, INFO_TITLE, "pressing 'Info'", "info window")
    if info is None:
        return
    memo = Find(info, EDIT_ROLES)
    report.Check("the about text has a name", memo is not None and memo.name,
                 "not found" if memo is None else "its name is empty")
    if memo is not None:
        report.Check("the about text is read only",
                     Has(memo, pyatspi.STATE_READ_ONLY) and not Has(memo, pyatspi.STATE_EDITABLE),
                     f"states: {[pyatspi.stateToString(s) for s in memo.getState().getStates()]}")
        # The arrow keys move a caret through it, which is what a reader follows.
        memo.queryComponent().grabFocus()
        Poll(lambda: Has(memo, pyatspi.STATE_FOCUSED))
        text = memo.queryText()
        before = text.caretOffset
        pyatspi.Registry.generateKeyboardEvent(DOWN_KEYSYM, None, pyatspi.KEY_SYM)
        report.Check("the Down key moves the caret in the about text",
                     Poll(lambda: text.caretOffset > before),
                     f"the caret stays at {text.caretOffset}")


def LoadThroughTheOpenDialog(report, app, load, path):
    if not report.Check("'Load Cart' can be pressed", Press(load), "it has no press action"):
        return False
    dialog = Poll(lambda: ShownWindow(app, "Open"))
    if not report.Check("'Load Cart' opens the Open dialog", dialog is not None,
                        f"windows seen: {[w.name for w in Children(app)]}"):
        return False
    field = next((node for node in Descendants(dialog) if node.getRole() in EDIT_ROLES and
                  node.name.startswith("File name") and Has(node, pyatspi.STATE_EDITABLE)),
                 None)
    open_button = Find(dialog, (pyatspi.ROLE_PUSH_BUTTON,), "Open")
    if not report.Check("the Open dialog has a file name field and an Open button",
                        field is not None and open_button is not None, "not found"):
        return False
    field.queryEditableText().setTextContents(path)
    if not report.Check("'Open' can be pressed", Press(open_button), "it has no press action"):
        return False
    report.Check("the Open dialog closes", Poll(lambda: ShownWindow(app, "Open") is None),
                 "it is still shown")
    return True


def CheckLight(report, app, window, edits, buttons, cart_dir):
    light = CheckLightIs(report, window, [NO_CART], "at start")
    if light is not None:
        report.Check("check light is not focusable", not Has(light, pyatspi.STATE_FOCUSABLE),
                     "it has the focusable state")
    # A window without the light at start will not grow one: no need to wait for it again.
    timeout = DEADLINE if FindLight(window) is not None else 0

    path = os.path.join(cart_dir, "wrong complement.gb")
    right = MakeCart(path)
    filename = edits["Filename"]
    if buttons["Load Cart"] is None or filename is None:
        report.Check("the test cart loads", False, "'Load Cart' or 'Filename' not found")
        return
    if not LoadThroughTheOpenDialog(report, app, buttons["Load Cart"], path):
        return
    report.Check("the test cart loads", Poll(lambda: TextOf(filename) == path),
                 f"'Filename' reads {TextOf(filename)!r}")
    light = CheckLightIs(report, window, [WILL_NOT_START], "after a wrong complement",
                         timeout)
    if light is not None:
        report.Check("check light lists the findings", light.description,
                     "its description is empty")

    complement = edits["Complement"]
    if buttons["Calc"] is None or complement is None:
        return
    if not report.Check("'Calc' can be pressed", Press(buttons["Calc"]),
                        "it has no press action"):
        return
    report.Check("'Calc' fills in the right complement",
                 Poll(lambda: TextOf(complement) == str(right)),
                 f"'Complement' reads {TextOf(complement)!r}, not {right}")
    light = CheckLightIs(report, window, [STARTS, STARTS_WITH_WARNINGS], "after 'Calc'",
                         timeout)
    if light is not None:
        report.Check("check light gives the reason", light.description,
                     "its description is empty")


def Key(window_title, key):
    """Gives the keyboard to the program's window of that title and presses key
    there, as a user does; there is no window manager to give the focus."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{window_title}$"],
                           capture_output=True, text=True).stdout.split()
    if not found:
        return False
    typed = subprocess.run(["xdotool", "windowfocus", "--sync", found[0], "key", key])
    return typed.returncode == 0


def CheckHeaderFields(report, window, complement):
    """Each header field's caption labels its control, whose role and value are as expected;
    the check values are those of the test cart, its checksum left at 0."""
    computed = {"Header complement:": f"{complement} (${complement:02X})",
                "Global checksum:": "0 ($0000)"}
    labels = {node.name: node for node in Descendants(window)
              if node.getRole() == pyatspi.ROLE_LABEL}
    for caption, roles, role_name, value in HEADER_FIELDS:
        value = computed.get(caption, value)
        label = labels.get(caption)
        targets = Targets(label, pyatspi.RELATION_LABEL_FOR) if label is not None else []
        if not report.Check(f"caption {caption!r} labels a control", len(targets) == 1,
                            f"it labels {Names(targets)}"):
            continue
        control = targets[0]
        report.Check(f"{caption!r} labels a {role_name}",
                     control.getRole() in roles, f"it is a {control.getRoleName()}")
        labelled_by = Names(Targets(control, pyatspi.RELATION_LABELLED_BY))
        report.Check(f"the control of {caption!r} is labelled by it", labelled_by == [caption],
                     f"it is labelled by {labelled_by}")
        report.Check(f"the control of {caption!r} is focusable",
                     Has(control, pyatspi.STATE_FOCUSABLE), "it is not")
        if control.getRole() == pyatspi.ROLE_SPIN_BUTTON:
            shown = str(int(control.queryValue().currentValue))
        elif control.getRole() == pyatspi.ROLE_COMBO_BOX:
            # Qt names a choice by what it shows.
            shown = control.name
        else:
            shown = TextOf(control)
        report.Check(f"the control of {caption!r} shows {value!r}", shown == value,
                     f"it shows {shown!r}")


def CheckReportWindow(report, app, main_window, buttons, cart_dir):
    path = os.path.join(cart_dir, "wrong logo.gb")
    complement = MakeCart(path, complement_off_by=0, logo_byte_flips=0x21)
    if buttons["Load Cart"] is None or not LoadThroughTheOpenDialog(report, app,
                                                                    buttons["Load Cart"], path):
        return
    CheckLightIs(report, main_window, [WILL_NOT_START], "after a wrong logo")
    if not report.Check("Ctrl+R can be pressed on the main window", Key(MAIN_TITLE, "ctrl+r"),
                        "xdotool found no main window or failed"):
        return
    window = CheckWindowShown(report, app, REPORT_TITLE, "Ctrl+R", "report window")
    if window is None:
        return
    logo = Poll(lambda: Find(window, (pyatspi.ROLE_IMAGE,), "Boot logo: wrong"))
    images = [node.name for node in Descendants(window) if node.getRole() == pyatspi.ROLE_IMAGE]
    if report.Check("the logo picture is an image named 'Boot logo: wrong'", logo is not None,
                    f"images seen: {images}"):
        expected = "First differs at 272 ($0110); 2 of 384 pixels wrong."
        report.Check("the logo picture's description says where and how many",
                      logo.description == expected, f"it reads {logo.description!r}")
    findings = Poll(lambda: next((node for node in Descendants(window)
                                  if node.getRole() == pyatspi.ROLE_LABEL and
                                  node.name.startswith("Boot logo:")), None))
    if report.Check("the findings are labels, the wrong logo's first", findings is not None,
                    "no label reads 'Boot logo: ...'"):
        report.Check("the first finding reads the wrong logo",
                     findings.name.startswith("Boot logo: wrong at 272 ($0110)"),
                     f"it reads {findings.name[:60]!r}")
        report.Check("a finding takes the focus, so that Tab meets it",
                     Has(findings, pyatspi.STATE_FOCUSABLE), "it is not focusable")
    CheckHeaderFields(report, window, complement)
    copy = Find(window, (pyatspi.ROLE_PUSH_BUTTON,), "Copy")
    report.Check("the report window has a 'Copy' button", copy is not None, "not found")
    mend_all = Find(window, (pyatspi.ROLE_PUSH_BUTTON,), "Mend all")
    report.Check("the report window has a 'Mend all' button with a description",
                 mend_all is not None and mend_all.description, "not found, or no description")
    bytes_view = Find(window, EDIT_ROLES, "Header bytes")
    report.Check("the header's bytes are a text named 'Header bytes'", bytes_view is not None,
                 "not found")
    mend = Find(window, (pyatspi.ROLE_PUSH_BUTTON,), LOGO_MEND)
    if not report.Check(f"the logo's finding has a {LOGO_MEND!r} button", mend is not None,
                        "not found"):
        return
    report.Check(f"{LOGO_MEND!r} tells which finding it mends",
                 mend.description.startswith("Mends: Boot logo: wrong"),
                 f"its description is {mend.description!r}")
    if not report.Check(f"{LOGO_MEND!r} can be pressed", Press(mend), "it has no press action"):
        return
    mended = Poll(lambda: Find(window, (pyatspi.ROLE_IMAGE,), "Boot logo: right"))
    images = [node.name for node in Descendants(window) if node.getRole() == pyatspi.ROLE_IMAGE]
    report.Check("after the mend the logo picture is named 'Boot logo: right'",
                 mended is not None, f"images seen: {images}")
    report.Check(f"after the mend no {LOGO_MEND!r} button is shown",
                 Poll(lambda: not any(node.getRole() == pyatspi.ROLE_PUSH_BUTTON and
                                      node.name == LOGO_MEND and
                                      Has(node, pyatspi.STATE_SHOWING)
                                      for node in Descendants(window))),
                 "it is still shown")
    CheckLightIs(report, main_window, [STARTS], "after the mend")
    report.Check("Escape closes the report window",
                 Key(REPORT_TITLE, "Escape") and
                 Poll(lambda: ShownWindow(app, REPORT_TITLE) is None), "it is still shown")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pid", type=int, help="the program's process id (else found by name)")
    parser.add_argument("--dump", action="store_true", help="print the accessible tree")
    args = parser.parse_args()

    report = Report()
    app = Poll(lambda: FindApp(args.pid))
    if not report.Check("the program is on the accessibility bus", app is not None,
                        "no such application on the desktop"):
        return 1
    main_window = Poll(lambda: ShownWindow(app, MAIN_TITLE))
    if not report.Check(f"a window named {MAIN_TITLE!r} is shown", main_window is not None,
                        f"windows seen: {[w.name for w in Children(app)]}"):
        return 1
    # The window's controls register a moment after the window itself.
    Poll(lambda: Find(main_window, (pyatspi.ROLE_PUSH_BUTTON,), "Info"))
    if args.dump:
        Dump(app)

    edits, buttons = CheckMainWindow(report, main_window)
    CheckCaptions(report, main_window, edits)
    CheckValuesAndPoints(report, main_window, edits, buttons)
    with tempfile.TemporaryDirectory() as cart_dir:
        CheckLight(report, app, main_window, edits, buttons, cart_dir)
        CheckReportWindow(report, app, main_window, buttons, cart_dir)
    # Last, as the info window covers much of the main one.
    CheckInfoWindow(report, app, buttons)
    if args.dump:
        Dump(app)

    print(f"{len(report.failed)} failed" + (f": {', '.join(report.failed)}" if report.failed
                                              else ""))
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
