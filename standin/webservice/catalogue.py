"""The sample catalogue of the stand-in web service.

A handful of the maker's compositing tools with their catalogue records, versions,
change texts, archives and preview pictures, the manager's own version entry, the
blog and the terms of use, and the text of every answer built from them.

Formats the manager reads (all texts are sent as UTF-8):

* catalogue (raw text): one record per tool, fields "@key:value" one per line,
  each record closed by "</tool>"; a value holds no "@";
* answer lines "@name:value": a value holds no ":", no line feed, no tab and no
  "<br />" (the blog writes "[COLON]" where it needs a colon);
* version list: entries "name@v1,v2,..." (newest last) joined by "/";
* public tools: items "toolname=" + name + "toolheader=" + header joined by "||";
* blog data: entries "time|title|text" joined by "||".
"""

import bisect
import io
import threading
import zipfile
from dataclasses import dataclass, field

from . import pictures

MANAGER_NAME = "toklo"
MANAGER_VERSIONS = ("v2.1.0", "v2.2.0", "v2.3.0", "v2.3.1")
MANAGER_CHANGES = (
    "Update notices slide in at the bottom right of the Nuke window",
    "Preview pictures can be cached on disk",
    "Proxy settings can be tested from the Settings tab",
    "Faster start when many tools are installed",
)
_ZIP_TIME = (2024, 5, 17, 12, 0, 0)


@dataclass
class Tool:
    """One tool of the catalogue; ``versions`` are written with their "v", newest last."""
    name: str
    header: str
    bulletpoints: list
    description: list
    versions: list
    video: str
    changes: list = field(default_factory=list)
    public: bool = True

    @property
    def newest(self):
        return self.versions[-1]


@dataclass
class BlogEntry:
    time: int
    title: str
    text: str


SAMPLE_TOOLS = [
    Tool(
        name="Keyvane",
        header="Colour-difference keyer with built-in despill and edge controls",
        bulletpoints=["Clean keys from uneven green and blue screens",
                      "Despill that keeps skin tones natural",
                      "Edge softness and choke in one node"],
        description=[
            "Keyvane is a colour-difference keyer built for real-world screens: uneven lighting, "
            "creases and motion blur included.",
            "It pulls a core matte and an edge matte from one set of controls and blends them with a "
            "soft, art-directable falloff, so hair and fine detail survive without a stack of extra "
            "nodes.",
            "The despill works in the screen's own colour space and keeps skin tones and wardrobe "
            "intact. A screen-correction input evens out a patchy backing before the key is pulled.",
        ],
        versions=["v1.0", "v1.1", "v1.2"],
        video="482913577",
        changes=["Faster despill on 4K plates", "New edge softness control",
                 "Fixed a crash on plates without alpha"],
    ),
    Tool(
        name="Grainsmith",
        header="Analyse, remove and re-apply film and sensor grain",
        bulletpoints=["Samples grain per channel from the plate",
                      "Regrain CG and matte paintings to match",
                      "Response curves for shadows, mids and highlights"],
        description=[
            "Grainsmith samples the grain of a plate per channel and per luminance band and rebuilds "
            "it procedurally, so CG elements, matte paintings and cleaned-up patches sit in the shot.",
            "Its analysis runs on a few frames and stores the result in the node; the regrain "
            "then renders without the source plate.",
            "Degrain mode removes the measured grain with a detail-preserving filter before keying "
            "or tracking.",
        ],
        versions=["v2.0", "v2.1", "v2.4"],
        video="517230948",
        changes=["Per-band grain response", "Degrain keeps more fine detail",
                 "Analysis is three times faster"],
    ),
    Tool(
        name="Camjolt",
        header="Natural handheld and impact camera shake from real recordings",
        bulletpoints=["Library of recorded handheld and vehicle moves",
                      "Impact shakes with adjustable decay",
                      "Motion blur that follows the shake"],
        description=[
            "Camjolt adds camera shake taken from recordings of real handheld, shoulder-rig and "
            "vehicle moves, scaled to the focal length of the shot.",
            "Impacts can be keyed on any frame and decay naturally; the node outputs matching "
            "motion blur, so the added move reads as part of the photography.",
        ],
        versions=["v1.8", "v1.9", "v1.10"],
        video="390118264",
        changes=["Twelve new vehicle recordings", "Impact decay curve can be edited",
                 "Motion blur quality setting"],
    ),
    Tool(
        name="Edgeweave",
        header="Edge extension for keyed foregrounds",
        bulletpoints=["Pushes foreground colour out past the matte edge",
                      "Removes dark and bright fringes",
                      "Works on premultiplied and straight input"],
        description=[
            "Edgeweave extends the colour of a keyed foreground outwards past the matte edge, so the "
            "fringe blends with any new background instead of carrying the old screen colour.",
            "It reads premultiplied or straight images and leaves the alpha untouched, which makes "
            "it a drop-in step after any keyer.",
        ],
        versions=["v0.9", "v1.0"],
        video="601772335",
        changes=["Straight-alpha input", "Smoother extension on thin hair"],
    ),
    Tool(
        name="Glintline",
        header="Physically plausible glints, streaks and lens glow",
        bulletpoints=["Streaks and starbursts from the brightest highlights",
                      "Aperture shapes from 5 to 12 blades",
                      "Chromatic fringing that follows the lens"],
        description=[
            "Glintline finds the hot spots of an image and grows glints, streaks and soft lens glow "
            "from them, shaped by the aperture and coating of a chosen lens.",
            "The threshold works in scene-linear light, so the effect stays consistent between "
            "grades, and every part of the look has its own output for fine control in the comp.",
            "A preview mode renders at a quarter of the resolution for fast look development.",
        ],
        versions=["v3.0", "v3.1", "v3.2"],
        video="455680120",
        changes=["Anamorphic streak mode", "Faster preview renders",
                 "Fixed flicker on sub-pixel highlights"],
    ),
    Tool(
        name="Depthhaze",
        header="Atmospheric haze and fog from a depth pass",
        bulletpoints=["Haze density from a depth channel",
                      "Height falloff and light scattering",
                      "Noise driven drifting fog"],
        description=[
            "Depthhaze builds atmosphere from a depth pass. Density, colour and height falloff are "
            "set in scene units, and light sources can scatter through the haze.",
            "This tool is in a closed preview and not yet listed publicly.",
        ],
        versions=["v0.5"],
        video="0",
        changes=["First preview release"],
        public=False,
    ),
]

SAMPLE_BLOG = [
    BlogEntry(1714557600, "Release[COLON] Grainsmith 2.4",
              "<p>Grainsmith 2.4 measures grain per luminance band and degrains with more detail "
              "kept.</p><p>Update from the <b>Installed tools</b> tab of the manager, or read the "
              "<a href='https[COLON]//{host}/GrainsmithUpdates'>full list of changes</a>.</p>"),
    BlogEntry(1711965600, "Keying hair without losing your mind",
              "<p>A short walk through pulling a core and an edge matte with Keyvane, and where "
              "Edgeweave fits after it.</p><p>Project files on our <a href='https[COLON]//{host}/"
              "Keyvane'>Keyvane page</a>.</p>"),
    BlogEntry(1709290800, "Camjolt 1.10 with vehicle recordings",
              "<p>Twelve new recordings of cars, trucks and a very bumpy boat ride, all measured at "
              "the same focal lengths.</p>"),
    BlogEntry(1706698800, "Meet us at the festival",
              "<p>We will show Glintline 3.2 at booth 14 – drop by, say hello, and grab a sticker.</p>"),
    BlogEntry(1704106800, "Happy new year",
              "<p>Thank you for a great year of compositing. Here’s to 2024!</p>"),
]

TERMS_OF_USE = """<h3>morvek tools – end user license agreement</h3>
<p>Version: standard. Please read this agreement carefully before you install a tool.</p>
<p><b>1. Licence.</b> morvek grants you a non-exclusive, non-transferable licence to install and use
the tool on the machines of your organisation, in accordance with the licence you obtained.</p>
<p><b>2. Restrictions.</b> You may not rent, lease, sell or redistribute the tool, nor remove any
notice of authorship from it.</p>
<p><b>3. Updates.</b> Updates are provided through the tool manager. Each update is covered by this
agreement unless it comes with terms of its own.</p>
<p><b>4. No warranty.</b> The tool is provided "as is", without warranty of any kind. In no event shall
morvek be liable for any damages arising from the use of the tool.</p>
<p><b>5. Data.</b> The tool manager sends anonymous usage statistics (machine id, operating system,
Nuke version) unless you switch them off in its settings.</p>
<p>© morvek. All rights reserved.</p>
"""


class Catalogue:
    """The data the web service answers from; safe to share between request threads."""

    def __init__(self, tools=None, manager_versions=MANAGER_VERSIONS, manager_changes=MANAGER_CHANGES,
                 blog=None, terms=TERMS_OF_USE):
        self.tools = list(SAMPLE_TOOLS if tools is None else tools)
        self.manager_versions = list(manager_versions)
        self.manager_changes = list(manager_changes)
        self.blog = list(SAMPLE_BLOG if blog is None else blog)
        self.terms = terms
        self._by_name = {tool.name: tool for tool in self.tools}
        if len(self._by_name) != len(self.tools):
            raise ValueError("tool names must be unique")
        self._check()
        self._lock = threading.Lock()
        self._files = {}
        self._tools_data = {}

    def _check(self):
        """Refuse data that the answer formats cannot carry."""
        line = (":", "\n", "\r", "\t", "<br />")
        by_length = sorted(self._by_name, key=len)
        lengths = [len(name) for name in by_length]
        for tool in self.tools:
            _forbid(tool.name, line + ("@", "/", ",", "|", " ", "_v", "<", "toolheader=", "toolname="), "tool name")
            shorter = by_length[:bisect.bisect_left(lengths, len(tool.name))]
            if MANAGER_NAME in tool.name or tool.name in MANAGER_NAME or any(o in tool.name for o in shorter):
                # the version list is searched by name, so no name may hold another one
                raise ValueError("tool name %r overlaps another name" % tool.name)
            if not tool.versions:
                raise ValueError("tool %r has no version" % tool.name)
            for version in tool.versions:
                _forbid(version, line + ("@", "/", ",", " "), "version")
                if not version.startswith("v"):
                    raise ValueError("version %r must be written with a leading 'v'" % version)
            _forbid(tool.header, line + ("||", "toolheader=", "toolname="), "header")
            for change in tool.changes:
                _forbid(change, line + ("__",), "change text")
            for text in tool.bulletpoints + tool.description + [tool.video]:
                _forbid(text, ("@", "</tool>"), "record text")
        for entry in self.blog:
            for text in (entry.title, entry.text):
                _forbid(text, line + ("|",), "blog text")
        for version in self.manager_versions:
            _forbid(version, line + ("@", "/", ",", " "), "version")
        for change in self.manager_changes:
            _forbid(change, line + ("__",), "change text")

    # --- look-ups ---------------------------------------------------------

    def find(self, name):
        return self._by_name.get(name)

    def versions_of(self, name):
        if name == MANAGER_NAME:
            return list(self.manager_versions)
        tool = self.find(name)
        return list(tool.versions) if tool else []

    # --- answers of the actions -------------------------------------------

    def tools_data(self, web_host):
        """The raw catalogue text of "load_tools_data"; tool pages point at ``web_host``."""
        with self._lock:
            text = self._tools_data.get(web_host)
        if text is None:
            text = "".join(self._record(tool, web_host) for tool in self.tools)
            with self._lock:
                self._tools_data[web_host] = text
        return text

    @staticmethod
    def _record(tool, web_host):
        bullets = "<ul>\n" + "".join("<li>%s</li>\n" % b for b in tool.bulletpoints) + "</ul>"
        description = "\n".join("<p>%s</p>" % p for p in tool.description)
        return ("@tool_name:%s\n" % tool.name
                + "@tool_public:%s\n" % ("1" if tool.public else "0")
                + "@tool_bulletpoints:%s\n" % bullets
                + "@tool_description:%s\n" % description
                + "@tool_versions:%s\n" % ",".join(tool.versions)
                + "@tool_morvek_url:https://%s/%s\n" % (web_host, tool.name)
                + "@tool_buy_url:https://%s/shop/%s\n" % (web_host, tool.name)
                + "@tool_vimeo_link_nr:%s\n" % tool.video
                + "</tool>\n")

    def versions_all_tools(self):
        entries = ["%s@%s" % (tool.name, ",".join(tool.versions)) for tool in self.tools]
        entries.append("%s@%s" % (MANAGER_NAME, ",".join(self.manager_versions)))
        return "/".join(entries)

    def versions_answer(self):
        return "@versions_all_tools:%s\n" % self.versions_all_tools()

    def public_tools_answer(self):
        items = ["toolname=%stoolheader=%s" % (t.name, t.header) for t in self.tools if t.public]
        return "@public_tools:%s\n" % "||".join(items)

    def tool_info_answer(self, name):
        tool = self.find(name)
        if name == MANAGER_NAME:
            version, changes = self.manager_versions[-1], self.manager_changes
        elif tool is not None:
            version, changes = tool.newest, tool.changes
        else:
            version, changes = "-1", []
        return "@tool_version:%s\n@tool_changes:%s\n" % (version, "__".join(changes))

    def blog_answer(self, number, web_host):
        entries = sorted(self.blog, key=lambda e: e.time, reverse=True)[:max(0, number)]
        # the web host may carry a port: its colon, like any other, goes as "[COLON]"
        data = "||".join("%d|%s|%s" % (e.time, e.title, e.text.replace("{host}", web_host).replace(":", "[COLON]"))
                         for e in entries)
        return "@data:%s\n" % data

    # --- files on the web host ----------------------------------------------

    def archive(self, tool_name, file_name):
        """The zip served at /tools/<tool>/downloads/<file>, or None when there is no such version.
        Its top level is the folder "<tool>_v<version>", the file name without ".zip"."""
        prefix = tool_name + "_"
        if not (file_name.startswith(prefix) and file_name.endswith(".zip")):
            return None
        version = file_name[len(prefix):-len(".zip")]
        if version not in self.versions_of(tool_name):
            return None
        return self._cached(("zip", tool_name, version), lambda: self._make_archive(tool_name, version))

    def preview(self, tool_name):
        """The PNG served at /tools/<tool>/preview.png, or None for an unknown tool."""
        if self.find(tool_name) is None and tool_name != MANAGER_NAME:
            return None
        return self._cached(("png", tool_name), lambda: pictures.preview_png(tool_name))

    def _cached(self, key, make):
        with self._lock:
            data = self._files.get(key)
        if data is None:
            data = make()
            with self._lock:
                data = self._files.setdefault(key, data)
        return data

    def _make_archive(self, tool_name, version):
        folder = "%s_%s" % (tool_name, version)
        if tool_name == MANAGER_NAME:
            files = {
                "README.txt": "toklo %s - the morvek tool manager.\n" % version,
                "CHANGELOG.md": "# %s\n\n" % version + "".join("- %s\n" % c for c in self.manager_changes),
            }
        else:
            tool = self.find(tool_name)
            files = {
                "init.py": "import nuke\n\nnuke.pluginAddPath('./gizmos')\nnuke.pluginAddPath('./icons')\n",
                "menu.py": ("import nuke\n\n"
                            "toolbar = nuke.menu('Nodes')\n"
                            "menu = toolbar.addMenu('morvek', icon='logo.png')\n"
                            "menu.addCommand('%s', \"nuke.createNode('%s')\", icon='logo.png')\n"
                            % (tool_name, tool_name)),
                "gizmos/%s.gizmo" % tool_name: (
                    "Gizmo {\n inputs 1\n help \"%s %s - %s\"\n addUserKnob {20 %s}\n"
                    " addUserKnob {7 mix l mix}\n mix 1\n}\n Input {\n  inputs 0\n  name Input1\n }\n"
                    " Output {\n  name Output1\n }\nend_group\n" % (tool_name, version, tool.header, tool_name)),
                "icons/logo.png": pictures.logo_png(tool_name),
            }
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
            dirs = {folder + "/"}
            for name in files:
                parts = name.split("/")[:-1]
                for i in range(len(parts)):
                    dirs.add("%s/%s/" % (folder, "/".join(parts[:i + 1])))
            for name in sorted(dirs):
                archive.writestr(zipfile.ZipInfo(name, _ZIP_TIME), b"")
            for name, content in sorted(files.items()):
                if isinstance(content, str):
                    content = content.encode("utf-8")
                info = zipfile.ZipInfo("%s/%s" % (folder, name), _ZIP_TIME)
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = 0o644 << 16
                archive.writestr(info, content)
        return buffer.getvalue()


def _forbid(text, bad, what):
    for part in bad:
        if part in text:
            raise ValueError("%s %r cannot hold %r" % (what, text, part))


def make_catalogue(n, versions_per_tool=3):
    """A catalogue of ``n`` generated tools (names "Tool00000", ...) for benchmarks; the
    version list then has ``n`` entries plus the manager's own."""
    tools = []
    width = max(5, len(str(n)))
    for i in range(n):
        name = "Tool%0*d" % (width, i)
        tools.append(Tool(
            name=name,
            header="Generated tool number %d" % i,
            bulletpoints=["Generated for load tests", "Record %d of %d" % (i + 1, n)],
            description=["A generated tool record used to measure how the manager copes with a "
                         "large catalogue.", "It has %d versions." % versions_per_tool],
            versions=["v1.%d" % k for k in range(versions_per_tool)],
            video=str(100000000 + i),
            changes=["Generated change %d" % k for k in range(2)],
            public=(i % 10 != 9),
        ))
    return Catalogue(tools)
