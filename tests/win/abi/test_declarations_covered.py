#!/usr/bin/python3
"""The WebView2 header, read as text, against the published facts and the slot test: every
interface the header declares lists its methods in the published order (the header may stop
before an interface's last method, never skip one), and the slot test (abi_test.cpp) checks every
one of them. A method added to the header without a place in both fails here.

Environment: QORVI_WEBVIEW2_HEADER (shell/platform/win32/abi/webview2.hpp).
"""

import os
import re
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

# The header's classes that fold several published interfaces into one, and the last of them.
FOLDED = {"ICoreWebView2_4": "ICoreWebView2_4", "ICoreWebView2_13": "ICoreWebView2_13", "ICoreWebView2_22": "ICoreWebView2_22",
          "ICoreWebView2Environment5": "ICoreWebView2Environment5"}
# The slot test's shorthands: macro -> the header class it names.
SHORTHANDS = {"QORVI_CONTROLLER": "ICoreWebView2Controller",
              "QORVI_CONTROLLER3": "ICoreWebView2Controller3",
              "QORVI_VIEW": "ICoreWebView2", "QORVI_VIEW4": "ICoreWebView2_4",
              "QORVI_VIEW13": "ICoreWebView2_13", "QORVI_FRAME": "ICoreWebView2Frame",
              "QORVI_FRAME2": "ICoreWebView2Frame2",
              "QORVI_VIEW22": "ICoreWebView2_22"}


def published():
    facts = {}
    current = None
    with open(os.path.join(HERE, "webview2_interfaces.txt"), encoding="utf-8") as table:
        for line in table:
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith(" "):
                facts[current]["methods"].append(line.strip())
            else:
                name, iid, base = line.split()
                current = name
                facts[name] = {"iid": iid, "base": base, "methods": []}
    return facts


def chain(facts, name, stop):
    """The methods of `name`'s interfaces after `stop` (a base), in slot order."""
    interfaces = []
    while name != stop:
        interfaces.insert(0, name)
        name = facts[name]["base"]
    return [m for each in interfaces for m in facts[each]["methods"]]


def header_classes():
    with open(os.environ["QORVI_WEBVIEW2_HEADER"], encoding="utf-8") as header:
        text = header.read()
    classes = {}
    for match in re.finditer(r"class\s+(\w+)\s*:\s*public\s+(\w+)\s*\{(.*?)\};", text, re.S):
        name, base, body = match.groups()
        methods = re.findall(r"virtual\s+HRESULT\s+STDMETHODCALLTYPE\s+(\w+)\s*\(", body)
        classes[name] = (base, methods)
    return classes


def slot_test_entries():
    with open(os.path.join(HERE, "abi_test.cpp"), encoding="utf-8") as source:
        text = source.read()
    body = text[text.index("const std::vector<Declared>& declared()"):]
    body = body[:body.index("return all;")]
    entries = set()
    for _, cls, method in re.findall(r"QORVI_SLOT\(\s*(\w+),\s*(\w+),\s*(\w+)\)", body):
        entries.add((cls, method))
    for name in re.findall(r"QORVI_SETTING\((\w+)\)", body):
        entries.update({("ICoreWebView2Settings", "get_" + name),
                        ("ICoreWebView2Settings", "put_" + name)})
    for macro, cls in SHORTHANDS.items():
        for method in re.findall(r"\b%s\((\w+)\)" % macro, body):
            entries.add((cls, method))
    return entries


class Declarations(unittest.TestCase):
    def test_every_declared_interface_follows_the_published_order(self):
        facts = published()
        classes = header_classes()
        self.assertIn("ICoreWebView2", classes)
        for name, (base, methods) in classes.items():
            with self.subTest(interface=name):
                last = FOLDED.get(name, name)
                self.assertIn(last, facts)
                expected = chain(facts, last, base)
                self.assertEqual(methods, expected[:len(methods)])

    def test_the_slot_test_checks_every_declared_method(self):
        entries = slot_test_entries()
        missing = [(name, method) for name, (_, methods) in header_classes().items()
                   for method in methods if (name, method) not in entries]
        self.assertEqual(missing, [])


if __name__ == "__main__":
    unittest.main()
