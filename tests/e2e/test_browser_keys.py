"""The browser's keys and tools in the view, with the real program on the test desktop and the
loopback site in its frame: history, find, print, hard reload, spelling, mail and phone links and
the site's dialogs, each with the focus in the page and in the frame where the focus matters.
Nothing here waits on the clock for something not to happen: each absence is judged after a
positive effect that came later through the same way."""

import contextlib
import os
import unittest

import harness as h

# What every page of the site has, after a `report` of its own: boxes to click (the frame's
# document is the site's from the window's left edge, below the title bar), three matches of the
# word the find bar looks for, a plain field, a text area with spell checking, and what each of
# them reports.
SITE_PARTS = """
<style>
  .box{position:fixed;left:40px;width:260px;height:60px;display:block;background:#2a6a4a;
       color:#fff;font:16px sans-serif}
  p.word{position:fixed;left:360px;margin:0;color:#fff;font:16px sans-serif}
</style>
<a class="box" id="next" href="/p2" style="top:100px">next page</a>
<a class="box" id="mail" href="mailto:someone@example.com" style="top:180px">mail</a>
<a class="box" id="tel" href="tel:0123456789" style="top:260px">phone</a>
<div class="box" id="alert" style="top:340px">alert</div>
<div class="box" id="confirm" style="top:420px">confirm</div>
<div class="box" id="prompt" style="top:500px">prompt</div>
<a class="box" id="scripted" href="/scripted" style="top:580px">scripted mail</a>
<p class="word" id="w1" style="top:100px">the first melody</p>
<p class="word" id="w2" style="top:140px">a second melody</p>
<p class="word" id="w3" style="top:180px">the third melody</p>
<input id="field" style="position:fixed;left:360px;top:240px;width:300px;font:16px sans-serif">
<textarea id="spell" spellcheck="true"
  style="position:fixed;left:360px;top:300px;width:400px;height:80px;font:24px sans-serif"></textarea>
<script>
addEventListener('pageshow', () => report('shown', {path: location.pathname}));
addEventListener('focus', () => report('frame-focus'));
const field = document.getElementById('field');
field.addEventListener('focus', () => report('field-focus'));
field.addEventListener('blur', () => report('field-blur'));
field.addEventListener('input', () => report('field', {value: field.value}));
const spell = document.getElementById('spell');
spell.addEventListener('input', () => report('spell', {value: spell.value}));
document.addEventListener('selectionchange', () => {
  const node = getSelection().anchorNode;
  const at = node && (node.nodeType === 1 ? node : node.parentElement);
  report('selection', {text: String(getSelection()), at: at && at.id});
});
const on = (id, run) => document.getElementById(id).addEventListener('click', run);
on('alert', () => { alert('站点的提醒'); report('alerted'); });
on('confirm', () => report('confirmed', {value: confirm('要继续吗？')}));
on('prompt', () => report('prompted', {value: prompt('你的名字', '默认')}));
</script>
"""

# The frame's first document: once, after its load, it goes on to /p2 by script, as a site's own
# router does, and once it sends itself to a mail address by script alone, which must go nowhere.
FIRST_PAGE = SITE_PARTS + """
<script src="/app.js"></script>
<script>
addEventListener('load', () => {
  if (sessionStorage.getItem('went')) return;
  sessionStorage.setItem('went', '1');
  setTimeout(() => { location.href = '/p2'; }, 300);
});
</script>
"""

SECOND_PAGE = ("""<!doctype html><meta charset="utf-8"><title>p2</title>
<style>html,body{margin:0;height:100%%;background:#%02x%02x%02x}</style><body><script>
function report(kind, extra) {
  return fetch('/report', {method: 'POST', body: JSON.stringify(Object.assign({kind}, extra || {}))});
}
</script>""" % h.SITE_COLOUR + SITE_PARTS).encode()

# Made by script alone, well after any click: no gesture of the user's stands behind it.
SCRIPTED_MAIL = """
<script>
setTimeout(() => { location.href = 'mailto:script@example.com'; report('scripted-mail'); }, 1500);
</script>
"""

PAGES = {
    "/p2": ("text/html; charset=utf-8", SECOND_PAGE),
    "/scripted": ("text/html; charset=utf-8", SECOND_PAGE + SCRIPTED_MAIL.encode()),
    "/app.js": ("text/javascript", b"window.appLoaded = true;"),
}

# The find bar's background: the page's dark look, the error view's colour.
FIND_BAR_COLOUR = (0x23, 0x23, 0x28)
# The title bar's buttons at the window's top right: 118 px wide, 60 px high, and a margin.
BUTTONS_WIDTH, BUTTONS_HEIGHT = 130, 62


class BrowserKeys(unittest.TestCase):
    def setUp(self):
        stack = contextlib.ExitStack()
        self.addCleanup(stack.close)
        self.desktop = stack.enter_context(h.Desktop())
        self.mail = self.desktop.install_mail_and_phone_handler()
        # Files the site lets the cache keep for ten minutes: a normal reload takes them from it.
        self.site = stack.enter_context(
            h.CommunitySite(extra=FIRST_PAGE, pages=PAGES, cache="max-age=600"))
        # An English locale, whose dictionary the engine's spell checker has here.
        self.program = self.desktop.start_program({"LANGUAGE": "en_US:en"})
        self.win = self.program.wait_for_window()
        self.shown("/p2", "the site's own script to go on to its second page")

    # --- helpers ---------------------------------------------------------------------------

    def at(self, x, y):
        """A point of the window, in its own pixels."""
        wx, wy, _, _ = self.desktop.geometry(self.win)
        return wx + x, wy + y

    def shown(self, path, what, count=None):
        """Waits until the frame's latest page shown is `path` (the `count`th such report)."""
        def latest():
            shown = self.site.reports_of("shown")
            return shown and shown[-1]["path"] == path and (count is None or len(shown) == count)
        h.wait_until(latest, 30, what=f"{what}: {path} in the frame")
        return len(self.site.reports_of("shown"))

    def reported(self, kind, count, what):
        h.wait_until(lambda: len(self.site.reports_of(kind)) >= count, 30, what=what)
        return self.site.reports_of(kind)[count - 1]

    def dialog(self, name, what):
        """The program's dialog window titled `name`, once shown."""
        return h.wait_until(
            lambda: self.desktop.find_windows("^" + name.replace(".", r"\.") + "$", True), 30,
            what=what)[0]

    def gone(self, wid, what):
        def closed():
            try:
                return not self.desktop.viewable(wid)
            except Exception:
                return True  # destroyed
        h.wait_until(closed, 30, what=what)

    def buttons(self):
        """The pixels of the title bar's buttons."""
        shot = self.desktop.pixels()
        x, y, w, _ = self.desktop.geometry(self.win)
        return [h.pixel(shot, px, py) for px in range(x + w - BUTTONS_WIDTH, x + w, 3)
                for py in range(y, y + BUTTONS_HEIGHT, 3)]

    # --- the cases -------------------------------------------------------------------------

    def test_every_key_and_tool(self):
        # One run of the program for all of them: each takes seconds, a start ten.
        with self.subTest("history"):
            self.history()
        with self.subTest("hard reload"):
            self.hard_reload()
        with self.subTest("find"):
            self.find()
        with self.subTest("script dialogs"):
            self.script_dialogs()
        with self.subTest("mail and phone links"):
            self.mail_and_phone()
        with self.subTest("print"):
            self.print_dialog()
        with self.subTest("spelling"):
            self.spelling()

    def history(self):
        d = self.desktop
        # (how, what it does, page the frame then shows)
        ways = [
            (lambda: d.key("alt+Left"), "/"), (lambda: d.key("alt+Right"), "/p2"),
            (lambda: d.key("XF86Back"), "/"), (lambda: d.key("XF86Forward"), "/p2"),
        ]
        for focus in ("page", "frame"):
            if focus == "page":
                # Over the title bar's drag area, which is the page's own document.
                spot = self.at(100, 20)
            else:
                spot = self.at(700, 600)
                d.click(*spot)  # the frame's own document takes the focus
            buttons = [(lambda: d.click(*spot, button=8), "/"),
                       (lambda: d.click(*spot, button=9), "/p2")]
            for step, (how, path) in enumerate(ways + buttons):
                count = len(self.site.reports_of("shown"))
                how()
                self.shown(path, f"step {step} with the focus in the {focus}", count + 1)
        # Back at the start of the history, a step back is no step: the window stays on the
        # page, and the next step forward is the frame's.
        d.key("alt+Left")
        count = self.shown("/", "back to the frame's first page")
        for _ in range(3):
            d.key("alt+Left")
            d.click(*self.at(100, 20), button=8)
        d.key("alt+Right")
        self.shown("/p2", "forward after steps back from the first page", count + 1)

    def find(self):
        d = self.desktop
        x, y, w, _ = d.geometry(self.win)

        def bar_shown():
            return h.near(h.pixel(d.pixels(), x + w - 16, y + 90), FIND_BAR_COLOUR)

        # Opened and closed at once, it gives the focus back to the site's field it took it from.
        d.click(*self.at(420, 250))
        self.reported("field-focus", 1, "the site's field focused")
        d.key("ctrl+f")
        self.reported("field-blur", 1, "the field to lose the focus to the find bar")
        # Drawn a frame or two after the key: a slow machine (or the sanitizers) takes longer.
        h.wait_until(bar_shown, 20, what="the find bar in the page's dark look at the top right")
        d.key("Escape")
        self.reported("field-focus", 2, "the focus back in the site's field")
        d.xdotool("type", "x")
        self.assertEqual(self.reported("field", 1, "the key in the field")["value"], "x")
        h.wait_until(lambda: not bar_shown(), 20, what="the find bar closed")

        # Finding: the frame's selection shows the match.
        d.key("ctrl+f")
        self.reported("field-blur", 2, "the find bar focused again")
        d.xdotool("type", "--delay", "40", "melody")

        def selected(at, what):
            h.wait_until(lambda: (self.site.reports_of("selection") or [{}])[-1].get("at") == at,
                         20, what=f"{what} (selections: {self.site.reports_of('selection')[-4:]})")
            self.assertEqual(self.site.reports_of("selection")[-1]["text"], "melody")

        selected("w1", "the first match selected in the frame")
        # The site shows through the buttons' transparent boxes and scrolls to the match, so what
        # is asked is the bar's own colour: below them, and nowhere among them.
        h.wait_until(bar_shown, 20, what="the find bar open while it finds")
        self.assertFalse([p for p in self.buttons() if h.near(p, FIND_BAR_COLOUR)],
                         "the find bar covers none of the buttons")
        for key, at in (("Return", "w2"), ("F3", "w3"), ("ctrl+g", "w1"), ("shift+F3", "w3"),
                        ("ctrl+shift+g", "w2"), ("shift+Return", "w1")):
            d.key(key)
            selected(at, f"{key} to select the match in {at}")
        # Closed, it leaves the focus in the frame, at the match it found, as browsers do.
        focused = len(self.site.reports_of("frame-focus"))
        d.key("Escape")
        self.reported("frame-focus", focused + 1, "the focus back in the frame")
        h.wait_until(lambda: not bar_shown(), 20, what="the find bar closed")
        # With the focus in the page, the keys find in the frame all the same.
        d.click(*self.at(100, 20))
        count = len(self.site.reports_of("selection"))
        d.key("F3")  # opens the bar with its text and steps on
        h.wait_until(lambda: len(self.site.reports_of("selection")) > count, 20,
                     what="F3 with the focus in the page to select another match")
        self.assertEqual(self.site.reports_of("selection")[-1]["text"], "melody")
        h.wait_until(bar_shown, 20, what="the find bar opened by F3")
        d.key("Escape")
        h.wait_until(lambda: not bar_shown(), 20, what="the find bar closed from the page")

    def script_dialogs(self):
        d = self.desktop
        host = f"127.0.0.1:{h.SITE_PORT}"
        d.click(*self.at(100, 370))
        shown = self.dialog(host, "the alert titled with the site's host")
        d.key("Return")
        self.reported("alerted", 1, "the alert answered")
        self.gone(shown, "the alert closed")
        for key, value in (("Escape", False), ("Return", True)):
            count = len(self.site.reports_of("confirmed"))
            d.click(*self.at(100, 450))
            shown = self.dialog(host, "the confirmation titled with the site's host")
            d.key(key)
            self.assertIs(self.reported("confirmed", count + 1, f"{key} on the confirmation")
                          ["value"], value)
        d.click(*self.at(100, 530))
        shown = self.dialog(host, "the prompt titled with the site's host")
        d.xdotool("type", "abc")
        d.key("Return")
        self.assertEqual(self.reported("prompted", 1, "the prompt answered")["value"], "abc")

    def mail_and_phone(self):
        d = self.desktop
        d.click(*self.at(100, 210))
        h.wait_until(lambda: self.mail(), 30, what="the mail link handed to the desktop")
        # A page that sends itself to a mail address by script alone, well after the click that
        # led to it, and then a real click on the phone link.
        count = len(self.site.reports_of("shown"))
        d.click(*self.at(100, 610))
        self.shown("/scripted", "the page with the script-made mail link", count + 1)
        self.reported("scripted-mail", 1, "the script-made mail link")
        d.click(*self.at(100, 290))
        h.wait_until(lambda: len(self.mail()) >= 2, 30, what="the phone link handed over")
        self.assertEqual(self.mail(), ["mailto:someone@example.com", "tel:0123456789"],
                         "each click once, the script-made address never")

    def print_dialog(self):
        d = self.desktop
        for focus in ("page", "frame"):
            if focus == "frame":
                d.click(*self.at(700, 600))
            else:
                d.click(*self.at(100, 20))
            d.key("ctrl+p")
            shown = h.wait_until(
                lambda: self.program.windows_of_type("_NET_WM_WINDOW_TYPE_DIALOG", True), 30,
                what=f"the print dialog with the focus in the {focus}")
            d.key("Escape")
            self.gone(shown[0], f"the print dialog closed with Escape ({focus})")

    def spelling(self):
        d = self.desktop
        d.click(*self.at(560, 340))
        d.xdotool("type", "--delay", "40", "recieve ")
        self.assertEqual(
            h.wait_until(lambda: (self.site.reports_of("spell") or [{}])[-1].get("value")
                         == "recieve " and "recieve ", 20, what="the misspelling typed"),
            "recieve ")
        # The word's context menu starts with the spell checker's suggestions.
        d.click(*self.at(380, 320), button=3)
        menu = h.wait_until(
            lambda: self.program.windows_of_type("_NET_WM_WINDOW_TYPE_POPUP_MENU", True), 30,
            what="the context menu")
        self.assertTrue(menu)
        d.key("Down")
        d.key("Return")
        h.wait_until(lambda: self.site.reports_of("spell")[-1]["value"] == "receive ", 20,
                     what="the first suggestion in place of the misspelling")

    def hard_reload(self):
        d = self.desktop

        def fetched(path):
            return sum(1 for p, _ in self.site.snapshot() if p.split("?")[0] == path)

        def reload(keys):
            count = len(self.site.reports_of("shown"))
            d.key(keys)
            # Shown once loaded, its script fetched before.
            self.shown("/", f"the frame's first page again after {keys}", count + 1)
            return fetched("/"), fetched("/app.js")

        documents, scripts = fetched("/"), fetched("/app.js")
        self.assertEqual(reload("F5"), (documents, scripts),
                         "a normal reload takes the frame's files from the cache")
        for focus, keys in (("page", "ctrl+shift+r"), ("frame", "ctrl+F5"), ("frame", "shift+F5")):
            if focus == "frame":
                d.click(*self.at(700, 600))
            else:
                d.click(*self.at(100, 20))
            documents, scripts = documents + 1, scripts + 1
            self.assertEqual(reload(keys), (documents, scripts),
                             f"{keys} fetches the frame's document and its script again")


if __name__ == "__main__":
    unittest.main()
