"""How a web view runtime install registers itself, as data: the registration variants the tests
install into private Wine prefixes, each with what the program must make of it.

Sources (Microsoft's published WebView2 documentation):
- "Distribute your app and the WebView2 Runtime", section "Detect if a WebView2 Runtime is already
  installed": the updater's Clients key of the runtime, {F3017226-FE2A-4295-8BDF-00C3A9A7E4C5},
  value "pv" (the version; "0.0.0.0" or missing means not installed), per machine under
  HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients on 64-bit Windows, per user under
  HKCU\\Software\\Microsoft\\EdgeUpdate\\Clients.
- CreateCoreWebView2EnvironmentWithOptions, parameter browserExecutableFolder, and the environment
  variables WEBVIEW2_BROWSER_EXECUTABLE_FOLDER and WEBVIEW2_RELEASE_CHANNEL_PREFERENCE: a
  fixed-version folder named by the override is used as it is; otherwise installed runtimes are
  searched "first at the machine level, and then per user", channel by channel in the order
  WebView2 Runtime, Beta, Dev, Canary, reversed when the preference is 1.
- The updater's ClientState key of each channel holds the installed engine's folder in the value
  "EBWebView" (the folder named after the version, holding EBWebView\\x64).
- The channel identifiers of COREWEBVIEW2_RELEASE_CHANNELS' installs: Runtime (stable)
  {F3017226-...}, Beta {2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}, Dev
  {0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}, Canary {65C35B14-6C1D-4122-AC46-7148CC9D6497}.
Key paths are written as the prefix's registry files hold them: per machine below HKLM's
Software (the 32-bit view the updater writes is Software\\Wow6432Node), per user below HKCU.
"""

from dataclasses import dataclass, field

MACHINE = "HKLM"
USER = "HKCU"

STABLE = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
BETA = "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"
DEV = "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"
CANARY = "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"

# The updater is a 32-bit program: per machine its keys land in the 32-bit view.
MACHINE_UPDATER = "Software\\Wow6432Node\\Microsoft\\EdgeUpdate"
USER_UPDATER = "Software\\Microsoft\\EdgeUpdate"

# The version the stand-in's own version resource carries, and one older than any the program
# can use (its interfaces begin with 86.0.616.0).
VERSION = "120.0.2210.91"
OLD_VERSION = "80.0.361.111"

MACHINE_APPLICATION = "C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application"
# "{user}" is the prefix's user folder, named after whoever runs Wine.
USER_APPLICATION = "C:\\users\\{user}\\AppData\\Local\\Microsoft\\EdgeWebView\\Application"
# A fixed-version runtime shipped beside the program.
PROGRAM_FOLDER = "C:\\Program Files\\Qorvi"
FIXED_FOLDER = PROGRAM_FOLDER + "\\WebView2Runtime"


def client_state(hive, channel, folder):
    updater = MACHINE_UPDATER if hive == MACHINE else USER_UPDATER
    return (hive, updater + "\\ClientState\\" + channel, "EBWebView", folder)


def clients(hive, name, value):
    updater = MACHINE_UPDATER if hive == MACHINE else USER_UPDATER
    return (hive, updater + "\\Clients\\" + STABLE, name, value)


@dataclass
class Variant:
    name: str
    # (hive, key, value name, text)
    values: list
    # (C:\ folder, whether the stand-in library is placed in it)
    folders: list
    environment: dict = field(default_factory=dict)
    # The folder whose library the program must load, or None when start-up must fail ...
    found: str = None
    # ... with a message that contains this.
    failure: str = None


NOT_INSTALLED = "no WebView2 runtime is installed"
TOO_OLD = "is older than 86.0.616.0"

VARIANTS = [
    Variant("per_user",
            [client_state(USER, STABLE, USER_APPLICATION + "\\" + VERSION)],
            [(USER_APPLICATION + "\\" + VERSION, True)],
            found=USER_APPLICATION + "\\" + VERSION),
    Variant("per_machine",
            [client_state(MACHINE, STABLE, MACHINE_APPLICATION + "\\" + VERSION)],
            [(MACHINE_APPLICATION + "\\" + VERSION, True)],
            found=MACHINE_APPLICATION + "\\" + VERSION),
    # The override wins over an installed runtime.
    Variant("override_folder",
            [client_state(MACHINE, STABLE, MACHINE_APPLICATION + "\\" + VERSION)],
            [(MACHINE_APPLICATION + "\\" + VERSION, True), (FIXED_FOLDER, True)],
            environment={"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": FIXED_FOLDER},
            found=FIXED_FOLDER),
    Variant("preview_channel_only",
            [client_state(USER, CANARY, USER_APPLICATION + "\\SxS\\" + VERSION)],
            [(USER_APPLICATION + "\\SxS\\" + VERSION, True)],
            found=USER_APPLICATION + "\\SxS\\" + VERSION),
    # Channels most stable first: Beta before Dev, whatever the hive.
    Variant("most_stable_channel_first",
            [client_state(USER, DEV, USER_APPLICATION + "\\Dev\\" + VERSION),
             client_state(USER, BETA, USER_APPLICATION + "\\Beta\\" + VERSION)],
            [(USER_APPLICATION + "\\Dev\\" + VERSION, True),
             (USER_APPLICATION + "\\Beta\\" + VERSION, True)],
            found=USER_APPLICATION + "\\Beta\\" + VERSION),
    Variant("least_stable_channel_first_when_preferred",
            [client_state(USER, DEV, USER_APPLICATION + "\\Dev\\" + VERSION),
             client_state(USER, BETA, USER_APPLICATION + "\\Beta\\" + VERSION)],
            [(USER_APPLICATION + "\\Dev\\" + VERSION, True),
             (USER_APPLICATION + "\\Beta\\" + VERSION, True)],
            environment={"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE": "1"},
            found=USER_APPLICATION + "\\Dev\\" + VERSION),
    # A registered folder without the library is passed over for the next registration.
    Variant("folder_without_library_passed_over",
            [client_state(MACHINE, STABLE, MACHINE_APPLICATION + "\\" + VERSION),
             client_state(USER, STABLE, USER_APPLICATION + "\\" + VERSION)],
            [(MACHINE_APPLICATION + "\\" + VERSION, False),
             (USER_APPLICATION + "\\" + VERSION, True)],
            found=USER_APPLICATION + "\\" + VERSION),
    # Registrations from before the updater recorded the folder.
    Variant("clients_fallback",
            [clients(MACHINE, "pv", VERSION), clients(MACHINE, "location", MACHINE_APPLICATION)],
            [(MACHINE_APPLICATION + "\\" + VERSION, True)],
            found=MACHINE_APPLICATION + "\\" + VERSION),
    Variant("nothing_registered", [], [], failure=NOT_INSTALLED),
    Variant("too_old",
            [client_state(USER, STABLE, USER_APPLICATION + "\\" + OLD_VERSION)],
            [(USER_APPLICATION + "\\" + OLD_VERSION, True)],
            failure=TOO_OLD),
    # What an uninstall leaves behind.
    Variant("uninstalled_version",
            [clients(USER, "pv", "0.0.0.0"), clients(USER, "location", USER_APPLICATION)],
            [(USER_APPLICATION + "\\0.0.0.0", True)],
            failure=NOT_INSTALLED),
    Variant("registered_folder_without_library",
            [client_state(USER, STABLE, USER_APPLICATION + "\\" + VERSION)],
            [(USER_APPLICATION + "\\" + VERSION, False)],
            failure=NOT_INSTALLED),
]
