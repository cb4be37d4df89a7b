#!/usr/bin/python3
"""Checks the packages tools/package.sh makes, with the real tools: Debian's validators and lintian
on the Debian package unpacked into a scratch root, and the Windows installer run under Wine in a
private prefix, installed and uninstalled silently.

The package's Depends are also shown to be enough for music: the real program plays every format
of tests/e2e/test_audio.py with only the GStreamer plugins of the packages it depends on (directly
or through others) visible to the web engine.

Environment: QORVI_PACKAGES (the folder with the .deb, the .zip and the -setup.exe),
QORVI_WORK_DIR (scratch space; the Wine prefix is kept there between runs) and QORVI_BIN (the
program built with the tests' loopback community address, for the music check).
"""

import glob
import gzip
import json
import os
import pwd
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

import pefile

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WINE_RUN = os.path.join(SOURCE_DIR, "tools", "win", "wine-run.sh")
PACKAGES = os.environ.get("QORVI_PACKAGES", os.path.join(SOURCE_DIR, "build-pkg", "packages"))
INSTALLER_SCRIPT = os.path.join(SOURCE_DIR, "packaging", "windows", "installer.nsi")
WORK_DIR = os.environ.get("QORVI_WORK_DIR", os.path.join(SOURCE_DIR, "build-pkg", "test"))
E2E_DIR = os.path.join(SOURCE_DIR, "tests", "e2e")


def compiled_identity():
    """The identity compiled into the program: what every package must name."""
    with open(os.path.join(SOURCE_DIR, "shell", "app", "identity.hpp"), encoding="utf-8") as f:
        text = f.read()
    return dict(re.findall(r'constexpr std::string_view (\w+) = "([^"]*)";', text))


IDENTITY = compiled_identity()
APP_ID = IDENTITY["identifier"]
PRODUCT = IDENTITY["product_name"]
VERSION = IDENTITY["version_text"]
PACKAGE_NAME = "qorvi-desktop"
EXE = "qorvi.exe"


def one_package(pattern):
    found = glob.glob(os.path.join(PACKAGES, pattern))
    if len(found) != 1:
        raise AssertionError(f"expected one {pattern} in {PACKAGES}, found {found}")
    return found[0]


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, check=False, **kwargs)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG file")
    return struct.unpack(">II", head[16:24])


def package_names(field):
    """The package names a control field lists, each alternative group as a tuple."""
    groups = [g.strip() for g in field.split(",") if g.strip()]
    return [tuple(re.split(r"[\s(:]", a.strip())[0] for a in g.split("|")) for g in groups]


def installed_closure(roots, architecture):
    """Every installed package of the architecture (or of all) that the groups in roots need,
    directly or through others, as dpkg would have them: of each alternative group, the
    installed packages (or providers) of any alternative; by the names dpkg-query -L takes.
    Raises when a group has none installed."""
    listing = run("dpkg-query", "-W", "-f", "${binary:Package}\t${Architecture}\t"
                  "${db:Status-Abbrev}\t${Depends}, ${Pre-Depends}\t${Provides}\n").stdout
    needs, providers = {}, {}
    for line in listing.splitlines():
        package, arch, status, depends, provides = line.split("\t")
        if status.strip() != "ii" or arch not in (architecture, "all"):
            continue
        needs[package] = package_names(depends)
        for name in [package.split(":")[0], *(v[0] for v in package_names(provides))]:
            providers.setdefault(name, set()).add(package)
    found, queue = set(), list(roots)
    while queue:
        group = queue.pop()
        chosen = set().union(*(providers.get(a, set()) for a in group))
        if not chosen:
            raise AssertionError(f"none of {' | '.join(group)} is installed "
                                 "(tools/setup/install-deps.sh installs what the package needs)")
        for package in chosen - found:
            found.add(package)
            queue.extend(needs[package])
    return found


def desktop_entry(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    if lines[0] != "[Desktop Entry]":
        raise AssertionError(f"{path} starts with {lines[0]!r}, not its group")
    return dict(line.split("=", 1) for line in lines[1:] if "=" in line)


class DebianPackage(unittest.TestCase):
    """The .deb unpacked into a scratch root, as dpkg would lay it down under /."""

    @classmethod
    def setUpClass(cls):
        cls.deb = one_package("*.deb")
        os.makedirs(WORK_DIR, exist_ok=True)
        cls.root = tempfile.mkdtemp(prefix="deb-root-", dir=WORK_DIR)
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).stdout.strip()

    def path(self, relative):
        return os.path.join(self.root, relative)

    def test_control_fields_name_the_package_and_the_libraries_it_runs_on(self):
        self.assertEqual(self.field("Package"), PACKAGE_NAME)
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Architecture"), "amd64")
        depends = {group[0] for group in package_names(self.field("Depends"))}
        # The web engine, the toolkit and the menu export are what the program cannot start without.
        for library in ["libwebkit2gtk-4.1-0", "libgtk-3-0", "libdbusmenu-glib4", "libc6"]:
            with self.subTest(library=library):
                self.assertIn(library, depends)
        # What music plays with (whether it is enough, MusicWithTheDepends shows).
        self.assertLessEqual({"gstreamer1.0-plugins-base", "gstreamer1.0-plugins-good",
                              "gstreamer1.0-plugins-bad"}, depends)

    def test_recommends_a_font_that_draws_chinese(self):
        recommends = package_names(self.field("Recommends"))
        fonts = [group for group in recommends if group[0].startswith("fonts-")]
        self.assertEqual(len(fonts), 1, recommends)
        # The first of them is what apt installs: fontconfig must say its files cover Chinese.
        files = [f for f in run("dpkg-query", "-L", fonts[0][0]).stdout.splitlines()
                 if f.endswith((".ttf", ".ttc", ".otf"))]
        self.assertTrue(files, f"{fonts[0][0]} is not installed, or holds no font")
        for path in files:
            with self.subTest(font=path):
                languages = run("fc-query", "-f", "%{lang}\n", path).stdout.split("|")
                self.assertIn("zh-cn", languages)

    def test_spelling_dictionaries_are_recommended(self):
        recommends = [r.strip() for r in self.field("Recommends").split(",")]
        self.assertIn("hunspell-en-us | hunspell-dictionary", recommends)

    def test_files_land_where_the_desktop_and_dpkg_look(self):
        doc = f"usr/share/doc/{PACKAGE_NAME}"
        expected = [
            ("usr/bin/qorvi", 0o755),
            (f"usr/share/applications/{APP_ID}.desktop", 0o644),
            (f"usr/share/metainfo/{APP_ID}.metainfo.xml", 0o644),
            (f"{doc}/copyright", 0o644),
            (f"{doc}/changelog.gz", 0o644),
            ("usr/share/man/man1/qorvi.1.gz", 0o644),
        ]
        for relative, mode in expected:
            with self.subTest(path=relative):
                self.assertTrue(os.path.isfile(self.path(relative)))
                self.assertEqual(os.stat(self.path(relative)).st_mode & 0o7777, mode)
        with open(self.path("usr/bin/qorvi"), "rb") as f:
            self.assertEqual(f.read(4), b"\x7fELF")
        # The newest changelog entry is the release being packaged.
        with gzip.open(self.path(f"{doc}/changelog.gz"), "rt", encoding="utf-8") as f:
            self.assertTrue(f.readline().startswith(f"{PACKAGE_NAME} ({VERSION}) "))

    def test_icon_theme_holds_each_picture_at_the_size_its_folder_names(self):
        hicolor = self.path("usr/share/icons/hicolor")
        folders = sorted(os.listdir(hicolor))
        self.assertEqual(folders, ["128x128", "256x256", "32x32"])
        for folder in folders:
            with self.subTest(folder=folder):
                side = int(folder.split("x")[0])
                picture = os.path.join(hicolor, folder, "apps", f"{APP_ID}.png")
                self.assertEqual(png_size(picture), (side, side))

    def test_desktop_entry_is_valid_and_names_what_the_package_installs(self):
        entry_file = self.path(f"usr/share/applications/{APP_ID}.desktop")
        result = run("desktop-file-validate", entry_file)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        entry = desktop_entry(entry_file)
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], PRODUCT)
        self.assertTrue(os.path.isfile(self.path("usr/bin/" + entry["Exec"].split()[0])))
        self.assertEqual(entry["Icon"], APP_ID)
        # The program sets its WM class to the identifier; the shell matches windows by it.
        self.assertEqual(entry["StartupWMClass"], APP_ID)
        self.assertIn("Audio", entry["Categories"].split(";"))

    def test_metainfo_is_valid_with_its_desktop_entry_and_describes_this_release(self):
        # Validating the tree also checks that the launchable desktop entry is there.
        result = run("appstreamcli", "validate-tree", "--no-net", "--strict", self.root)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        component = ElementTree.parse(self.path(f"usr/share/metainfo/{APP_ID}.metainfo.xml"))
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("name"), PRODUCT)
        self.assertEqual(component.findtext("launchable"), f"{APP_ID}.desktop")
        newest = component.find("releases/release")
        self.assertEqual(newest.get("version"), VERSION)

    def test_lintian_reports_no_error(self):
        # The machine-readable report names every file lintian examined, so a run that never
        # reached the package (a missing tool, a refused option, a crash) cannot pass as clean.
        result = run("lintian", "--exp-output=format=json", self.deb)
        try:
            report = json.loads(result.stdout)
        except ValueError:
            self.fail(f"lintian gave no report (status {result.returncode}):\n{result.stderr}")
        examined = [f for group in report.get("groups", []) for f in group["input_files"]]
        self.assertEqual([os.path.basename(f["path"]) for f in examined],
                         [os.path.basename(self.deb)], "lintian did not examine the package")
        errors = [h for f in examined for h in f["hints"] if h["visibility"] == "error"]
        self.assertEqual(errors, [], "lintian errors")
        self.assertEqual(result.returncode, 0, result.stderr)


class MusicWithTheDepends(unittest.TestCase):
    """The real program plays every format of the audio test with only the GStreamer plugins of
    what the package depends on, directly or through others (the web engine's own among them):
    the plugins are linked into a private folder, which is all GStreamer is told to look in."""

    def test_every_format_plays_with_only_the_plugins_the_package_depends_on(self):
        program = os.environ.get("QORVI_BIN")
        self.assertTrue(program and os.access(program, os.X_OK),
                        "QORVI_BIN names no program built with the loopback community address")
        deb = one_package("*.deb")
        depends, architecture = (run("dpkg-deb", "-f", deb, name).stdout.strip()
                                 for name in ("Depends", "Architecture"))
        closure = installed_closure(package_names(depends), architecture)
        listed = run("dpkg-query", "-L", *sorted(closure)).stdout.splitlines()
        plugins = {p for p in listed if re.search(r"/gstreamer-1\.0/[^/]+\.so$", p)}
        os.makedirs(WORK_DIR, exist_ok=True)
        with tempfile.TemporaryDirectory(prefix="plugins-", dir=WORK_DIR) as folder:
            for path in plugins:
                os.symlink(path, os.path.join(folder, os.path.basename(path)))
            registry = os.path.join(folder, "registry.bin")
            env = dict(os.environ, QORVI_BIN=program,
                       PYTHONPATH=os.path.join(SOURCE_DIR, "tests", "support"),
                       GST_PLUGIN_SYSTEM_PATH_1_0=folder, GST_PLUGIN_PATH_1_0="",
                       GST_REGISTRY_1_0=registry)
            result = run("/usr/bin/python3", "-m", "unittest", "-v", "test_audio", cwd=E2E_DIR,
                         env=env, timeout=300)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            # The engine read this folder and no other: its registry names these plugins only.
            with open(registry, "rb") as f:
                seen = set(re.findall(rb"libgst\w+\.so", f.read()))
        self.assertTrue(seen, "the engine wrote no plugin into the private registry")
        self.assertLessEqual({s.decode() for s in seen}, {os.path.basename(p) for p in plugins})


# System libraries every Windows has; a mingw runtime DLL among the imports would make the
# program fail to start on a machine without the build's compiler.
# version.dll: the web view runtime's version is read from its library's version resource.
# iphlpapi.dll: the system's word that the network changed.
# ws2_32.dll: the community's host asked of the system's resolver at start.
WINDOWS_SYSTEM_DLLS = {"advapi32.dll", "dwmapi.dll", "gdi32.dll", "iphlpapi.dll", "kernel32.dll",
                       "msvcrt.dll", "ole32.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
                       "version.dll", "ws2_32.dll"}


# The Windows program's size limit, stripped as it ships.
MAX_EXE_BYTES = 2_000_000


def zipped_exe():
    with zipfile.ZipFile(one_package("*.zip")) as archive:
        files = [name for name in archive.namelist() if not name.endswith("/")]
        if files != [f"qorvi-{VERSION}-windows-x64/{EXE}"]:
            raise AssertionError(f"unexpected zip contents {files}")
        return archive.read(files[0])


class PortableZip(unittest.TestCase):
    """The zip holds the program alone, and the program needs nothing beside it."""

    def test_program_is_a_64_bit_gui_executable_importing_only_system_libraries(self):
        image = pefile.PE(data=zipped_exe())
        self.assertEqual(image.FILE_HEADER.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"])
        self.assertEqual(image.OPTIONAL_HEADER.Subsystem,
                         pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])
        imports = {entry.dll.decode().lower() for entry in image.DIRECTORY_ENTRY_IMPORT}
        self.assertLessEqual(imports, WINDOWS_SYSTEM_DLLS)

    def test_program_as_shipped_is_stripped_and_within_its_size_limit(self):
        program = zipped_exe()
        image = pefile.PE(data=program)
        # Stripped: no symbol table (the size below means nothing with one).
        self.assertEqual((image.FILE_HEADER.PointerToSymbolTable,
                          image.FILE_HEADER.NumberOfSymbols), (0, 0))
        self.assertLessEqual(len(program), MAX_EXE_BYTES)


def shortcut_strings(path):
    """The target and the string fields of a shell link (.lnk): name, relative path, working
    folder, arguments and icon location, those that are present, by name."""
    with open(path, "rb") as f:
        data = f.read()
    flags = struct.unpack_from("<I", data, 20)[0]
    offset = 0x4C
    strings = {}
    if flags & 0x01:  # a target ID list: its size, then the list
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    if flags & 0x02:  # link info: its size counts itself; the target's local path in the ANSI
        # code page (what Wine writes; letters outside it come out as "?")
        base = offset + struct.unpack_from("<I", data, offset + 16)[0]
        strings["target"] = data[base:data.index(b"\0", base)].decode("latin-1")
        offset += struct.unpack_from("<I", data, offset)[0]
    unicode_text = flags & 0x80
    for bit, name in [(0x04, "name"), (0x08, "relative_path"), (0x10, "working_dir"),
                      (0x20, "arguments"), (0x40, "icon_location")]:
        if flags & bit:
            count = struct.unpack_from("<H", data, offset)[0]
            width = 2 if unicode_text else 1
            raw = data[offset + 2:offset + 2 + count * width]
            # Wine counts a terminating NUL in, Windows does not.
            strings[name] = raw.decode("utf-16-le" if unicode_text else "latin-1").rstrip("\0")
            offset += 2 + count * width
    return strings


def registry_key(prefix, key):
    """The values of one key of the prefix's user hive, as Wine saved them; None without it."""
    with open(os.path.join(prefix, "user.reg"), encoding="utf-8", errors="replace") as f:
        text = f.read()
    header = "[" + key.replace("\\", "\\\\") + "]"
    start = text.find(header)
    if start < 0:
        return None
    block = text[start:].split("\n\n", 1)[0]
    return dict(re.findall(r'^"([^"]+)"=(.*)$', block, re.MULTILINE))


class WindowsInstaller(unittest.TestCase):
    """The installer and its uninstaller under Wine, silently, as a user without elevation."""

    @classmethod
    def setUpClass(cls):
        cls.setup = one_package("*-setup.exe")
        cls.prefix = os.path.join(WORK_DIR, "wine-prefix")
        os.makedirs(WORK_DIR, exist_ok=True)
        cls.env = dict(os.environ, WINEPREFIX=cls.prefix, WINEDEBUG="-all",
                       # A shortcut must stay in the prefix, not become a menu entry of this
                       # machine's desktop.
                       WINEDLLOVERRIDES="winemenubuilder.exe=d")
        cls.env.pop("DISPLAY", None)
        subprocess.run([WINE_RUN, "--prefix", cls.prefix, "--create"], env=cls.env, check=True)
        cls.user = pwd.getpwuid(os.getuid()).pw_name
        user = os.path.join(cls.prefix, "drive_c", "users", cls.user)
        local = os.path.join(user, "AppData", "Local")
        cls.install_dir = os.path.join(local, "Programs", PRODUCT)
        cls.profile = os.path.join(local, APP_ID)
        cls.shortcut = os.path.join(user, "AppData", "Roaming", "Microsoft", "Windows",
                                    "Start Menu", "Programs", f"{PRODUCT}.lnk")
        cls.uninstall_key = f"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{APP_ID}"

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["timeout", "60", "wineserver", "-k"], env=cls.env, check=False)

    def wine(self, program, *arguments, trace=None):
        """Runs `program` to its end; its stderr, with Wine's `trace` channels when given."""
        traced = ["--trace", trace] if trace else []
        result = subprocess.run([WINE_RUN, "--prefix", self.prefix, "--timeout", "120", *traced,
                                 program, *arguments], env=self.env, capture_output=True,
                                check=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        # Waits for every process of the prefix (the uninstaller goes on in a copy of itself
        # after the one started has returned) and for the registry to reach its files.
        subprocess.run(["timeout", "120", "wineserver", "-w"], env=self.env, check=True)
        return result.stderr.decode("utf-8", "replace")

    def start_clean(self):
        for folder in [self.install_dir, self.profile]:
            shutil.rmtree(folder, ignore_errors=True)
        if os.path.exists(self.shortcut):
            os.remove(self.shortcut)

    def check_installed(self):
        with open(os.path.join(self.install_dir, EXE), "rb") as f:
            self.assertEqual(f.read(), zipped_exe())
        self.assertTrue(os.path.isfile(os.path.join(self.install_dir, "uninstall.exe")))
        link = shortcut_strings(self.shortcut)
        installed = f"C:\\users\\{self.user}\\AppData\\Local\\Programs\\{PRODUCT}"
        self.assertEqual(link["icon_location"], f"{installed}\\{EXE}")
        self.assertEqual(link["working_dir"], installed)
        # In Wine's ANSI form of the target the product's letters are lost: its end must do.
        self.assertTrue(link["target"].endswith(f"\\{EXE}"), link)
        entry = registry_key(self.prefix, self.uninstall_key)
        self.assertIsNotNone(entry)
        self.assertEqual(entry["DisplayVersion"], f'"{VERSION}"')
        self.assertRegex(entry["UninstallString"], r'uninstall\.exe\\""$')

    def test_installs_silently_and_uninstalls_keeping_the_profile_unless_purged(self):
        for arguments, profile_kept in [([], True), (["/PURGE"], False)]:
            with self.subTest(uninstall_arguments=arguments):
                self.start_clean()
                self.wine(self.setup, "/S")
                self.check_installed()

                os.makedirs(self.profile)
                with open(os.path.join(self.profile, "Cookies"), "w", encoding="utf-8") as f:
                    f.write("signed in")
                self.wine(os.path.join(self.install_dir, "uninstall.exe"), "/S", *arguments)

                self.assertFalse(os.path.exists(self.install_dir))
                self.assertFalse(os.path.exists(self.shortcut))
                self.assertIsNone(registry_key(self.prefix, self.uninstall_key))
                self.assertEqual(os.path.isfile(os.path.join(self.profile, "Cookies")),
                                 profile_kept)

    def test_the_start_menu_shortcut_carries_the_program_s_app_user_model_id(self):
        # Pinning needs the shortcut to name the program as the program names its process
        # (SetCurrentProcessExplicitAppUserModelID with its identifier). Wine keeps no property
        # of a shortcut (its store's SetValue and Commit are stubs) but traces the calls: the
        # installer opens the shortcut it made, sets a property through the link's own store,
        # commits it and saves the shortcut again.
        with open(INSTALLER_SCRIPT, encoding="utf-8") as script:
            text = script.read()
        self.assertIn('!define APP_ID "%s"' % APP_ID, text)
        # System.AppUserModel.ID: {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}, 5.
        self.assertIn('!define PKEY_AppUserModel_ID "{9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}"',
                      text)
        self.assertRegex(text, r"\*\(&g16 '\$\{PKEY_AppUserModel_ID\}', i 5\)")
        self.start_clean()
        trace = self.wine(self.setup, "/S", trace="+shell").splitlines()
        steps = [("load", "IPersistFile_fnLoad"), ("set", "propertystore_SetValue"),
                 ("commit", "propertystore_Commit"), ("save", "IPersistFile_fnSave")]
        seen = []
        for line in trace:
            for step, call in steps:
                if ":" + call + " " in line and (step in ("set", "commit") or ".lnk" in line):
                    seen.append(step)
        # The shortcut is made and saved once, then opened, given its property and saved again.
        self.assertEqual(seen, ["save", "load", "set", "commit", "save"])
        self.check_installed()


if __name__ == "__main__":
    unittest.main()
