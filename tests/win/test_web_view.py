#!/usr/bin/python3
"""The Windows program's web view, driven through the stand-in runtime under Wine on a display
with a window manager: the real program and its real Win32 window, the runtime's side played by
the stand-in (tests/win/standin), which records every call and fires events on command.

One start of the program carries most scenarios, in the order of the methods' names (each
Wine start costs seconds); two short starts cover an older runtime and a close during start-up.
Environment: QORVI_EXE, QORVI_WINE_RUN, QORVI_STANDIN, QORVI_STANDIN_WORK, QORVI_PAGE_DIST,
QORVI_ICON_FONT_DIR.
"""

import json
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "standin"))

import desktop  # noqa: E402
import registrations  # noqa: E402
import session  # noqa: E402

ORIGIN = "https://qorvi.localhost"
TITLE = "Qorvi音乐社区"
LABEL = "halvenro"
DOCUMENT, SHARED_WORKER, SERVICE_WORKER = 1, 2, 4
ALL_SOURCE_KINDS = 0xFFFFFFFF
WM_DPICHANGED = 0x02E0
WM_DWMCOMPOSITIONCHANGED = 0x031E
# COREWEBVIEW2_PROCESS_FAILED_KIND
(BROWSER_EXITED, RENDER_EXITED, RENDER_UNRESPONSIVE, FRAME_RENDER_EXITED, UTILITY_EXITED,
 SANDBOX_HELPER_EXITED, GPU_EXITED) = range(7)
# window::FrameRecovery::answer_limit, in seconds.
FRAME_ANSWER_LIMIT = 10
CONTENT_TYPES = {".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                 ".svg": "image/svg+xml"}
# COREWEBVIEW2_WEB_RESOURCE_CONTEXT
CONTEXT_DOCUMENT, CONTEXT_STYLESHEET, CONTEXT_IMAGE, CONTEXT_FONT, CONTEXT_SCRIPT, CONTEXT_FETCH = (
    1, 2, 3, 5, 6, 8)
# The index fetched, not loaded as a document: documents are the main frame's (test_25).
CONTEXTS = {".html": CONTEXT_FETCH, ".js": CONTEXT_SCRIPT, ".css": CONTEXT_STYLESHEET,
            ".svg": CONTEXT_IMAGE}


def work(*parts):
    return os.path.join(os.environ["QORVI_STANDIN_WORK"], *parts)


def variant_with_browser(opened):
    """The per-user install, with http and https opened by a recorder instead of a browser."""
    base = next(v for v in registrations.VARIANTS if v.name == "per_user")
    recorder = ('C:\\windows\\system32\\cmd.exe /c echo %%1>>"%s"' % session.windows_path(opened))
    values = list(base.values) + [
        (registrations.MACHINE, "Software\\Classes\\%s\\shell\\open\\command" % scheme, "@",
         recorder) for scheme in ("http", "https")]
    return registrations.Variant("web_view", values, base.folders)


def request(method, callback, error=None, label=LABEL):
    return json.dumps({"cmd": "vessa", "callback": callback,
                       "error": error if error is not None else callback + 1,
                       "__vessaModule": "Window",
                       "message": {"cmd": "manage", "data": {"label": label,
                                                             "cmd": {"type": method}}}})


class Program:
    """One start of the program in a fresh prefix."""

    def __init__(self, name, variant, environment=None):
        self.prefix = session.Prefix(work("wine-prefix-base"), work("wine-prefix-" + name),
                                     os.environ["QORVI_WINE_RUN"])
        self.prefix.create_base()
        self.prefix.make(variant, os.environ["QORVI_STANDIN"])
        self.run = session.Session(os.environ["QORVI_WINE_RUN"], self.prefix,
                                   os.environ["QORVI_EXE"], work("log-" + name),
                                   dict(variant.environment, **(environment or {})))

    def stop(self):
        self.run.kill()
        self.prefix.stop()


def page_request(path, kind=DOCUMENT, context=CONTEXT_FETCH, referer=ORIGIN + "/"):
    """A request of the origin as a document of the page (or, given its referer, another) makes
    it; no referer when `referer` is None."""
    return {"do": "request", "uri": ORIGIN + path, "kind": kind, "context": context,
            "headers": {"Referer": referer} if referer is not None else {}}


def index_of(lines, predicate):
    return next(i for i, line in enumerate(lines) if predicate(line))


def is_call(method):
    return lambda line: line.get("call", "").endswith("." + method)


class WebView(unittest.TestCase):
    """The main run: start-up, page store, bridge, window duties, navigation, process failure,
    popups, and the references given back at exit."""

    @classmethod
    def setUpClass(cls):
        cls.opened = work("log-web_view-opened.txt")
        if os.path.exists(cls.opened):
            os.unlink(cls.opened)
        cls.program = Program("web_view", variant_with_browser(cls.opened))
        cls.standin = cls.program.run
        cls.standin.wait_for("the first navigation", is_call("Navigate"))
        cls.standin.wait_for("the navigation to start", lambda l: l.get("event") == "navigation")
        script = cls.standin.calls("CoreWebView2.AddScriptToExecuteOnDocumentCreated")[0]["args"][0]
        cls.token = re.search(r"const prefix = '([0-9a-f]+)'", script).group(1)
        cls.window = desktop.wait_for_window("^" + TITLE + "$")
        cls.next_callback = 1000

    @classmethod
    def tearDownClass(cls):
        cls.program.stop()

    def callback(self):
        WebView.next_callback += 2
        return WebView.next_callback

    def message(self, text, source=ORIGIN + "/"):
        return self.standin.send({"do": "message", "source": source, "text": text})[0]

    def answer_for(self, callback):
        return self.standin.wait_for("the answer to callback %d" % callback,
                                 lambda l: is_call("ExecuteScript")(l)
                                 and '"_%d"' % callback in l["args"][0])

    def inspect(self):
        return self.standin.send({"do": "inspect_parent"})[0]

    def settle(self):
        """A round trip through the program's loop: what it was asked before is done."""
        callback = self.callback()
        self.message(self.token + request("isVisible", callback))
        self.answer_for(callback)

    # Start-up

    def test_10_the_page_script_and_the_store_are_in_place_before_the_first_navigation(self):
        lines = self.standin.read()
        navigate = index_of(lines, is_call("Navigate"))
        self.assertEqual(lines[navigate]["args"], [ORIGIN + "/"])
        self.assertEqual(len(self.standin.calls("CoreWebView2.Navigate")), 1)
        for method in ["AddScriptToExecuteOnDocumentCreated", "add_WebResourceRequested",
                       "AddWebResourceRequestedFilterWithRequestSourceKinds",
                       "add_WebMessageReceived", "add_NavigationStarting", "add_ProcessFailed",
                       "add_NewWindowRequested", "add_FrameNavigationStarting",
                       "put_AreDevToolsEnabled"]:
            with self.subTest(method=method):
                self.assertLess(index_of(lines, is_call(method)), navigate)
        # Every kind of request of the origin reaches the store, workers' too.
        filters = self.standin.calls(
            "CoreWebView2.AddWebResourceRequestedFilterWithRequestSourceKinds")
        self.assertEqual(filters[0]["args"], [ORIGIN + "/*", 0, ALL_SOURCE_KINDS])
        # The first navigation is the page's own, it was let through, and its document came.
        navigation = self.standin.events("navigation")[0]
        self.assertEqual((navigation["uri"], navigation["cancelled"]), (ORIGIN + "/", False))
        self.assertEqual(navigation["document"]["response"]["status"], 200)
        with open(os.path.join(os.environ["QORVI_PAGE_DIST"], "index.html"), "rb") as built:
            self.assertEqual(self.standin.body(navigation["document"]["response"]), built.read())

    def test_11_the_runtime_is_started_as_documented(self):
        entry = self.standin.calls("Library.CreateWebViewEnvironmentWithOptionsInternal")[0]["args"]
        # Transparent from the first frame: set for the process before the environment exists.
        self.assertEqual(entry["background_colour"], "00000000")
        self.assertEqual(entry["kind"], 0)
        self.assertTrue(entry["profile"].lower().endswith("\\appdata\\local\\com.halvenro.pc"),
                        entry["profile"])
        # A single-threaded apartment (APTTYPE_STA or APTTYPE_MAINSTA).
        self.assertIn(entry["thread_apartment"], (0, 3))
        self.assertEqual(self.standin.calls("Controller.put_DefaultBackgroundColor")[0]["args"],
                         [0, 0, 0, 0])
        self.assertEqual(self.standin.calls("Profile.put_PreferredColorScheme")[0]["args"], [2])
        # Set while the view is made, and only then: programs the shell starts never inherit it.
        self.assertEqual(self.standin.calls("Environment.CreateCoreWebView2Controller")[0]["args"][3],
                         "00000000")
        # The runtime's download list opens at the bottom right, clear of the title bar.
        self.assertEqual(self.standin.calls("CoreWebView2.put_DefaultDownloadDialogCornerAlignment")
                         [0]["args"], [3])

    def test_14_the_window_shows_once_its_page_has_painted(self):
        lines = self.standin.read()
        created = index_of(lines, is_call("CreateCoreWebView2Controller"))
        # Not while the view is made: a transparent window without its page shows nothing.
        self.assertFalse(lines[created]["args"][4])
        completed = index_of(lines, lambda l: l.get("event") == "navigation_completed")
        self.assertTrue(lines[completed]["success"])
        self.assertTrue(self.inspect()["visible"])
        # The view was never hidden before its first navigation ended.
        self.assertEqual([l for l in lines[:completed] if is_call("put_IsVisible")(l)
                          and l["args"] == [False]], [])

    def test_12_developer_tools_are_off_and_the_context_menu_stays(self):
        self.assertEqual([c["args"] for c in self.standin.calls("Settings.put_AreDevToolsEnabled")],
                         [[False]])
        menus = self.standin.calls("Settings.put_AreDefaultContextMenusEnabled")
        self.assertNotIn([False], [c["args"] for c in menus])

    def test_13_focus_enters_the_web_view_at_start(self):
        lines = self.standin.read()
        created = index_of(lines, lambda l: l.get("event") == "controller_created")
        self.assertTrue(any(is_call("MoveFocus")(l) for l in lines[created:]))

    # The page store

    def test_20_every_page_file_comes_from_the_store(self):
        dist = os.environ["QORVI_PAGE_DIST"]
        files = sorted(os.path.relpath(os.path.join(folder, name), dist)
                       for folder, _, names in os.walk(dist) for name in names)
        self.assertIn("index.html", files)
        for path in files:
            with self.subTest(path=path):
                context = CONTEXTS[os.path.splitext(path)[1]]
                result = self.standin.send(page_request("/" + path, context=context))[0]
                self.assertTrue(result["intercepted"] and result["answered"], result)
                response = result["response"]
                self.assertEqual(response["status"], 200)
                self.assertIn("Content-Type: " + CONTENT_TYPES[os.path.splitext(path)[1]],
                              response["headers"].split("\r\n"))
                with open(os.path.join(dist, path), "rb") as built:
                    self.assertEqual(self.standin.body(response), built.read())

    def test_21_any_other_address_of_the_origin_gets_the_index(self):
        with open(os.path.join(os.environ["QORVI_PAGE_DIST"], "index.html"), "rb") as built:
            index = built.read()
        cases = [("/", DOCUMENT, ORIGIN + "/"), ("/no/such/page?x=1#y", DOCUMENT, ORIGIN + "/"),
                 ("/index.htm", DOCUMENT, ORIGIN + "/"),
                 # A worker's requests carry the worker's address as their referer.
                 ("/settings", SHARED_WORKER, ORIGIN + "/shared.js"),
                 ("/sw.js", SERVICE_WORKER, ORIGIN + "/sw.js")]
        for path, kind, referer in cases:
            with self.subTest(path=path, kind=kind):
                result = self.standin.send(page_request(path, kind, referer=referer))[0]
                # Never left to the network, whoever asks.
                self.assertTrue(result["intercepted"] and result["answered"], result)
                self.assertEqual(result["response"]["status"], 200)
                self.assertIn("Content-Type: text/html", result["response"]["headers"])
                self.assertEqual(self.standin.body(result["response"]), index)

    def test_22_the_page_s_files_are_answered_whatever_their_referer(self):
        # The runtime may show a request without the headers the network stack adds: the page's
        # files are public, and a foreign frame cannot read them across origins.
        cases = [
            # name, path, source kind, context, referer
            ("the page's own script", "/assets/x.js", DOCUMENT, CONTEXT_SCRIPT, ORIGIN + "/"),
            ("origin-only referer", "/kelo.svg", DOCUMENT, CONTEXT_IMAGE, ORIGIN + "/"),
            ("no referer", "/kelo.svg", DOCUMENT, CONTEXT_IMAGE, None),
            ("a foreign frame's image", "/kelo.svg", DOCUMENT, CONTEXT_IMAGE,
             "https://music.halvenro.com/embed"),
            ("a look-alike host's fetch", "/", DOCUMENT, CONTEXT_FETCH,
             "https://qorvi.localhost.evil.example/"),
            ("a worker without referer", "/sw.js", SERVICE_WORKER, CONTEXT_SCRIPT, None),
        ]
        for name, path, kind, context, referer in cases:
            with self.subTest(case=name):
                result = self.standin.send(page_request(path, kind, context, referer))[0]
                self.assertTrue(result["intercepted"] and result["answered"], result)
                self.assertEqual(result["response"]["status"], 200, result)

    def test_23_a_document_nobody_announced_is_held_then_refused(self):
        cases = [
            # name, path, referer
            ("a document the main frame is not loading", "/", None),
            ("a foreign frame's document", "/index.html", "https://music.halvenro.com/"),
            ("with the origin as referer", "/other", ORIGIN + "/"),
        ]
        for name, path, referer in cases:
            with self.subTest(case=name):
                first = self.standin.last_number()
                result = self.standin.send(page_request(path, context=CONTEXT_DOCUMENT,
                                                        referer=referer))[0]
                # Not answered at once: the main frame's navigation could still claim it ...
                self.assertTrue(result["intercepted"] and result.get("deferred"), result)
                # ... but none does, and it is refused, empty.
                answer = self.standin.wait_for("the held document's answer", lambda l, first=first: (
                    l["n"] > first and l.get("event") == "deferred_answer"
                    and l["uri"] == ORIGIN + path))
                self.assertEqual(answer["response"]["status"], 403, answer)
                self.assertEqual(self.standin.body(answer["response"]), b"")

    def test_24_a_frame_sent_to_the_main_frame_s_held_document_leaves_it_to_the_main_frame(self):
        # After a click the page sends the top level to an address of its own, and a nested
        # frame is pointed there at once: the main frame's document, asked for before its
        # navigation event, is still the page once that event comes.
        first = self.standin.last_number()
        held = self.standin.send(page_request("/sent", context=CONTEXT_DOCUMENT, referer=None))[0]
        self.assertTrue(held.get("deferred"), held)
        frame = self.standin.send({"do": "navigate", "uri": ORIGIN + "/sent", "user": False,
                                   "frame": True})[0]
        self.assertTrue(frame["cancelled"])
        self.assertEqual([l for l in self.standin.events("deferred_answer") if l["n"] > first], [])
        main = self.standin.send({"do": "navigate", "uri": ORIGIN + "/sent", "user": True,
                                  "frame": False, "document": False})[0]
        self.assertFalse(main["cancelled"])
        answer = self.standin.wait_for("the held document's answer", lambda l: (
            l["n"] > first and l.get("event") == "deferred_answer"))
        self.assertEqual(answer["response"]["status"], 200, answer)

    def test_24b_a_frame_sent_to_the_announced_document_leaves_it_to_the_main_frame(self):
        # The same, the main frame's navigation event first: a frame's navigation there is
        # cancelled and changes nothing of the main frame's announced document.
        main = self.standin.send({"do": "navigate", "uri": ORIGIN + "/announced", "user": True,
                                  "frame": False, "document": False})[0]
        self.assertFalse(main["cancelled"])
        frame = self.standin.send({"do": "navigate", "uri": ORIGIN + "/announced", "user": False,
                                   "frame": True, "document": False})[0]
        self.assertTrue(frame["cancelled"])
        document = self.standin.send(page_request("/announced", context=CONTEXT_DOCUMENT,
                                                  referer=None))[0]
        self.assertFalse(document.get("deferred"), document)
        self.assertEqual(document["response"]["status"], 200, document)
        # Once: a second document of that address is held and refused.
        again = self.standin.send(page_request("/announced", context=CONTEXT_DOCUMENT,
                                               referer=None))[0]
        self.assertTrue(again.get("deferred"), again)

    def test_25_the_page_loads_whatever_the_order_and_the_referer(self):
        with open(os.path.join(os.environ["QORVI_PAGE_DIST"], "index.html"), "rb") as built:
            index = built.read()
        cases = [
            # address (empty: F5, the page again), order of document and navigation event, referer
            (ORIGIN + "/", "after", "full"),
            (ORIGIN + "/", "after", "origin"),
            (ORIGIN + "/", "after", "none"),
            (ORIGIN + "/", "before", "full"),
            (ORIGIN + "/", "before", "none"),
            (ORIGIN + "/deep/link#x", "before", "origin"),
            ("", "after", "none"),
            ("", "before", "none"),
        ]
        for address, order, referer in cases:
            with self.subTest(address=address, order=order, referer=referer):
                result = self.standin.send({"do": "load_page", "uri": address, "order": order,
                                            "referer": referer})[0]
                self.assertFalse(result["navigation"]["cancelled"], result)
                document = result["document"]
                self.assertTrue(document["answered"], result)
                self.assertEqual(document["response"]["status"], 200)
                self.assertEqual(self.standin.body(document["response"]), index)
                # The built page names its script and its style sheet at least.
                self.assertGreaterEqual(len(result["resources"]), 2, result)
                for each in result["resources"]:
                    self.assertEqual((each["uri"], each["response"]["status"]),
                                     (each["uri"], 200))

    def test_26_the_main_frame_s_document_is_answered_once(self):
        first = self.standin.last_number()
        result = self.standin.send({"do": "load_page", "uri": ORIGIN + "/other#part",
                                    "order": "twice", "referer": "full"})[0]
        self.assertEqual(result["document"]["uri"], ORIGIN + "/other")
        self.assertEqual(result["document"]["response"]["status"], 200)
        self.assertTrue(result["again"].get("deferred"), result)
        answer = self.standin.wait_for("the second request's answer", lambda l: (
            l["n"] > first and l.get("event") == "deferred_answer"))
        self.assertEqual(answer["response"]["status"], 403)

    def test_27_no_request_of_the_origin_was_left_unanswered(self):
        requests = [line["result"] for line in self.standin.events("done")
                    if line["do"] == "request"]
        self.assertGreater(len(requests), 0)
        deferred = [r for r in requests if r.get("deferred")]
        self.assertEqual([r for r in requests if not r.get("answered") and not r.get("deferred")],
                         [])
        # Every held one got its answer.
        self.standin.wait_for("every held answer", lambda l: len(
            self.standin.events("deferred_answer")) >= len(deferred))

    def test_28_the_icon_font_comes_from_the_program_and_nothing_else_from_its_host(self):
        dist = os.environ["QORVI_PAGE_DIST"]
        sheet_name = next(n for n in os.listdir(os.path.join(dist, "assets"))
                          if n.endswith(".css"))
        with open(os.path.join(dist, "assets", sheet_name), encoding="utf-8") as sheet:
            # The addresses exactly as the built style sheet names them, scheme-relative.
            files = re.findall(r"url\(//([^/)]+)(/[^)]*)\)", sheet.read())
        self.assertEqual(len(files), 3, files)
        host = files[0][0]
        # Every request of the font host, from every source, reaches the program.
        filters = [c["args"] for c in self.standin.calls(
            "CoreWebView2.AddWebResourceRequestedFilterWithRequestSourceKinds")]
        self.assertIn(["https://%s/*" % host, 0, ALL_SOURCE_KINDS], filters)
        types = {".woff2": "font/woff2", ".woff": "font/woff", ".ttf": "font/ttf"}
        style_sheet = ORIGIN + "/assets/" + sheet_name
        for (_, target), referer in zip(files, (style_sheet, None, style_sheet)):
            with self.subTest(target=target):
                ending = os.path.splitext(target.split("?")[0])[1]
                result = self.standin.send(
                    {"do": "request", "uri": "https://" + host + target, "kind": DOCUMENT,
                     "context": CONTEXT_FONT,
                     "headers": {"Referer": referer} if referer else {}})[0]
                self.assertTrue(result["intercepted"] and result["answered"], result)
                response = result["response"]
                self.assertEqual(response["status"], 200)
                headers = response["headers"].split("\r\n")
                self.assertIn("Access-Control-Allow-Origin: " + ORIGIN, headers)
                self.assertIn("Content-Type: " + types[ending], headers)
                with open(os.path.join(os.environ["QORVI_ICON_FONT_DIR"], "iconfont" + ending),
                          "rb") as built:
                    self.assertEqual(self.standin.body(response), built.read())
        path = files[2][1].split("?")[0]
        for target in (path + "?t=2", path, "/", "/t/c/index.html", "/assets/" + sheet_name):
            with self.subTest(target=target):
                result = self.standin.send(
                    {"do": "request", "uri": "https://" + host + target, "kind": DOCUMENT,
                     "context": CONTEXT_FETCH, "headers": {"Referer": ORIGIN + "/"}})[0]
                # Answered, and refused: never left to the network.
                self.assertTrue(result["intercepted"] and result["answered"], result)
                self.assertEqual(result["response"]["status"], 404)
                self.assertEqual(self.standin.body(result["response"]), b"")

    # The page bridge

    def test_30_requests_that_are_not_the_page_s_change_nothing(self):
        before = self.inspect()
        callbacks = []
        bad = []
        for source in ["https://music.halvenro.com/", "https://qorvi.localhost.evil.example/",
                       "http://qorvi.localhost/", "about:blank"]:
            callbacks.append(self.callback())
            bad.append(("another source " + source, source,
                        self.token + request("toggleMaximize", callbacks[-1])))
        # Not the page's: nothing at all may come of these.
        callbacks.append(self.callback())
        bad.append(("no prefix", ORIGIN + "/", request("toggleMaximize", callbacks[-1])))
        callbacks.append(self.callback())
        bad.append(("another prefix", ORIGIN + "/",
                    "0" * len(self.token) + request("toggleMaximize", callbacks[-1])))
        # The page's, but malformed: refused, the refusal reported in the page's console (or, for a
        # window that does not exist, to the request's error callback).
        malformed = ["", "{", "[]", "null", '{"cmd":"vessa"}', request("toggleMaximize", -1, 2)]
        for text in malformed:
            bad.append(("malformed " + text, ORIGIN + "/", self.token + text))
        no_such_window = self.callback()
        bad.append(("no such window", ORIGIN + "/",
                    self.token + request("toggleMaximize", no_such_window, label="other")))
        first = self.standin.last_number()
        for name, source, text in bad:
            with self.subTest(case=name):
                self.message(text, source)
        # A message that is no text at all.
        self.standin.send({"do": "message", "source": ORIGIN + "/",
                       "json": '{"cmd":"vessa"}'})
        # The same channel still works, and nothing before this answer moved the window.
        self.settle()
        after = self.inspect()
        self.assertEqual((after["visible"], after["maximized"], after["frame"]),
                         (before["visible"], before["maximized"], before["frame"]))
        later = [l for l in self.standin.read() if l["n"] > first]
        self.assertEqual([l for l in later if is_call("put_IsVisible")(l)], [])
        answers = [l["args"][0] for l in later if is_call("ExecuteScript")(l)]
        for callback in callbacks:
            self.assertFalse(any('"_%d"' % callback in a for a in answers), callback)
        errors = [a for a in answers if a.startswith("console.error(")]
        self.assertEqual(len(errors), len(malformed), answers)
        refused = [a for a in answers if '"_%d"' % (no_such_window + 1) in a]
        self.assertEqual(len(refused), 1, answers)
        self.assertIn("no window is labelled", refused[0])
        # And the answer to the query that followed: nothing else ran in the page.
        self.assertEqual(len(answers), len(errors) + len(refused) + 1, answers)

    def test_31_a_valid_request_maximises_the_window_and_is_answered(self):
        callback = self.callback()
        self.message(self.token + request("toggleMaximize", callback))
        self.answer_for(callback)
        state = self.inspect()
        self.assertTrue(state["maximized"], state)
        # Maximised, the caption-less window fills the work area, not the monitor.
        self.assertEqual(state["max_position"],
                         [state["work_area"][0] - state["monitor"][0],
                          state["work_area"][1] - state["monitor"][1]])
        self.assertEqual(state["max_size"], [state["work_area"][2] - state["work_area"][0],
                                             state["work_area"][3] - state["work_area"][1]])
        self.assertGreater(state["min_track_size"][0], 0)
        bounds = self.standin.calls("Controller.put_Bounds")[-1]["args"]
        self.assertEqual(bounds[0], bounds[1]["parent_client"])
        callback = self.callback()
        self.message(self.token + request("toggleMaximize", callback))
        self.answer_for(callback)
        self.assertFalse(self.inspect()["maximized"])

    def test_32_a_valid_request_hides_the_window_and_the_web_view_stops_showing(self):
        callback = self.callback()
        self.message(self.token + request("hide", callback))
        self.answer_for(callback)
        self.assertFalse(self.inspect()["visible"])
        self.assertEqual(self.standin.calls("Controller.put_IsVisible")[-1]["args"], [False])
        self.assertEqual(desktop.search("^" + TITLE + "$"), [])
        # Shown again (as the tray does), the web view shows again.
        self.standin.send({"do": "show_parent"})
        self.settle()
        self.assertEqual(self.standin.calls("Controller.put_IsVisible")[-1]["args"], [True])

    # Window duties the runtime leaves to its host

    def test_40_minimised_the_web_view_stops_showing_restored_it_shows(self):
        desktop.run("windowminimize", "--sync", str(self.window))
        self.standin.wait_for("put_IsVisible(false)", lambda l: is_call("put_IsVisible")(l)
                          and l["args"] == [False] and self.inspect()["minimized"])
        desktop.run("windowactivate", "--sync", str(self.window))
        self.standin.wait_for("put_IsVisible(true)", lambda l: is_call("put_IsVisible")(l)
                          and l["args"] == [True] and not self.inspect()["minimized"])

    def test_41_focus_returns_to_the_web_view_on_activation(self):
        self.standin.send({"do": "open_other"})
        other = desktop.wait_for_window("^stand-in other window$")
        desktop.run("windowactivate", "--sync", str(other))
        self.settle()
        count = len(self.standin.calls("Controller.MoveFocus"))
        desktop.run("windowactivate", "--sync", str(self.window))
        self.standin.wait_for("MoveFocus on activation",
                          lambda l: len(self.standin.calls("Controller.MoveFocus")) > count)
        self.standin.send({"do": "close_other"})

    def test_42_the_web_view_is_told_when_the_window_moves(self):
        count = len(self.standin.calls("Controller.NotifyParentWindowPositionChanged"))
        frame = self.inspect()["frame"]
        desktop.run("windowmove", "--sync", str(self.window), str(frame[0] + 37),
                    str(frame[1] + 23))
        self.standin.wait_for("NotifyParentWindowPositionChanged", lambda l: len(
            self.standin.calls("Controller.NotifyParentWindowPositionChanged")) > count)

    def test_43_the_web_view_fills_the_window_through_resizing_and_a_dpi_change(self):
        desktop.run("windowsize", "--sync", str(self.window), "1300", "700")
        self.settle()
        resized = self.standin.calls("Controller.put_Bounds")[-1]["args"]
        self.assertEqual(resized[0], resized[1]["parent_client"])
        self.assertEqual(resized[0], self.inspect()["client"])
        frame = self.inspect()["frame"]
        suggested = [100, 80, 1800, 980]
        self.standin.send({"do": "send_parent", "message": WM_DPICHANGED,
                       "wparam": (144 << 16) | 144, "rect": suggested})
        self.settle()
        self.assertEqual(self.inspect()["frame"], suggested)
        scaled = self.standin.calls("Controller.put_Bounds")[-1]["args"]
        self.assertEqual(scaled[0], self.inspect()["client"])
        self.assertNotEqual(scaled[0], resized[0])

    def test_44_the_window_is_composited_as_transparent(self):
        # No brush paints what the page leaves clear.
        self.assertEqual(self.inspect()["background_brush"], 0)
        # The frame is extended over the whole client area (margins of -1). The stand-in sees
        # only calls made after it was loaded: those that follow a change of composition, which
        # ends any extension made before.
        self.standin.send({"do": "send_parent", "message": WM_DWMCOMPOSITIONCHANGED})
        extended = self.standin.calls("Program.DwmExtendFrameIntoClientArea")
        self.assertTrue(extended, "no DwmExtendFrameIntoClientArea seen since the web view loaded")
        self.assertEqual(extended[-1]["args"][1], [-1, -1, -1, -1])

    def test_45_full_screen_covers_the_monitor_and_comes_back_to_where_it_was(self):
        def toggle_maximise():
            callback = self.callback()
            self.message(self.token + request("toggleMaximize", callback))
            self.answer_for(callback)

        def hide():
            callback = self.callback()
            self.message(self.token + request("hide", callback))
            self.answer_for(callback)

        def show():
            self.standin.send({"do": "show_parent"})
            self.settle()

        cases = [
            # name, before entering, while full screen
            ("normal", None, None),
            ("maximised", toggle_maximise, None),
            ("hidden to the tray and shown again", None, lambda: (hide(), show())),
        ]
        for name, prepare, meanwhile in cases:
            with self.subTest(case=name):
                if prepare:
                    prepare()
                before = self.inspect()
                self.assertEqual(self.standin.send({"do": "full_screen", "full": True})[0]
                                 ["handlers"], 1)
                self.settle()
                state = self.inspect()
                # The whole monitor, taskbar included.
                self.assertEqual(state["frame"], state["monitor"])
                if meanwhile:
                    meanwhile()
                # Left by the page or by Esc: the runtime says so the same way.
                self.standin.send({"do": "full_screen", "full": False})
                self.settle()
                after = self.inspect()
                self.assertEqual((after["frame"], after["maximized"], after["visible"]),
                                 (before["frame"], before["maximized"], True))
                if prepare:
                    prepare()
        self.assertFalse(self.inspect()["maximized"])

    # Navigation, process failure, popups

    def test_50_the_top_level_document_stays_on_the_origin(self):
        cases = [
            # address, user-initiated, frame?, cancelled
            (ORIGIN + "/other", True, False, False),
            ("https://music.halvenro.com/x", False, True, False),
            ("ftp://files.example/x", True, False, True),
            ("file:///C:/windows/win.ini", False, False, True),
            ("https://example.com/opened", True, False, True),
        ]
        for address, user, frame, cancelled in cases:
            with self.subTest(address=address, frame=frame):
                result = self.standin.send({"do": "navigate", "uri": address, "user": user,
                                        "frame": frame})[0]
                self.assertEqual(result["cancelled"], cancelled)
        # Only the address the open pattern takes went to the default browser.
        deadline = time.monotonic() + session.WAIT_SECONDS
        while not os.path.exists(self.opened) and time.monotonic() < deadline:
            time.sleep(0.1)
        told = [line["args"][0] for line in self.standin.calls("CoreWebView2.ExecuteScript")
                if "could not open" in line["args"][0]]
        self.assertTrue(os.path.exists(self.opened),
                        "nothing reached the default browser; the page was told: %s" % told)
        time.sleep(0.5)  # cmd's echo is written at once; let it finish its line
        with open(self.opened, encoding="utf-8", errors="replace") as opened:
            self.assertEqual([line.strip() for line in opened if line.strip()],
                             ["https://example.com/opened"])
        # Handed to the desktop from the loop, never inside the runtime's handler, whose events
        # would all wait for it (and for any box it shows).
        handed = self.standin.calls("Program.ShellExecuteW")
        self.assertEqual([c["args"] for c in handed], [["https://example.com/opened", 0, ""]])

    def test_51_no_frame_ever_holds_a_document_of_the_origin(self):
        cases = [
            # address, cancelled
            ("https://music.halvenro.com/embed", False),  # allowed first: the channel works
            (ORIGIN + "/", True),
            (ORIGIN + "/index.html?frame=1#top", True),
            ("https://QORVI.LocalHost:443/", True),
            ("https://qorvi.localhost.evil.example/", False),
        ]
        for address, cancelled in cases:
            with self.subTest(address=address):
                result = self.standin.send({"do": "navigate", "uri": address, "user": True,
                                            "frame": True})[0]
                # The origin's rule alone: the community frame is followed through its own frame
                # object, never through the navigations of every frame.
                self.assertEqual((result["handlers"], result["cancelled"]), (1, cancelled))
        # The page's own requests are still answered.
        for path, context in [("/", CONTEXT_FETCH), ("/kelo.svg", CONTEXT_IMAGE)]:
            with self.subTest(path=path):
                result = self.standin.send(page_request(path, context=context))[0]
                self.assertEqual(result["response"]["status"], 200)

    def test_52_a_popup_keeps_the_default_window_but_never_shows_the_origin(self):
        outside = self.standin.send({"do": "new_window",
                                     "uri": "https://music.halvenro.com/login"})[0]
        self.assertEqual((outside["handled"], outside["new_window_set"]), (False, False))
        own = self.standin.send({"do": "new_window", "uri": ORIGIN + "/"})[0]
        self.assertTrue(own["handled"], own)

    def test_53_the_page_comes_back_after_its_process_fails(self):
        # A frame's renderer and the helper processes: the page goes on; their events reach the
        # program and end nothing.
        for kind in (FRAME_RENDER_EXITED, UTILITY_EXITED, SANDBOX_HELPER_EXITED, GPU_EXITED):
            with self.subTest(kind=kind):
                self.assertEqual(self.standin.send({"do": "process_failed", "kind": kind})[0],
                                 {"kind": kind, "handlers": 1})
        # A page that hangs is loaded again.
        first = self.standin.last_number()
        self.standin.send({"do": "process_failed", "kind": RENDER_UNRESPONSIVE})
        self.standin.wait_for("the page loaded again", lambda l: l["n"] > first and (
            is_call("Reload")(l) or is_call("Navigate")(l) and l["args"] == [ORIGIN + "/"]))
        first = self.standin.last_number()
        self.standin.send({"do": "process_failed", "kind": RENDER_EXITED})
        # Loaded again: reloaded, or the origin opened anew.
        self.standin.wait_for("the page loaded again", lambda l: l["n"] > first and (
            is_call("Reload")(l) or is_call("Navigate")(l) and l["args"] == [ORIGIN + "/"]))
        first = self.standin.last_number()
        self.standin.send({"do": "process_failed", "kind": BROWSER_EXITED})
        # Made again only once the old browser's processes have all ended, which free the
        # profile folder.
        exited = self.standin.wait_for("the old browser's end", lambda l: l["n"] > first
                                       and l.get("event") == "browser_process_exited")
        self.assertEqual(exited["handlers"], 1)
        remade = self.standin.wait_for("a new environment", lambda l: l["n"] > first
                                       and is_call("CreateWebViewEnvironmentWithOptionsInternal")(l))
        self.assertGreater(remade["n"], exited["n"])
        self.standin.wait_for("a new web view on the origin",
                          lambda l: l["n"] > first and is_call("Navigate")(l)
                          and l["args"] == [ORIGIN + "/"] and "CoreWebView2#1" not in l["call"])
        # The new one answers the page's document and requests like the first.
        document = self.standin.wait_for("the new web view's document", lambda l: l["n"] > first
                                         and l.get("event") == "navigation")["document"]
        self.assertEqual(document["response"]["status"], 200)
        result = self.standin.send(page_request("/", context=CONTEXT_FETCH))[0]
        self.assertEqual(result["response"]["status"], 200)

    def test_54_a_view_made_again_while_the_window_is_hidden_still_gets_its_page(self):
        callback = self.callback()
        self.message(self.token + request("hide", callback))
        self.answer_for(callback)
        first = self.standin.last_number()
        self.standin.send({"do": "process_failed", "kind": BROWSER_EXITED})
        # A hidden view would raise no resource events: the new one stays shown until its page
        # has come, then follows the window.
        navigation = self.standin.wait_for("the new view's page", lambda l: l["n"] > first
                                           and l.get("event") == "navigation")
        self.assertEqual(navigation["document"]["response"]["status"], 200, navigation)
        self.standin.wait_for("the new view hidden", lambda l: l["n"] > first
                              and is_call("put_IsVisible")(l) and l["args"] == [False])
        self.assertFalse(self.inspect()["visible"])
        self.standin.send({"do": "show_parent"})
        self.settle()
        self.assertEqual(self.standin.calls("Controller.put_IsVisible")[-1]["args"], [True])

    # The end

    def test_90_close_ends_the_program_and_every_reference_is_given_back(self):
        callback = self.callback()
        self.message(self.token + request("close", callback))
        self.assertEqual(self.standin.finish(), 0, self.standin.stderr)
        lines = self.standin.read()
        left = {}
        for line in lines:
            if line.get("event") == "hold":
                left[line["object"]] = None
            elif line.get("event") == "drop":
                left[line["object"]] = line["left"]
        # Every object the program handed over was given back by the stand-in ...
        self.assertEqual([name for name, count in left.items() if count is None], [])
        # ... and each handler was then freed: the program kept no reference of its own.
        self.assertEqual({name: count for name, count in left.items()
                          if name.split("#")[0].endswith("Handler") and count != 0}, {})
        self.assertEqual(len(self.standin.calls("Controller.Close")),
                         len(self.standin.events("controller_created")))
        detach = self.standin.events("detach")
        self.assertEqual(len(detach), 1)
        # The library is unloaded only with the process, never while it may still run.
        self.assertTrue(detach[0]["process_ending"])
        self.assertEqual(detach[0]["held"], [])
        # Downloads are left to the runtime and its own download UI: in the whole run nothing
        # asked to hear of them (a DownloadStarting handler could cancel them), to move their
        # folder or to open or close their dialog; only its corner is chosen. The stand-in logs
        # every slot it offers.
        self.assertEqual([line["call"] for line in lines if "Download" in line.get("call", "")
                          and not line["call"].endswith(".put_DefaultDownloadDialogCornerAlignment")],
                         [])


class ShortStart(unittest.TestCase):
    def start(self, name, environment):
        base = next(v for v in registrations.VARIANTS if v.name == "per_user")
        program = Program(name, base, environment)
        self.addCleanup(program.stop)
        return program.run


class OlderRuntimeAndEarlyClose(ShortStart):
    """Two short starts: a runtime without the newer interfaces, a close during start-up."""

    def test_an_older_runtime_gets_the_document_filter_and_the_page_still_loads(self):
        run = self.start("older_runtime", {"QORVI_STANDIN_WITHOUT": "ICoreWebView2_22"})
        run.wait_for("the first navigation", is_call("Navigate"))
        self.assertEqual(run.calls("CoreWebView2.AddWebResourceRequestedFilter")[0]["args"],
                         [ORIGIN + "/*", 0])
        document = run.wait_for("the page's document",
                                lambda l: l.get("event") == "navigation")["document"]
        self.assertEqual(document["response"]["status"], 200)
        result = run.send(page_request("/kelo.svg", context=CONTEXT_IMAGE))[0]
        self.assertEqual(result["response"]["status"], 200)
        self.assertEqual(run.send({"do": "close_parent"}), [{"posted": True}])
        self.assertEqual(run.finish(), 0, run.stderr)

    def test_a_close_while_the_web_view_is_made_is_an_ordinary_close(self):
        run = self.start("early_close", {"QORVI_STANDIN_ON_CONTROLLER": "close-parent"})
        self.assertEqual(run.finish(), 0, run.stderr)
        self.assertEqual(run.stderr, b"")
        self.assertEqual(run.calls("CoreWebView2.Navigate"), [])


class SlowCreation(ShortStart):
    """A controller that takes its time, as on a real machine: the window waits for its page."""

    DELAY = {"QORVI_STANDIN_CONTROLLER_DELAY": "1500"}

    def test_the_window_shows_once_the_slow_controller_has_brought_the_page(self):
        run = self.start("slow_controller", self.DELAY)
        held = run.wait_for("the creation held", lambda l: l.get("event") == "controller_held")
        self.assertFalse(held["visible"], held)
        released = run.wait_for("the creation released",
                                lambda l: l.get("event") == "controller_released")
        self.assertEqual((released["visible"], released["parent_exists"]), (False, True))
        document = run.wait_for("the page's document",
                                lambda l: l.get("event") == "navigation")["document"]
        self.assertEqual(document["response"]["status"], 200)
        desktop.wait_for_window("^" + TITLE + "$")
        self.assertEqual(run.send({"do": "close_parent"}), [{"posted": True}])
        self.assertEqual(run.finish(), 0, run.stderr)

    def test_a_close_during_a_slow_creation_is_an_ordinary_close(self):
        run = self.start("slow_early_close",
                         dict(self.DELAY, QORVI_STANDIN_ON_CONTROLLER="close-parent"))
        self.assertEqual(run.finish(), 0, run.stderr)
        self.assertEqual(run.stderr, b"")
        self.assertEqual(run.calls("CoreWebView2.Navigate"), [])
        self.assertEqual(run.events("call_after_close"), [])

    def test_a_window_moved_sized_and_hidden_while_its_view_is_closed_calls_nothing_on_it(self):
        """The runtime fails every call on a closed view: between a browser exit and the view
        made again (held back), the window's moves, sizes and visibility reach no closed view,
        and only the removal of its handlers is tried, and fails, when the view goes."""
        run = self.start("slow_recovery", self.DELAY)
        run.wait_for("the page's document", lambda l: l.get("event") == "navigation")
        first = run.events("controller_held")[0]["n"]
        run.send({"do": "process_failed", "kind": BROWSER_EXITED})
        held = run.wait_for("the new view held",
                            lambda l: l.get("event") == "controller_held" and l["n"] > first)["n"]
        WM_MOVE, WM_SIZE, WM_SYSCOMMAND, SC_MINIMIZE, SC_RESTORE = 3, 5, 0x112, 0xF020, 0xF120
        for message, wparam, lparam in [(WM_MOVE, 0, 0x00400040), (WM_SIZE, 0, 0x01F40320),
                                        (WM_SYSCOMMAND, SC_MINIMIZE, 0),
                                        (WM_SYSCOMMAND, SC_RESTORE, 0)]:
            result = run.send({"do": "send_parent", "message": message, "wparam": wparam,
                               "lparam": lparam})[0]
            self.assertIn("answer", result)
        run.wait_for("the new page's document",
                     lambda l: l.get("event") == "navigation" and l["n"] > held)
        self.assertEqual(run.send({"do": "close_parent"}), [{"posted": True}])
        self.assertEqual(run.finish(), 0, run.stderr)
        after = [line["method"] for line in run.events("call_after_close")]
        self.assertTrue(after, "the closed view's handlers were never given back")
        self.assertEqual([m for m in after if not m.startswith("remove_")], [])


class Keys(ShortStart):
    def test_alt_f4_with_the_focus_in_the_web_view_closes_the_window(self):
        run = self.start("keys", {})
        run.wait_for("the page painted", lambda l: l.get("event") == "navigation_completed")
        KEY_DOWN, SYSTEM_KEY_DOWN, VK_F4, VK_F5, VK_F10 = 0, 2, 0x73, 0x74, 0x79
        # The runtime's own keys stay its own.
        for kind, key in [(KEY_DOWN, VK_F4), (SYSTEM_KEY_DOWN, VK_F10), (KEY_DOWN, VK_F5)]:
            with self.subTest(kind=kind, key=key):
                result = run.send({"do": "key", "kind": kind, "key": key})[0]
                self.assertEqual((result["handlers"], result["handled"]), (1, False))
        self.assertIsNone(run.process.poll())
        result = run.send({"do": "key", "kind": SYSTEM_KEY_DOWN, "key": VK_F4})[0]
        self.assertTrue(result["handled"], result)
        self.assertEqual(run.finish(), 0, run.stderr)


class FrameRecovery(ShortStart):
    """The community frame's document failed: the runtime shows its error page, and the program
    loads the frame again, once, when the network changes, the machine wakes or the wait ends."""

    FRAME = "https://music.halvenro.com/?appver=1.0.1"
    # COREWEBVIEW2_WEB_ERROR_STATUS
    CANNOT_CONNECT, HOST_NAME_NOT_RESOLVED, TIMEOUT = 12, 13, 7
    WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, PBT_APMSUSPEND = 0x0218, 0x0012, 0x0004
    MIB_PARAMETER_NOTIFICATION, MIB_ADD_INSTANCE, MIB_DELETE_INSTANCE = 0, 1, 2

    def reloads(self):
        return [c for c in self.run.calls("CoreWebView2.ExecuteScript")
                if 'const address = "%s"' % self.FRAME in c["args"][0]]

    def settle(self):
        """What the program was handed before (a network change goes through its loop) is done:
        the stand-in takes a command only once the program's posted work has run."""
        self.run.send({"do": "mark"})

    def load(self, **given):
        result = self.run.send(dict({"do": "frame_load", "uri": self.FRAME}, **given))[0]
        self.assertNotIn("error", result)
        self.assertFalse(result["cancelled"], result)
        return result

    def test_a_failed_frame_comes_back_once_whatever_brings_it_back(self):
        self.run = run = self.start("frame_recovery", {})
        run.wait_for("the page painted", lambda l: l.get("event") == "navigation_completed")
        run.wait_for("the network watch", is_call("NotifyIpInterfaceChange"))
        asked = run.calls("Program.NotifyIpInterfaceChange")
        # One watch, asked outside the runtime's handlers (the fourth argument is their depth).
        self.assertEqual([call["args"][3] for call in asked], [0], asked)
        network = lambda kind: {"do": "network_change", "kind": kind}  # noqa: E731
        resume = {"do": "send_parent", "message": self.WM_POWERBROADCAST,
                  "wparam": self.PBT_APMRESUMEAUTOMATIC}
        kicks = [("the network changed", network(self.MIB_PARAMETER_NOTIFICATION)),
                 ("an interface came", network(self.MIB_ADD_INSTANCE)),
                 ("the machine woke", resume)]
        for name, kick in kicks:
            with self.subTest(kick=name):
                before = len(self.reloads())
                ended = self.load(outcome="failure", status=self.CANNOT_CONNECT)["completed"]
                # Heard from the community frame's own frame object.
                self.assertEqual((ended["success"], ended["frame_handlers"]), (False, 1), ended)
                result = run.send(kick)[0]
                if kick["do"] == "network_change":
                    self.assertEqual(len(result["called"]), 1, result)
                    called = result["called"][0]
                    self.assertNotEqual(called["thread"], called["ui_thread"])
                run.wait_for("the frame reloaded", lambda l: len(self.reloads()) > before)
                # The reload's navigation is under way: nothing asks for another meanwhile.
                self.load(complete=False)
                run.send(kick, network(self.MIB_ADD_INSTANCE), resume)
                # It fails too, and the next word loads it again: one reload, not three.
                run.send({"do": "frame_complete", "outcome": "failure",
                          "status": self.HOST_NAME_NOT_RESOLVED})
                run.send(kick)
                self.settle()
                self.assertEqual(len(self.reloads()), before + 2)
                # The site answers: nothing more, whatever comes.
                self.load(complete=False)
                run.send({"do": "frame_complete", "outcome": "success"}, kick)
                self.settle()
                self.assertEqual(len(self.reloads()), before + 2)

        with self.subTest("the site's own error page"):
            before = len(self.reloads())
            for status in (404, 503):
                self.load(outcome="http", status=status)
                run.send(network(self.MIB_ADD_INSTANCE), resume)
            self.settle()
            self.assertEqual(len(self.reloads()), before)

        with self.subTest("a navigation replaced by another"):
            before = len(self.reloads())
            self.load(complete=False)
            replaced = self.load(outcome="success")["replaced"]
            self.assertEqual(replaced["web_error"], 14, replaced)  # OPERATION_CANCELED
            run.send(network(self.MIB_ADD_INSTANCE), resume)
            self.settle()
            self.assertEqual(len(self.reloads()), before)

        with self.subTest("the wait"):
            # No word from the system: the frame is loaded again after the first wait.
            before = len(self.reloads())
            self.load(outcome="failure", status=self.TIMEOUT)
            run.wait_for("the retry after the wait", lambda l: len(self.reloads()) > before)
            self.assertEqual(len(self.reloads()), before + 1)
            # Failing again: the next retry comes by itself too.
            self.load(outcome="failure", status=self.CANNOT_CONNECT)
            run.wait_for("the second retry", lambda l: len(self.reloads()) > before + 1)
            self.load(outcome="success")

        self.assertEqual(run.send({"do": "close_parent"}), [{"posted": True}])
        self.assertEqual(run.finish(), 0, run.stderr)
        cancelled = run.calls("Program.CancelMibChangeNotify2")
        self.assertEqual([c["args"][0] for c in cancelled], [True])


    def test_ordinary_site_behaviour_never_reloads_the_frame(self):
        """What sites do every day, against the community frame's own document: none of it
        reloads the frame, and the navigation the site sends itself to is the one followed."""
        self.run = run = self.start("frame_ordinary", {})
        run.wait_for("the network watch", is_call("NotifyIpInterfaceChange"))
        announced = run.send({"do": "frame_create", "frame": "community"})[0]
        self.assertEqual(announced["announced"], 1, announced)
        self.load(outcome="success")
        LOGIN = "https://music.halvenro.com/login?from=%2F"
        rows = [
            # A nested frame (an advertisement, a player) sent to the frame's own address: it
            # fails, and another never answers. Neither is the community frame's document.
            [{"do": "frame_create", "frame": "ad", "parent": "community"},
             {"do": "frame_load", "frame": "ad", "uri": self.FRAME, "outcome": "failure"},
             {"do": "frame_create", "frame": "player", "parent": "community"},
             {"do": "frame_load", "frame": "player", "uri": self.FRAME, "complete": False}],
            # Signed out: the document sends itself to its sign-in page before it has loaded;
            # the runtime reports the first navigation cancelled, after the second started.
            [{"do": "frame_load", "uri": self.FRAME, "complete": False},
             {"do": "frame_load", "uri": LOGIN, "complete": False},
             {"do": "frame_redirect", "uri": LOGIN + "&step=2"},
             {"do": "frame_complete", "outcome": "success"}],
            # A download link: the navigation is stopped, the page stays.
            [{"do": "frame_load", "uri": "https://music.halvenro.com/file.mp3",
              "outcome": "stopped"}],
            # A slow document: its answer has begun, its load event waits on a picture that
            # takes longer than the wait for an answer.
            [{"do": "frame_load", "uri": self.FRAME, "complete": False},
             {"do": "frame_answer"}],
        ]
        for row in rows:
            for result in run.send(*row):
                self.assertNotIn("error", result, row)
        replaced = [c for c in self.run.events("done") if c["do"] == "frame_load"
                    and "replaced" in c["result"]]
        self.assertEqual(replaced[-1]["result"]["replaced"]["web_error"], 14, replaced)
        # Longer than the wait for an answer, and than the first retry after it.
        time.sleep(FRAME_ANSWER_LIMIT + 2)
        self.settle()
        self.assertEqual(self.reloads(), [])
        run.send({"do": "frame_complete", "outcome": "success"})

        with self.subTest("the navigation the site sent itself to is the one that counts"):
            self.load(uri=LOGIN, outcome="failure", status=self.CANNOT_CONNECT)
            run.wait_for("the frame reloaded", lambda l: len(self.reloads()) == 1)
            self.load(outcome="success")

        with self.subTest("a new frame after the page's own reload is followed afresh"):
            run.send({"do": "frame_remove"}, {"do": "frame_create", "frame": "community"})
            self.load(outcome="failure", status=self.CANNOT_CONNECT)
            run.wait_for("the new frame reloaded", lambda l: len(self.reloads()) == 2)
            self.load(outcome="success")

        self.assertEqual(run.send({"do": "close_parent"}), [{"posted": True}])
        self.assertEqual(run.finish(), 0, run.stderr)
        # Nothing was asked of a frame object once it was gone.
        self.assertEqual(run.events("call_after_destroyed"), [])

    def test_a_runtime_without_status_codes_reloads_only_what_is_plainly_no_answer(self):
        self.run = run = self.start("frame_recovery_older", {
            "QORVI_STANDIN_WITHOUT": "ICoreWebView2NavigationCompletedEventArgs2"})
        run.wait_for("the network watch", is_call("NotifyIpInterfaceChange"))
        # An unknown error may be the site's error page: left as it is.
        self.load(outcome="failure", status=0)
        run.send({"do": "network_change", "kind": self.MIB_ADD_INSTANCE})
        self.settle()
        self.assertEqual(self.reloads(), [])
        self.load(outcome="failure", status=self.CANNOT_CONNECT)
        run.send({"do": "network_change", "kind": self.MIB_ADD_INSTANCE})
        run.wait_for("the frame reloaded", lambda l: len(self.reloads()) == 1)
        self.assertEqual(run.send({"do": "close_parent"}), [{"posted": True}])
        self.assertEqual(run.finish(), 0, run.stderr)


class TaskbarMedia(ShortStart):
    """The community frame's media session on the taskbar: the site's state from the frame's own
    web messages, the three thumbnail buttons the taskbar is given once it has made the window's
    button, and their clicks back to the site's handlers in the frame. The taskbar list the
    program asks the system for is the stand-in's recorder (Wine's only pretends)."""

    FRAME = "https://music.halvenro.com/?appver=1.0.1"
    WM_COMMAND, THBN_CLICKED = 0x0111, 0x1800
    THBF_ENABLED, THBF_DISABLED, THBF_HIDDEN = 0, 1, 8
    TRACK = {"title": "夜曲", "artist": "歌手", "album": "专辑",
             "artwork": "https://music.halvenro.com/c.png"}

    @staticmethod
    def state(playback, actions, metadata=TRACK):
        return json.dumps({"kind": "state", "state": {
            "metadata": metadata, "playbackState": playback, "actions": actions,
            "duration": 215.5}})

    def buttons(self, method="ThumbBarAddButtons"):
        return [c["args"] for c in self.run.calls("TaskbarList." + method)]

    def click(self, button):
        return self.run.send({"do": "send_parent", "message": self.WM_COMMAND,
                              "wparam": (self.THBN_CLICKED << 16) | (button + 1)})[0]

    def posted(self):
        return [json.loads(c["args"][0]) for c in self.run.calls("CoreWebView2Frame.PostWebMessageAsJson")]

    def start_site(self, name, environment):
        self.run = run = self.start(name, environment)
        run.wait_for("the page painted", lambda l: l.get("event") == "navigation_completed")
        run.send({"do": "frame_create", "frame": "community"},
                 {"do": "frame_load", "uri": self.FRAME, "outcome": "success"})
        return run

    def test_the_site_s_session_reaches_the_taskbar_and_its_buttons_the_site(self):
        run = self.start_site("taskbar_media", {})
        scripts = run.calls("CoreWebView2.AddScriptToExecuteOnDocumentCreated")
        self.assertEqual(len(scripts), 2, scripts)
        self.assertIn('"https://music.halvenro.com"', scripts[1]["args"][0])
        self.assertIn('"https://qorvi.localhost"', scripts[1]["args"][0])
        token = re.search(r"const prefix = '([0-9a-f]+)'", scripts[0]["args"][0]).group(1)

        # A session before the taskbar made the window's button: nothing to put it on yet.
        playing = self.state("playing", ["play", "pause", "nexttrack"])
        result = run.send({"do": "frame_message", "json": playing})[0]
        self.assertEqual(result["frame_handlers"], 1, result)
        run.send({"do": "mark"})
        self.assertEqual(self.buttons(), [])
        run.send({"do": "taskbar_button_created"})
        run.wait_for("the buttons", lambda l: len(self.buttons()) == 1)
        added = self.buttons()[0]
        self.assertEqual(added[:2], [True, 3])
        size = {"width": 16, "height": 16}  # SM_CXSMICON at 96 DPI
        mask = 2 | 4 | 8  # THB_ICON | THB_TOOLTIP | THB_FLAGS
        self.assertEqual(added[2], [
            {"id": 1, "mask": mask, "flags": self.THBF_DISABLED, "tip": "上一首", "icon": size},
            {"id": 2, "mask": mask, "flags": self.THBF_ENABLED, "tip": "暂停", "icon": size},
            {"id": 3, "mask": mask, "flags": self.THBF_ENABLED, "tip": "下一首", "icon": size}])

        # The site pauses: the middle button plays now.
        run.send({"do": "frame_message", "json": self.state(
            "paused", ["play", "pause", "previoustrack", "nexttrack"])})
        run.wait_for("the update", lambda l: len(self.buttons("ThumbBarUpdateButtons")) == 1)
        updated = self.buttons("ThumbBarUpdateButtons")[0]
        self.assertEqual([(b["flags"], b["tip"]) for b in updated[2]],
                         [(self.THBF_ENABLED, "上一首"), (self.THBF_ENABLED, "播放"),
                          (self.THBF_ENABLED, "下一首")])

        with self.subTest("a click reaches the site's action in the frame"):
            for button, action in [(2, "nexttrack"), (1, "play"), (0, "previoustrack")]:
                self.assertEqual(self.click(button)["answer"], 0)
            self.assertEqual(self.posted(), [{"kind": "command", "action": a}
                                             for a in ("nexttrack", "play", "previoustrack")])
            frames = [c["args"][1] for c in run.calls("CoreWebView2Frame.PostWebMessageAsJson")]
            self.assertEqual(set(frames), {self.FRAME})

        with self.subTest("only the community frame's own document is heard"):
            updates = len(self.buttons("ThumbBarUpdateButtons"))
            forged = self.state("playing", [])
            run.send({"do": "frame_create", "frame": "ad", "parent": "community"},
                     {"do": "frame_create", "frame": "other"},
                     {"do": "frame_load", "frame": "other", "uri": "https://music.halvenro.com/x"})
            dropped = run.send(
                # A nested frame's message reaches no frame object; another frame of the page is
                # not the community frame; the frame on another site; a wrong shape; a text.
                {"do": "frame_message", "frame": "ad", "json": forged},
                {"do": "frame_message", "frame": "other", "json": forged},
                {"do": "frame_message", "source": "https://login.example/?next=1", "json": forged},
                {"do": "frame_message", "json": json.dumps(
                    {"kind": "state", "state": {"playbackState": "loud"}})},
                {"do": "frame_message", "json": json.dumps(
                    {"kind": "state", "state": {"metadata": {"title": "t", "extra": 1}}})},
                {"do": "frame_message", "text": playing})
            self.assertEqual([r["frame_handlers"] for r in dropped], [0, 1, 1, 1, 1, 1])
            run.send({"do": "mark"})
            self.assertEqual(len(self.buttons("ThumbBarUpdateButtons")), updates)
            # A disabled button's click reaches nothing.
            run.send({"do": "frame_message", "json": self.state("paused", ["play"])})
            run.wait_for("the update", lambda l: len(self.buttons("ThumbBarUpdateButtons")) > updates)
            before = len(self.posted())
            self.click(2)
            self.assertEqual(len(self.posted()), before)

        with self.subTest("the taskbar makes the button again: the buttons come back"):
            run.send({"do": "taskbar_button_created"})
            run.wait_for("the buttons again", lambda l: len(self.buttons()) == 2)
            # Hidden in the tray and shown: the taskbar makes a new button.
            callback = 4001
            run.send({"do": "message", "source": ORIGIN + "/",
                      "text": token + request("hide", callback)})
            run.wait_for("hidden", lambda l: is_call("ExecuteScript")(l)
                         and '"_%d"' % callback in l["args"][0])
            self.assertFalse(run.send({"do": "inspect_parent"})[0]["visible"])
            run.send({"do": "show_parent"}, {"do": "taskbar_button_created"})
            run.wait_for("the buttons after showing", lambda l: len(self.buttons()) == 3)
            self.assertEqual([b["tip"] for b in self.buttons()[2][2]], ["上一首", "播放", "下一首"])

        with self.subTest("the document replaced: no session, the buttons hidden"):
            updates = len(self.buttons("ThumbBarUpdateButtons"))
            run.send({"do": "frame_load", "uri": self.FRAME, "outcome": "success"})
            run.wait_for("the buttons hidden",
                         lambda l: len(self.buttons("ThumbBarUpdateButtons")) > updates)
            hidden = self.buttons("ThumbBarUpdateButtons")[-1]
            self.assertEqual([b["flags"] for b in hidden[2]], [self.THBF_HIDDEN] * 3)

        self.assertEqual(run.send({"do": "close_parent"}), [{"posted": True}])
        self.assertEqual(run.finish(), 0, run.stderr)

    def test_a_taskbar_that_refuses_leaves_the_window_and_the_page_as_they_were(self):
        for refusal in ("absent", "refuse"):
            with self.subTest(taskbar=refusal):
                run = self.start_site("taskbar_" + refusal, {"QORVI_STANDIN_TASKBAR": refusal})
                run.send({"do": "frame_message",
                          "json": self.state("playing", ["pause", "nexttrack"])},
                         {"do": "taskbar_button_created"})
                run.wait_for("the taskbar asked", is_call("CoCreateInstance"))
                self.click(2)
                # Nothing to click on the taskbar, and the page still answers.
                self.assertEqual(self.posted(), [])
                self.assertEqual(run.send({"do": "inspect_parent"})[0]["visible"], True)
                self.assertEqual(run.send({"do": "close_parent"}), [{"posted": True}])
                self.assertEqual(run.finish(), 0, run.stderr)


class FailedCreation(ShortStart):
    """Short starts whose web view cannot be made at first, or at all, or again."""

    def box_beside(self, run, main):
        """The failure box: the window of the program's title that is not its main window."""
        deadline = time.monotonic() + session.WAIT_SECONDS
        while time.monotonic() < deadline:
            others = [w for w in desktop.search("^" + TITLE + "$") if w != main]
            if others:
                return others[0]
            self.assertIsNone(run.process.poll(), run.stderr)
            time.sleep(0.1)
        raise AssertionError("no failure box appeared")

    def test_a_busy_profile_is_waited_for(self):
        for code in ("800700AA", "8007139F"):
            with self.subTest(code=code):
                run = self.start("busy_" + code, {"QORVI_STANDIN_CONTROLLER_BUSY": code + ":3"})
                document = run.wait_for("the page's document",
                                        lambda l: l.get("event") == "navigation")["document"]
                self.assertEqual(document["response"]["status"], 200)
                self.assertEqual(len(run.events("controller_failed")), 3)
                self.assertEqual(run.send({"do": "close_parent"}), [{"posted": True}])
                self.assertEqual(run.finish(), 0, run.stderr)

    def test_a_profile_busy_for_good_ends_with_the_start_up_failure(self):
        run = self.start("busy_forever", {"QORVI_STANDIN_CONTROLLER_BUSY": "800700AA:1000"})
        # The window never showed, having no page: the one window of its title is the box.
        box = desktop.wait_for_window("^" + TITLE + "$")
        self.assertEqual(desktop.search("^" + TITLE + "$"), [box])
        self.assertIsNone(run.process.poll(), "the program ended before the box closed")
        desktop.dismiss(box, run.process)
        self.assertEqual(run.finish(), 1)
        # Tried again for about ten seconds, then the failure stands.
        self.assertEqual(len(run.events("controller_failed")), 8)
        self.assertIn(b"cannot be created (0x800700AA)", run.stderr)

    def test_a_web_view_that_cannot_be_made_again_ends_with_the_start_up_failure(self):
        run = self.start("recovery_fails", {})
        run.wait_for("the page's document", lambda l: l.get("event") == "navigation")
        main = desktop.wait_for_window("^" + TITLE + "$")
        run.send({"do": "fail_controllers", "code": "80004005", "count": 1})
        run.send({"do": "process_failed", "kind": BROWSER_EXITED})
        desktop.dismiss(self.box_beside(run, main), run.process)
        self.assertEqual(run.finish(), 1)
        self.assertIn(b"failed to run app: the web view cannot be brought back", run.stderr)


if __name__ == "__main__":
    unittest.main()
