# Walks the running program's accessibility tree as a screen reader does. Run by
# accessibility.sh with the system's python3 (pyatspi) on the program's bus.
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message, flush=True)


def wait_for(find, what, seconds=15):
    end = time.time() + seconds
    while time.time() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    sys.exit(f"not found: {what}")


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
        if any("Editor 8859-2" in (w.name or "") for w in children(app)):
            return app
    return None


def keys(*names):
    if not names:
        return
    subprocess.run(["xdotool", "key", "--delay", "60", *names], check=True)
    time.sleep(0.4)


def press(name, held):
    """One key at a typist's speed: instantly (held 0) or held down for `held` seconds."""
    if held:
        subprocess.run(["xdotool", "keydown", name], check=True)
        time.sleep(held)
        subprocess.run(["xdotool", "keyup", name], check=True)
    else:
        subprocess.run(["xdotool", "key", "--delay", "0", name], check=True)


SPEEDS = [("instantly", 0), ("held 40 ms", 0.04)]


def answers(where, ask):
    """A reader's question that does not come back within seconds stops the program."""
    try:
        return ask()
    except Exception as error:
        fail(f"{where}: no answer ({error})")
        return None


def pump(seconds):
    # Lets the listener see the events the program sent meanwhile.
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


# Every control a reader can land on has a name to speak, without the '&' of its mnemonic.
SPOKEN = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TEXT,
          pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_SPIN_BUTTON,
          pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_MENU, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_LINK,
          pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TOGGLE_BUTTON}


def labelled_by(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return relation.getTarget(0).name
    return None


def check_names(window, where):
    for node in walk(window):
        role = node.getRole()
        if role not in SPOKEN or not node.getState().contains(pyatspi.STATE_SHOWING):
            continue
        name = node.name or ""
        label = labelled_by(node)
        if role == pyatspi.ROLE_COMBO_BOX and not label:
            # The name of a box on this desktop is its value; the reader speaks its label.
            fail(f"{where}: the combo box {name!r} has no label")
        if not name.strip():
            fail(f"{where}: a {node.getRoleName()} without a name")
        elif re.search(r"&\w", name):  # a mnemonic's mark; "Save & Next" is a caption's own
            fail(f"{where}: {node.getRoleName()} {name!r} shows its '&'")
        print(f"  {where}: {node.getRoleName()} {name!r}" + (f" labelled {label!r}" if label else ""), flush=True)


def active_window():
    for w in children(app):
        state = w.getState()
        if state.contains(pyatspi.STATE_ACTIVE) and state.contains(pyatspi.STATE_SHOWING) and w != main:
            return w
    return None


def focus_main():
    # Without a window manager nobody gives the focus back after a dialog closes.
    subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Editor 8859-2 - doc.txt~$",
                    "windowfocus", "--sync"], check=True)
    time.sleep(0.3)


def close(window, key="Escape"):
    subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{window.name}$", "windowfocus", "--sync"])
    keys(key)


def open_dialog(where, *open_keys):
    focus_main()
    wait_for(lambda: None if active_window() else True, "no dialog left open", seconds=5)
    keys(*open_keys)
    window = wait_for(active_window, f"the {where} window", seconds=10)
    check_names(window, where)
    return window


def focused_menu_item():
    pump(0.2)
    return next((e.source for e in events if e.type.startswith("object:state-changed:focused") and e.detail1
                 and e.source.getRole() == pyatspi.ROLE_MENU_ITEM), None)


events = []
pyatspi.Registry.registerEventListener(events.append, "object:text-changed:insert",
                                       "object:text-changed:delete", "object:text-caret-moved")

app = wait_for(application, "the program on the accessibility bus")
main = next(w for w in children(app) if "Editor 8859-2" in (w.name or ""))

# The edit area: a text object with the document, the caret and edits.
edit = wait_for(lambda: next((n for n in walk(main) if n.getRole() == pyatspi.ROLE_TEXT), None),
                "the edit area as a text object")
text = edit.queryText()
line, start, end = text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)
if line.rstrip("\r\n") != "Šťastný žiak" or start != 0:
    fail(f"line at the caret: {line!r} from {start}")
if text.characterCount != len("Šťastný žiak\r\nriadok dva\n"):
    fail(f"character count {text.characterCount}")
if text.getText(8, 12) != "žiak":
    fail(f"text of 8..12: {text.getText(8, 12)!r}")
word, start, end = text.getTextAtOffset(9, pyatspi.TEXT_BOUNDARY_WORD_START)
if word.strip() != "žiak":
    fail(f"word at 9: {word!r}")

edit.queryComponent().grabFocus()
keys("ctrl+Home", "Down", "Right", "Right")
if text.caretOffset != 16:  # past "Šťastný žiak\r\n" and "ri"
    fail(f"caret after Down, Right, Right: {text.caretOffset}")
line, start, end = text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)
if line.rstrip("\r\n") != "riadok dva" or start != 14:
    fail(f"second line: {line!r} from {start}")

events.clear()
subprocess.run(["xdotool", "type", "--delay", "60", "xy"], check=True)
for _ in range(25):
    pump(0.2)
    inserts = [(e.detail1, e.any_data) for e in events if e.type.startswith("object:text-changed:insert")]
    carets = [e.detail1 for e in events if e.type.startswith("object:text-caret-moved")]
    if len(inserts) >= 2 and carets[-1:] == [18]:
        break
if inserts != [(16, "x"), (17, "y")]:
    fail(f"insert events while typing 'xy': {inserts}")
# Now and then no caret event reaches this client although the program posts one for each
# keystroke (a trace of the program showed them all): a wrong caret fails, a missing event
# is only reported.
if carets[-1:] not in ([], [18]) or text.caretOffset != 18:
    fail(f"caret after typing: {text.caretOffset}, caret events {carets}")
elif not carets:
    print("note: no caret event reached the listener this time", flush=True)
if text.getText(14, 24) != "rixyadok d":
    fail(f"typed text: {text.getText(14, 24)!r}")

events.clear()
keys("BackSpace")
for _ in range(25):
    pump(0.2)
    deletes = [(e.detail1, e.any_data) for e in events if e.type.startswith("object:text-changed:delete")]
    if deletes:
        break
if deletes != [(17, "y")]:
    fail(f"delete events for BackSpace: {deletes}")

menu_names = [n.name for n in walk(main) if n.getRole() == pyatspi.ROLE_MENU_ITEM]
if "Uložiť na server" not in menu_names or "Nájsť nejaký text" not in menu_names:
    fail(f"menu entries: {menu_names}")
check_names(main, "main window")


# A reader announces a menu that opens by the window activated for it, and hears its first
# entry by that entry's focus.
focus_main()
pyatspi.Registry.registerEventListener(events.append, "object:state-changed:focused",
                                       "object:state-changed:showing", "window:activate")


def focused(event):
    return event.type.startswith("object:state-changed:focused") and event.detail1


def describe(event):
    try:
        return event.type, event.source.getRoleName(), event.source.name
    except Exception:
        return event.type, "gone"


def main_window_active_before_focus(where, key):
    """The window under a menu is active again before the focus is back in it: a reader that
    hears another window activated after the focus moves away from the text. (Qt's own report
    of the main window may come after the focus; a reader ignores the window it is in.)"""
    order = [e for e in events if focused(e) or e.type.startswith("window:activate")]
    focus = [i for i, e in enumerate(order) if focused(e)]
    activated = [i for i, e in enumerate(order) if e.type.startswith("window:activate")]
    if not focus or any(order[i].source != main for i in activated) or (activated and activated[0] > focus[-1]):
        fail(f"{where}, {key}: {[describe(e) for e in order]}")


def escape_returns_to_text(where):
    """Escape from an open menu hands the focus back to the text, and to nothing else."""
    events.clear()
    keys("Escape")
    pump(0.5)
    back = [e.source for e in events if focused(e)]
    if [n.getRole() for n in back] != [pyatspi.ROLE_TEXT]:
        fail(f"{where}, Escape: the focus went to {[(n.getRoleName(), n.name) for n in back]}")
    main_window_active_before_focus(where, "Escape")


def menu_opens(where, open_keys, first, menu_name):
    # The menu is activated as a window under its name and is a child of its parent (a
    # reader ignores an object its parent does not list); after that its first entry takes
    # the focus, with no arrow key, and no other window is activated.
    events.clear()
    keys(*open_keys)
    wait_for(focused_menu_item, f"{where}: a focused entry", seconds=5)
    pump(0.5)
    order = [e for e in events if focused(e) or e.type.startswith("window:activate")]
    item = [e.source for e in order if focused(e)][-1]
    shown = [e.source for e in events if e.type.startswith("object:state-changed:showing") and e.detail1
             and e.source.getRole() == pyatspi.ROLE_POPUP_MENU]
    if item.name != first or item.parent.name != menu_name or not shown:
        fail(f"{where}: focused {item.name!r} in {item.parent.name!r}, menus shown {[m.name for m in shown]}")
    opened = [i for i, e in enumerate(order) if e.type.startswith("window:activate")]
    if [(order[i].source.getRole(), order[i].source.name) for i in opened] != [(pyatspi.ROLE_POPUP_MENU, menu_name)] \
            or order[opened[0]].source != item.parent or opened[0] > len(order) - 2:
        fail(f"{where}: {[(e.type, e.source.getRoleName(), e.source.name) for e in order]}")
    popup = item.parent
    at = popup.getIndexInParent()
    if at < 0 or popup.parent[at] != popup:
        fail(f"{where}: the menu is no child of its parent {popup.parent.getRoleName()} (index {at})")
    return popup


# The text was typed into above: Undo is the context menu's first entry that can be chosen.
for where, open_keys in [("Menu key", ["Menu"]), ("Shift+F10", ["shift+F10"])]:
    focus_main()
    popup = menu_opens(where, open_keys, "Undo", "")
    check_names(popup, "context menu")
    entries = [n.name for n in walk(popup) if n.getRole() == pyatspi.ROLE_MENU_ITEM]
    if "Select All" not in entries or "About KivEdit..." not in entries:
        fail(f"context menu entries: {entries}")
    escape_returns_to_text(where)

# F10 opens the bar's first menu, which names itself, Right the next one, with the focus
# staying in the menus; Escape hands the focus back to the text.
focus_main()
menu_opens("F10", ["F10"], "Uložiť na server", "Text")
menu_opens("F10, Right", ["Right"], "Nájsť nejaký text", "Práca so schránkou")
escape_returns_to_text("F10")
caret = text.caretOffset
keys("x")
if text.getText(caret, caret + 1) != "x":
    fail(f"F10, Escape, x: the text at the caret reads {text.getText(caret, caret + 3)!r}")
keys("BackSpace")
# Alt+T opens the Text menu and Escape there goes back to the text, whose keys then work,
# with the keys pressed instantly and held as a hand holds them.
for speed, held in SPEEDS:
    focus_main()
    time.sleep(1)  # the window's activation comes late, and it closes a menu opened before it
    pump(0.5)  # the events of the steps before
    events.clear()
    press("alt+t", held)
    wait_for(focused_menu_item, f"Alt+T {speed}: a focused entry", seconds=5)
    pump(0.5)
    entry = [e.source.name for e in events if focused(e) and e.source.getRole() == pyatspi.ROLE_MENU_ITEM][-1]
    if entry != "Uložiť na server":
        fail(f"Alt+T {speed}: the menu opened at {entry!r}")
    closed = [e for e in events if e.type.startswith("object:state-changed:showing") and not e.detail1
              and e.source.getRole() == pyatspi.ROLE_POPUP_MENU]
    if closed:  # keys sent all at once bring an Alt press of theirs to the menu they open
        fail(f"Alt+T {speed}: the menu closed again by itself")
        continue
    events.clear()
    press("Escape", held)
    for _ in range(25):
        pump(0.2)
        if any(focused(e) for e in events):
            break
    pump(0.3)
    back = [describe(e) for e in events if focused(e)]
    if not back or any(b[1] != "text" for b in back):
        fail(f"Alt+T {speed}, Escape: the focus went to {back}")
    press("ctrl+End", held)
    time.sleep(0.3)
    if text.caretOffset != text.characterCount:
        fail(f"Alt+T {speed}, Escape, Ctrl+End: the caret is at {text.caretOffset} of {text.characterCount}")


def command_returns_to_text(where, open_keys, key):
    events.clear()
    keys(*open_keys)
    wait_for(focused_menu_item, f"{where}: a focused entry", seconds=5)
    pump(0.3)
    events.clear()
    keys(key)
    pump(0.5)
    last = [e for e in events if focused(e)][-1:]
    if [describe(e)[1] for e in last] != ["text"]:
        fail(f"{where}, {key}: the focus went last to {[describe(e) for e in last]}")
    main_window_active_before_focus(where, key)


# A command that leaves the focus in the text gives the reader the text back: Select All on
# the right-click menu, and the bar's word wrap switch (twice, to leave it as it was).
focus_main()
command_returns_to_text("Menu key, Select All", ["Menu"], "a")
for _ in range(2):
    focus_main()
    command_returns_to_text("F10, word wrap", ["F10", "Right", "Right"], "Return")

# Ctrl+Right passes one word at a time (or a line's end), and the word the bus gives at the
# caret is the one passed: from its start to the next word's start, as a reader cuts words.
focus_main()
keys("ctrl+Home")
passed = []
for _ in range(4):
    before = text.caretOffset
    keys("ctrl+Right")
    if not text.getText(before, text.caretOffset).strip():
        continue  # only the line's end
    word, start, end = text.getTextAtOffset(before, pyatspi.TEXT_BOUNDARY_WORD_START)
    passed.append(word.strip())
    if start != before or not before < text.caretOffset <= end:
        fail(f"Ctrl+Right from {before} to {text.caretOffset}: the word there is {word!r} ({start}-{end})")
if passed != ["Šťastný", "žiak", "rixadok"]:  # "x" was typed into "riadok" above
    fail(f"Ctrl+Right passes {passed}")

for where, open_keys in [("Replace", ["ctrl+r"]), ("Tabulation", ["Menu", "t"])]:
    close(open_dialog(where, *open_keys))


def notice(where, words):
    """A notice for a reader: a notification that shows with the words, and nothing to dismiss."""
    for _ in range(25):
        pump(0.2)
        said = [e.source.name for e in events if e.type.startswith("object:state-changed:showing") and e.detail1
                and e.source.getRole() == pyatspi.ROLE_NOTIFICATION]
        if said:
            break
    if len(said) != 1 or not re.fullmatch(words, said[0]):
        fail(f"{where}: the notices were {said}")


# Replace all, then Save, each tell a reader what they did.
replace = open_dialog("Replace all", "ctrl+r")
subprocess.run(["xdotool", "type", "--delay", "30", "x"], check=True)
keys("Tab")
subprocess.run(["xdotool", "type", "--delay", "30", "x"], check=True)
events.clear()
keys("alt+a")
notice("Replace all", r"\d+ replaced")  # from the caret on
close(replace)
focus_main()
events.clear()
keys("ctrl+s")
notice("Save", "Saved")
if active_window() is not None:
    fail(f"Save: a window is left to dismiss: {active_window().name!r}")

find = open_dialog("Find", "ctrl+f")
for _ in range(3):
    press("z", 0)
time.sleep(0.4)
field = next((n for n in walk(find) if n.getRole() == pyatspi.ROLE_TEXT
              and n.getState().contains(pyatspi.STATE_FOCUSED)), None)
if field is None:
    fail("Find: no focused text field")
else:
    typed = field.queryText()
    if typed.getText(0, -1) != "zzz":
        fail(f"Find: typed instantly, the field holds {typed.getText(0, -1)!r}")
    # A reader speaks a field run by run of its attributes, and asks for the word at its end.
    for offset in (0, 3):
        run = answers(f"Find: attribute run at {offset}", lambda: typed.getAttributeRun(offset, False))
        if run is not None and typed.getText(run[1], run[2]) != "zzz":
            fail(f"Find: the attribute run at {offset} reads {typed.getText(run[1], run[2])!r}")
    for boundary in (pyatspi.TEXT_BOUNDARY_WORD_START, pyatspi.TEXT_BOUNDARY_WORD_END, pyatspi.TEXT_BOUNDARY_SENTENCE_START):
        word = answers(f"Find: word at the end ({boundary})", lambda: typed.getTextAtOffset(3, boundary))
        if word is not None and word[0] != "zzz":
            fail(f"Find: the word at the field's end is {word}")
    keys("End")
    if typed.caretOffset != 3:  # the program still takes keys
        fail(f"Find: after the questions, End leaves the caret at {typed.caretOffset}")
keys("Return")
notice = wait_for(lambda: (w := active_window()) and w.name != find.name and w or None, "the not-found notice")
check_names(notice, "notice")
if not any(n.getRole() == pyatspi.ROLE_LABEL and n.name for n in walk(notice)):
    fail("notice: no readable message")
close(notice, "Return")
close(find)

def focused_now(where, role):
    """The object of the role that the last focus event named, once the events are in."""
    pump(0.5)
    last = [e.source for e in events if focused(e)][-1:]
    if not last or last[0].getRole() != role:
        fail(f"{where}: the focus went last to {[(n.getRoleName(), n.name) for n in last]}")
        return None
    return last[0]


chooser = open_dialog("Languages for the editor", "Menu", "l")
if chooser.name != "Choose Language for editor":
    fail(f"Languages for the editor: the window reads {chooser.name!r}")
events.clear()
keys("Down")  # the template box, closed: the arrows change its choice, which is read
choice = focused_now("Languages for the editor, Down in the template box", pyatspi.ROLE_LIST_ITEM)
if choice is not None and choice.name != "Russian":
    fail(f"Languages for the editor: Down in the template box reads {choice.name!r}")
keys("Up")
keys("Tab", "Down", "Return")  # edit the next language of the list
editor = wait_for(lambda: (w := active_window()) and w.name != chooser.name and w or None, "the language editor")
check_names(editor, "Language editor")
events.clear()
keys("Tab")  # from the sections to the items: the current item is read on arrival
item = focused_now("Language editor, Tab to the items", pyatspi.ROLE_LIST_ITEM)
if item is not None and not item.name:
    fail("Language editor: the current item has no name")
events.clear()
keys("Tab")  # the source text, read only
source = focused_now("Language editor, Tab to the source text", pyatspi.ROLE_TEXT)
if source is not None:
    state = source.getState()
    if not state.contains(pyatspi.STATE_READ_ONLY) or state.contains(pyatspi.STATE_EDITABLE) \
            or not source.name.startswith("Source: "):
        fail(f"Language editor: the source text {source.name!r} is not read only")
close(editor)

events.clear()
languages = open_dialog("Select language", "Menu", "g")
cell = focused_now("Select language: on arrival", pyatspi.ROLE_TABLE_CELL)
if cell is not None and cell.name != "English":
    fail(f"Select language: on arrival the current language reads {cell.name!r}")
close(languages)

about = open_dialog("About", "Menu", "b")
if "Version 3.01" not in about.name:
    fail(f"About: the box reads {about.name!r}")
links = [n for n in walk(about) if n.getRole() == pyatspi.ROLE_LINK]
if not links:
    fail("About: no link")
for link in links:
    if not re.match(r"(mailto|http|ftp|file):.", link.description or ""):
        fail(f"About: the link {link.name!r} tells no address: {link.description!r}")
events.clear()
keys("Tab")
link = focused_now("About, Tab", pyatspi.ROLE_LINK)
if link is not None and not link.description.startswith("mailto:"):
    fail(f"About: Tab reached {link.name!r}, which tells {link.description!r}")
close(about, "Escape")  # the box has no cancel button: Escape leaves it open
if active_window() is None or "About" not in active_window().name:
    fail("About: Escape closed the box")
keys("Tab", "Return")  # back on OK

help_window = open_dialog("Help", "Menu", "c")
help_texts = [n for n in walk(help_window) if "Text" in n.get_interfaces() and n.queryText().characterCount > 100]
if not help_texts:
    fail("Help: no readable text")
else:
    # The arrows move a caret through the text, and Tab tells the link it reaches.
    page = help_texts[0].queryText()
    before = page.caretOffset
    keys("Down", "Down")
    if page.caretOffset <= before:
        fail(f"Help: Down left the caret at {page.caretOffset}")
    keys("Tab")
    if not help_texts[0].description.endswith(" link"):
        fail(f"Help: Tab to a link tells {help_texts[0].description!r}")
close(help_window)

print(f"accessibility: {len(failures)} failed", flush=True)
sys.exit(1 if failures else 0)
