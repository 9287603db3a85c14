# Drives the Open and Save as dialog of the running program (filedialog.sh) with keys and
# reads it through the accessibility tree, as a screen reader user meets it.
import os
import subprocess
import sys
import time

import pyatspi

work = sys.argv[1]
texts = os.path.join(work, "texts").encode()
ISO_OPENED = "Žiadosť.txt".encode("iso8859-2")
ISO_TARGET = "Štúdia.txt".encode("iso8859-2")
failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message, flush=True)


def wait_for(find, what, seconds=15):
    end = time.time() + seconds
    while time.time() < end:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    sys.exit(f"not found: {what}")


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "80", *names], check=True)
    time.sleep(0.4)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "60", text], check=True)
    time.sleep(0.3)


def children(node):
    try:
        return [c for c in node if c is not None]
    except Exception:
        return []


def walk(node):
    yield node
    for child in children(node):
        yield from walk(child)


def application():
    for app in children(pyatspi.Registry.getDesktop(0)):
        if any((w.name or "").startswith("Editor 8859-2") for w in children(app)):
            return app
    return None


def window_named(name):
    return lambda: next((w for w in children(app) if w.name == name and w.getState().contains(pyatspi.STATE_SHOWING)), None)


def focus_x(name):
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", name, "windowfocus", "--sync"], check=True)
    time.sleep(0.3)


def open_from_menu(letter, caption):
    focus_x("^Editor 8859-2 - ")
    keys("Menu", letter)
    dialog = wait_for(window_named(caption), f"the {caption} dialog")
    focus_x(f"^{caption}$")
    return dialog


def focused(dialog):
    # Items keep a focused state after the focus has left their list: the control is the
    # focused node that is no item.
    controls = [n for n in walk(dialog) if n.getState().contains(pyatspi.STATE_FOCUSED)
                and n.getRole() not in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL)]
    return controls[-1] if controls else None


def label_of(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return relation.getTarget(0).name
    return None


app = wait_for(application, "the program on the accessibility bus", seconds=20)

# The dialog as a reader meets it: a table of the folder's entries, each cell named as it
# is read (an ISO 8859-2 name says so), the path and name fields, the buttons, the places.
dialog = open_from_menu("o", "Open")
time.sleep(1.0)
nodes = list(walk(dialog))
named = {(n.getRoleName(), n.name) for n in nodes}
for role, name in [("text", "Folder path"), ("text", "File name"), ("push button", "Open"), ("push button", "Cancel"),
                   ("push button", "Up one folder"), ("push button", "Home folder"), ("list", "Places"),
                   ("check box", "Show hidden files")]:
    if (role, name) not in named:
        fail(f"the dialog has no {role} named {name!r}")
table = next((n for n in nodes if n.name == "Files" and n.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE,
                                                                          pyatspi.ROLE_TREE, pyatspi.ROLE_LIST)), None)
if table is None:
    fail("no list of the folder's entries named 'Files'")
else:
    cells = [n.name for n in walk(table) if n.getRole() in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM)]
    print("  entries:", cells, flush=True)
    for expected in ["Žiadosť.txt, name in ISO 8859-2", "Štúdia.txt, name in ISO 8859-2", "a.txt"]:
        if expected not in cells:
            fail(f"the list has no entry {expected!r}")
# Tab reaches every control, in the order they stand.
reached = []
for _ in range(12):
    keys("Tab")
    node = focused(dialog)
    # A box is spoken by its label: its own name is its value.
    reached.append(None if node is None else label_of(node) if node.getRole() == pyatspi.ROLE_COMBO_BOX else node.name)
print("  Tab reaches:", reached, flush=True)
for name in ["Folder path", "Files", "File name", "Files of type:", "Open", "Cancel", "Places"]:
    if name not in reached:
        fail(f"Tab does not reach {name!r}")
subprocess.run(["import", "-window", "root", os.path.join(work, "screenshot-open-dialog.png")], check=True)
keys("Escape")
wait_for(lambda: window_named("Open")() is None, "the Open dialog closed", seconds=5)

# Open: the name typed as it is shown reaches the disk as its ISO 8859-2 bytes.
dialog = open_from_menu("o", "Open")
type_text("Žiadosť.txt")
keys("Return")
focus_x("^Editor 8859-2 - Žiadosť.txt~$")
if not os.path.exists(os.path.join(texts, ISO_OPENED + b"~")):
    fail("no working copy beside the ISO 8859-2-named file")
if any(n.endswith(b"~") and n != ISO_OPENED + b"~" for n in os.listdir(texts)):
    fail(f"a working copy under another name: {os.listdir(texts)}")

# Save as onto another existing ISO 8859-2-named file, chosen in the list.
keys("ctrl+End")
type_text("nov")
dialog = open_from_menu("v", "Save As")
time.sleep(0.5)
keys("alt+f")                  # the list
type_text("Št")                # type-to-select
subprocess.run(["import", "-window", "root", os.path.join(work, "screenshot-save-as-dialog.png")], check=True)
keys("Return")
wait_for(window_named("Editor 8859-2"), "the question whether to replace Štúdia.txt")
focus_x("^Editor 8859-2$")
keys("alt+r")                  # Replace
wait_for(lambda: os.path.exists(os.path.join(texts, ISO_TARGET)) and
         open(os.path.join(texts, ISO_TARGET), "rb").read() == b"riadok\nnov", "the saved text", seconds=10)
expected = {ISO_OPENED, ISO_TARGET, b"a.txt"}
# The working copy and its lock file stay while the text is open.
left = {n for n in os.listdir(texts) if not n.endswith(b"~") and not n.endswith(b"~.lock")}
if left != expected:
    fail(f"names in the folder after Save as: {sorted(left)}")
if open(os.path.join(texts, ISO_OPENED), "rb").read() != b"riadok\n":
    fail("the opened file changed")

if failures:
    sys.exit(f"{len(failures)} failed")
print("e2e file dialog: passed", flush=True)
