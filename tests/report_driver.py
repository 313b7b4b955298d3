#!/usr/bin/env python3
"""The log report driven in a real browser, as a reader uses it: chromedriver
runs headless Chromium, spoken to in the W3C WebDriver protocol over HTTP
(the standard library only). Each table heading is clicked twice and the rows
read back; each session is clicked open; a link to a session opens it. All at
a desktop's and a phone's size, with no script error and nothing logged as an
error on the browser's console.

  report_driver.py CHROMEDRIVER CHROMIUM WORK PAGE=TABLE,TABLE... ...

PAGE is an HTML file; TABLE the id of a table it must have (summary-table,
baseline-table, sessions-table). Failures are printed to standard error with
the piece of the page they read; the exit status is 1 after any.
"""

import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

# Nothing here is timed: every wait is for a state, and gives up only long
# after a slow machine would have got there. Once one wait has failed, the
# run has failed: later waits are short, so that a page that never answers
# fails soon rather than at the test's time limit.
WAIT_SECONDS = 120
WAIT_AFTER_FAILURE_SECONDS = 1
HTTP_SECONDS = 300

SIZES = [
    # name, width, height, what the browser pretends to be
    ("desktop", 1280, 1000, {"pixelRatio": 1, "mobile": False, "touch": False}),
    ("phone", 390, 844, {"pixelRatio": 3, "mobile": True, "touch": True}),
]

# What each table's headings sort as; every other heading is a number.
TEXT_HEADINGS = {
    "summary-table": {"first at", "statement"},
    "baseline-table": {"status", "statement"},
    "sessions-table": {"session", "first stamp", "last stamp"},
}
UNSORTED_HEADINGS = {"costs"}

# The key under which the protocol hands over an element.
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
# A number as the page writes it: whole digits in groups of three, a sign
# on a difference, a percent sign on a share.
NUMBER = re.compile(r"^([+-]?)(\d{1,3}(?:,\d{3})*)(\.\d+)?(%?)$")
# A figure a side of the comparison does not have.
NO_FIGURE = "-"

failures = []
# chromedriver is on this machine: no proxy a user has set stands between.
http = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def fail(message, piece=None):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)
    if piece is not None:
        print("  read: " + str(piece)[:600], file=sys.stderr)


class WebDriverError(Exception):
    pass


class Browser:
    """A chromedriver process and one browser session in it."""

    def __init__(self, chromedriver, chromium, work, width, height, device):
        self.width = width
        self.driver_log = os.path.join(work, "chromedriver.log")
        self.process = None
        self.session = None
        self.browser_process = None
        self.patience = WAIT_SECONDS
        self.has_console = True
        try:
            self.start(chromedriver, chromium, work, width, height, device)
        except BaseException:
            self.close()
            raise

    def start(self, chromedriver, chromium, work, width, height, device):
        out_path = os.path.join(work, "chromedriver.out")
        with open(out_path, "wb") as out:
            # Port 0: the system picks a free one, which chromedriver names.
            self.process = subprocess.Popen(
                [chromedriver, "--port=0", "--log-path=" + self.driver_log],
                stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        port = None
        deadline = time.monotonic() + WAIT_SECONDS
        while port is None:
            with open(out_path, encoding="utf-8", errors="replace") as out:
                found = re.search(r"started successfully on port (\d+)", out.read())
            if found:
                port = int(found.group(1))
            elif self.process.poll() is not None or time.monotonic() > deadline:
                with open(out_path, encoding="utf-8", errors="replace") as out:
                    raise WebDriverError("chromedriver did not start: " + out.read()[-600:])
            else:
                time.sleep(0.1)
        self.base = "http://127.0.0.1:%d" % port
        while True:
            try:
                if self.call("GET", "/status").get("ready"):
                    break
            except (OSError, WebDriverError):
                pass
            if time.monotonic() > deadline:
                raise WebDriverError("chromedriver on port %d never said it was ready" % port)
            time.sleep(0.1)
        profile = tempfile.mkdtemp(prefix="profile.", dir=work)
        options = {
            "binary": chromium,
            # A fresh profile; nothing is fetched, synced or updated.
            "args": ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--window-size=%d,%d" % (width, height), "--user-data-dir=" + profile],
            # Headless windows are at least 500 pixels wide: the viewport's
            # size is set by emulating the device instead.
            "mobileEmulation": {"deviceMetrics": dict(device, width=width, height=height)},
        }
        answer = self.call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "browserName": "chrome",
            "pageLoadStrategy": "normal",
            "timeouts": {"pageLoad": HTTP_SECONDS * 1000, "script": WAIT_SECONDS * 1000, "implicit": 0},
            "goog:loggingPrefs": {"browser": "ALL"},
            "goog:chromeOptions": options,
        }}})
        self.session = answer["sessionId"]
        self.browser_process = answer["capabilities"].get("goog:processID")

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json; charset=utf-8"})
        try:
            with http.open(request, timeout=HTTP_SECONDS) as response:
                answer = json.loads(response.read())
        except urllib.error.HTTPError as error:
            text = error.read().decode("utf-8", "replace")
            try:
                value = json.loads(text)["value"]
                text = "%s: %s" % (value.get("error"), value.get("message", "").splitlines()[0])
            except (ValueError, KeyError, IndexError, AttributeError):
                pass
            raise WebDriverError("%s %s: %s" % (method, path.split("/")[-1] or path, text)) from None
        return answer.get("value")

    def command(self, method, what, body=None):
        return self.call(method, "/session/%s/%s" % (self.session, what), body)

    def script(self, source, *args):
        return self.command("POST", "execute/sync", {"script": source, "args": list(args)})

    def open(self, url):
        self.command("POST", "url", {"url": url})

    def find_all(self, css):
        return [found[ELEMENT] for found in self.command("POST", "elements", {"using": "css selector", "value": css})]

    def click(self, element):
        self.command("POST", "element/%s/click" % element, {})

    def wait_for(self, source, *args):
        """Runs the script until it returns a true value; its last, false one if it never does."""
        deadline = time.monotonic() + self.patience
        while True:
            value = self.script(source, *args)
            if value:
                return value
            if time.monotonic() > deadline:
                self.patience = WAIT_AFTER_FAILURE_SECONDS
                return value
            time.sleep(0.05)

    def console_errors(self):
        """The entries logged at the error level since last asked."""
        if not self.has_console:
            return []
        try:
            entries = self.command("POST", "se/log", {"type": "browser"}) or []
        except WebDriverError as error:
            # Not part of the W3C protocol: a driver may not have it. The
            # page's own mark of an error (data-report-error) still counts.
            print("  note: no console log from this driver (%s)" % error)
            self.has_console = False
            return []
        return [entry.get("message", "") for entry in entries if entry.get("level") == "SEVERE"]

    def close(self):
        """Ends the session, which closes the browser, and chromedriver."""
        try:
            if self.session is not None:
                self.call("DELETE", "/session/" + self.session)
                self.browser_process = None
        except (OSError, WebDriverError):
            pass
        if self.browser_process is not None:
            # The session would not end: the browser it started goes by its id.
            try:
                os.kill(self.browser_process, signal.SIGTERM)
            except OSError:
                pass
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def driver_log_tail(self, lines=15):
        try:
            with open(self.driver_log, encoding="utf-8", errors="replace") as log:
                return "".join(log.readlines()[-lines:])
        except OSError:
            return ""


READY = "return document.body && document.body.getAttribute('data-report') === 'ready';"
STATE = """
var root = document.documentElement;
return {error: root.getAttribute('data-report-error'), inner: innerWidth, layout: root.clientWidth,
        sized: matchMedia('(width: ' + arguments[0] + 'px)').matches};
"""
# A table as the reader sees it: each heading's text, type and sort mark;
# each row's cells as shown (a cell that opens shows its summary), and the
# row's whole text, which tells rows apart.
READ_TABLE = """
var table = document.getElementById(arguments[0]);
if (!table) return null;
function shown(cell) {
  var summary = cell.querySelector('summary');
  return (summary || cell).innerText.replace(/\\s+/g, ' ').trim();
}
return {
  heads: Array.prototype.map.call(table.tHead.rows[0].cells, function (head) {
    return {text: head.textContent.trim(), type: head.getAttribute('data-type'), sort: head.getAttribute('aria-sort')};
  }),
  rows: Array.prototype.map.call(table.tBodies[0].rows, function (row) {
    return {cells: Array.prototype.map.call(row.cells, shown), whole: row.textContent};
  })
};
"""
SORTED_AS = "var h = document.querySelectorAll('#' + arguments[0] + ' thead th')[arguments[1]];" \
            "return h.getAttribute('aria-sort') === arguments[2];"
SESSION = """
var details = document.getElementById(arguments[0]);
if (!details) return null;
var steps = details.querySelectorAll('ol.trace > li');
var first = steps.length ? steps[0] : null;
return {open: details.open, steps: steps.length,
        first: first ? first.innerText : '', shown: first ? first.getClientRects().length > 0 : false,
        html: details.outerHTML};
"""
OPENED = "var d = document.getElementById(arguments[0]); return !!d && d.open;"


def number(text):
    """The value of a number as the page writes it, None for a figure that is not there."""
    if text == NO_FIGURE:
        return None
    found = NUMBER.match(text)
    if not found:
        raise ValueError(text)
    sign, whole, fraction, _ = found.groups()
    return float(sign + whole.replace(",", "") + (fraction or ""))


def check_order(where, head, values, descending):
    """Values in the order clicked for, figures that are not there last either way."""
    if head["type"] == "number":
        try:
            keys = [number(v) for v in values]
        except ValueError as error:
            fail("%s: %r is not a number as the page writes them" % (where, str(error)), values)
            return
        present = [k for k in keys if k is not None]
        if None in keys and keys.index(None) < len(present):
            fail("%s: a missing figure (%s) sorted among the numbers" % (where, NO_FIGURE), values)
            return
        keys = present
    else:
        keys = values
    # Python orders text by code points, the page by UTF-16 units: the same
    # for all but characters past U+FFFF, which these pages do not hold.
    for a, b in zip(keys, keys[1:]):
        if (a < b) if descending else (a > b):
            fail("%s: %r before %r" % (where, a, b), values)
            return


def drive_table(browser, page, table_id):
    """Clicks each heading twice: first the largest first, then the smallest."""
    table = browser.script(READ_TABLE, table_id)
    if table is None:
        fail("%s: no #%s" % (page, table_id))
        return
    where = "%s #%s" % (page, table_id)
    if not table["rows"]:
        fail("%s: no rows" % where)
        return
    # The rows as they were: a sort moves them, never loses or copies one.
    rows = sorted(row["whole"] for row in table["rows"])
    heads = browser.find_all("#%s thead th" % table_id)
    if len(heads) != len(table["heads"]):
        fail("%s: %d headings found to click, %d read" % (where, len(heads), len(table["heads"])))
        return
    kinds = set()
    clicks = 0
    for column, head in enumerate(table["heads"]):
        expected = "none" if head["text"] in UNSORTED_HEADINGS else (
            "text" if head["text"] in TEXT_HEADINGS[table_id] else "number")
        if head["type"] != expected:
            fail("%s: heading %r sorts as %s, not as %s" % (where, head["text"], head["type"], expected))
            continue
        if expected == "none":
            # Clicking it changes nothing: not the order, not the marks.
            before = browser.script(READ_TABLE, table_id)
            browser.click(heads[column])
            clicks += 1
            after = browser.script(READ_TABLE, table_id)
            if after != before:
                fail("%s: clicking %r, which does not sort, changed the table" % (where, head["text"]))
            continue
        kinds.add(expected)
        for direction in ("descending", "ascending"):
            browser.click(heads[column])
            clicks += 1
            label = "%s %r %s" % (where, head["text"], direction)
            if not browser.wait_for(SORTED_AS, table_id, column, direction):
                now = browser.script(READ_TABLE, table_id)
                fail("%s: the heading is not marked %s; the table's other headings untried" %
                     (label, direction), now["heads"][column])
                return
            now = browser.script(READ_TABLE, table_id)
            marked = [h["text"] for k, h in enumerate(now["heads"]) if k != column and h["sort"]]
            if marked:
                fail("%s: other headings still marked sorted: %s" % (label, marked))
            if sorted(row["whole"] for row in now["rows"]) != rows:
                fail("%s: %d rows after sorting, %d before, or not the same rows" %
                     (label, len(now["rows"]), len(rows)), [row["cells"][0] for row in now["rows"]])
            check_order(label, head, [row["cells"][column] for row in now["rows"]], direction == "descending")
    if kinds != {"number", "text"}:
        fail("%s: sorted by %s only; a table sorts by numbers and by text" % (where, sorted(kinds)))
    print("  %s: %d rows, %d headings, %d clicks" % (where, len(rows), len(heads), clicks))


def check_state(browser, where):
    state = browser.script(STATE, browser.width)
    if state["error"] is not None:
        fail("%s: script error: %s" % (where, state["error"]))
    errors = browser.console_errors()
    if errors:
        fail("%s: errors on the browser's console" % where, errors)
    return state


def drive_page(browser, size, path, tables):
    page = "%s at %s" % (os.path.basename(path), size)
    url = "file://" + path
    browser.open(url)
    if not browser.wait_for(READY):
        fail("%s: the page's script did not finish" % page,
             browser.script("return document.documentElement.outerHTML.slice(0, 600);"))
        return
    state = check_state(browser, page + " after loading")
    # A phone shows the wide tables zoomed out: its layout is the device's
    # width, what it shows wider.
    if not state["sized"]:
        fail("%s: the page is not laid out %d pixels wide" % (page, browser.width), state)
    print("  %s: laid out %d wide, showing %d" % (page, state["layout"], state["inner"]))
    for table_id in tables:
        drive_table(browser, page, table_id)
    check_state(browser, page + " after sorting")

    sessions = browser.script("return Array.prototype.map.call("
                              "document.querySelectorAll('#sessions-table details[id^=\"session-\"]'),"
                              "function (d) { return d.id; });")
    if "sessions-table" in tables and not sessions:
        fail("%s: no session to open" % page)
    if not sessions:
        return
    # A link to a session opens it, also when the page is open already: the
    # mark set here shows that the page was not loaded again.
    last = sessions[-1]
    browser.script("document.body.setAttribute('data-driven', 'before the link');")
    browser.open(url + "#" + last)
    if not browser.wait_for(OPENED, last):
        fail("%s: #%s did not open the session" % (page, last), (browser.script(SESSION, last) or {}).get("html"))
    if not browser.script("return document.body.getAttribute('data-driven') === 'before the link';"):
        fail("%s: following #%s loaded the page again; the link on an open page went untried" % (page, last))
    check_state(browser, page + " after #" + last)

    # Afresh, each session opens to its statements when clicked.
    browser.open(url)
    if not browser.wait_for(READY):
        fail("%s: the page's script did not finish when opened again" % page)
        return
    for session in sessions:
        summary = browser.find_all("#%s > summary" % session)
        if len(summary) != 1:
            fail("%s: #%s has %d summaries to click" % (page, session, len(summary)))
            continue
        browser.click(summary[0])
        opened = browser.wait_for(OPENED, session)
        shown = browser.script(SESSION, session)
        if not opened:
            fail("%s: clicking #%s did not open it" % (page, session), shown["html"])
        elif shown["steps"] < 1 or not shown["shown"] or not re.search(r"\d s\b", shown["first"]):
            fail("%s: the opened #%s shows no statement (%d steps)" % (page, session, shown["steps"]), shown["html"])
    check_state(browser, page + " after opening the sessions")
    print("  %s: %d sessions opened" % (page, len(sessions)))


def main():
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    chromedriver, chromium, work = sys.argv[1:4]
    pages = []
    for argument in sys.argv[4:]:
        path, _, tables = argument.partition("=")
        pages.append((os.path.abspath(path), [t for t in tables.split(",") if t]))
    # Killed by a time limit: the browser still goes.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    for size, width, height, device in SIZES:
        place = tempfile.mkdtemp(prefix=size + ".", dir=work)
        browser = None
        try:
            browser = Browser(chromedriver, chromium, place, width, height, device)
            for path, tables in pages:
                drive_page(browser, size, path, tables)
        except (OSError, WebDriverError) as error:
            fail("%s: %s" % (size, error))
            if browser is not None:
                print(browser.driver_log_tail(), file=sys.stderr)
        finally:
            if browser is not None:
                browser.close()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
