#!/usr/bin/python3
"""The live page in a real browser: headless Chromium through Selenium against
`sorvanectl serve --simulate` on a loopback port of the system's choosing.

SORVANECTL names the program. Every wait is bounded; the server and the browser stop at the end.
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

SORVANECTL = os.environ.get("SORVANECTL", "sorvanectl")
WAIT_S = 10  # a guard against hanging, not a measure

NAMES = {
    "en": ["CPU temperature", "System temperature", "CPU voltage", "Memory voltage", "+12 V",
           "Chipset voltage", "CPU fan", "System fan"],
    "zh": ["CPU温度", "系统温度", "CPU电压", "内存电压", "+12伏电压", "芯片组电压", "CPU风扇转速",
           "系统风扇转速"],
}
UNITS = {"en": {"temperature": "°C", "voltage": "V", "fan": "RPM"},
         "zh": {"temperature": "℃", "voltage": "V", "fan": "转/min"}}
RANGES = {"en": ["5 min", "1 h", "24 h"], "zh": ["5 分钟", "1 小时", "24 小时"]}
# As the main dialog shows readings.
DECIMALS = {"temperature": 0, "voltage": 2, "fan": 0}
# One colour per sensor, from Okabe and Ito's colour-blind-safe palette (the system fan's line is
# the page's foreground colour, that palette's black).
COLOURS = {
    "/lpc/sorvane/temperature/0": "d55e00", "/lpc/sorvane/temperature/1": "0072b2",
    "/lpc/sorvane/voltage/0": "cc79a7", "/lpc/sorvane/voltage/1": "009e73",
    "/lpc/sorvane/voltage/2": "e69f00", "/lpc/sorvane/voltage/3": "56b4e9",
    "/lpc/sorvane/fan/0": "f0e442",
}
# The sensors each plot draws, in the order of the figures.
PLOTTED = [["/lpc/sorvane/temperature/0", "/lpc/sorvane/temperature/1"],
           ["/lpc/sorvane/voltage/0", "/lpc/sorvane/voltage/1", "/lpc/sorvane/voltage/2",
            "/lpc/sorvane/voltage/3"],
           ["/lpc/sorvane/fan/0", "/lpc/sorvane/fan/1"]]
# The CPU temperature alarm's limits, set below what the simulated board reads.
SETTINGS = {"alarms": {"cpu_temp": {"high": 20, "clear": 15}}}
CPU_TEMP_HIGH = 20
# The page's alarm summary and the title's mark for that one alarm.
ALARM_SUMMARY = {"en": ("1 alarm: CPU temperature", "(1 alarm) "),
                 "zh": ("1 项报警：CPU温度", "(1 项报警) ")}
AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "node_modules",
                   "axe-core", "axe.min.js")


def wait_for(condition, what, timeout=WAIT_S):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"not within {timeout} s: {what}")
        time.sleep(0.05)


class Serve:
    """sorvanectl serve on the simulated board, on `port` (0: any free one)."""

    def __init__(self, folder, port=0):
        config = os.path.join(folder, "settings.json")
        with open(config, "w", encoding="utf-8") as file:
            json.dump(SETTINGS, file)
        self.process = subprocess.Popen(
            [SORVANECTL, "serve", "--simulate", "--listen", f"127.0.0.1:{port}", "--config", config],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.lines = []
        found = threading.Event()
        self.port = None

        def read():
            for line in self.process.stderr:
                self.lines.append(line)
                match = re.search(r"serving on http://127\.0\.0\.1:(\d+)/", line)
                if match:
                    self.port = int(match.group(1))
                    found.set()
        threading.Thread(target=read, daemon=True).start()
        if not found.wait(WAIT_S):
            self.stop()
            raise AssertionError("serve did not start: " + "".join(self.lines))
        self.origin = f"http://127.0.0.1:{self.port}"

    def get_json(self, path):
        with urllib.request.urlopen(self.origin + path, timeout=WAIT_S) as response:
            return json.load(response)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(WAIT_S)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stderr.close()


class Proxy:
    """A loopback HTTP proxy in front of `upstream` that can refuse the next /history.json
    requests with 503 (as the server answers before its first tick) and marks the history it
    passes on: each series' min and max points become numbers of that series alone, far outside
    any reading, so a plot's extremes tell whose series it draws. It can also keep answering the
    last /state.json and /live.json it passed on (readings that stopped while the server
    answers), or blank every reading's value (as a tick that could not have the bus gives). It can
    clear every alarm in the states it passes on and hold back the plotting library for a while;
    it counts the requests for either state document and keeps the /history.json targets asked
    for."""

    def __init__(self, upstream):
        self.upstream = upstream
        self.refuse_history = 0
        self.history_answers = []  # the status of every /history.json answered, in order
        self.history = None  # the last history document passed on
        self.freeze_state = False
        self.blank_values = False
        self.state = None  # the last state document passed on
        self.live = None  # the last live document passed on
        self.clear_alarms = False
        self.plotting_delay_s = 0
        self.state_requests = 0
        self.history_targets = []
        proxy = self

        class Handler(BaseHTTPRequestHandler):
            def do_GET(self):
                proxy.answer(self)

            def log_message(self, *arguments):
                pass

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"

    @staticmethod
    def marked(document):
        history = json.loads(document)
        for k, series in enumerate(history["series"]):
            low, high = -100000 - 1000 * k, 100000 + 1000 * k
            series["min"] = [None if v is None else low for v in series["min"]]
            series["max"] = [None if v is None else high for v in series["max"]]
        return history

    def answer(self, request):
        is_history = request.path.startswith("/history.json")
        is_state = request.path.startswith("/state.json")
        is_live = request.path.startswith("/live.json")
        if is_state or is_live:
            self.state_requests += 1
        if is_history:
            self.history_targets.append(request.path)
        if request.path == "/uplot.js":
            time.sleep(self.plotting_delay_s)
        if is_state and self.freeze_state and self.state is not None:
            self.send(request, 200, "application/json", self.state)
            return
        if is_live and self.freeze_state and self.live is not None:
            self.send(request, 200, "application/json", self.live)
            return
        if is_history and self.refuse_history > 0:
            self.refuse_history -= 1
            self.history_answers.append(503)
            request.send_error(503)
            return
        try:
            with urllib.request.urlopen(self.upstream + request.path, timeout=WAIT_S) as response:
                status, kind, body = response.status, response.headers["Content-Type"], response.read()
        except urllib.error.HTTPError as error:
            status, kind, body = error.code, error.headers["Content-Type"], error.read()
        if is_history:
            self.history_answers.append(status)
            if status == 200:
                self.history = self.marked(body)
                body = json.dumps(self.history).encode()
        if is_state and status == 200:
            if self.blank_values or self.clear_alarms:
                state = json.loads(body)
                for reading in state["readings"]:
                    reading["value"] = None if self.blank_values else reading["value"]
                for alarm in state["alarms"]:
                    alarm["active"] = alarm["active"] and not self.clear_alarms
                body = json.dumps(state).encode()
            self.state = body
        if is_live and status == 200:
            live = json.loads(body)
            live["values"] = [None if self.blank_values else v for v in live["values"]]
            live["active"] = [a and not self.clear_alarms for a in live["active"]]
            body = json.dumps(live).encode()
            self.live = body
        self.send(request, status, kind, body)

    @staticmethod
    def send(request, status, kind, body):
        request.send_response(status)
        request.send_header("Content-Type", kind or "application/octet-stream")
        request.send_header("Content-Length", str(len(body)))
        request.send_header("Cache-Control", "no-store")
        request.end_headers()
        request.wfile.write(body)

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def start_browser(language, folder, network_log=False):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                     "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--window-size=1024,900",
                     f"--lang={language}", f"--user-data-dir={folder}"):
        options.add_argument(argument)
    options.add_experimental_option("prefs", {"intl.accept_languages": language})
    options.set_capability("goog:loggingPrefs",
                           {"browser": "ALL", **({"performance": "ALL"} if network_log else {})})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(WAIT_S)
    driver.set_script_timeout(WAIT_S)
    return driver


# For each plot's canvas, how many opaque pixels lie near each of the colours (hex strings) given.
COUNT_COLOUR_PIXELS = """
const colours = arguments[0].map(hex => [0, 2, 4].map(i => parseInt(hex.substr(i, 2), 16)));
return [...document.querySelectorAll('figure canvas')].map(canvas => {
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const counts = colours.map(() => 0);
  for (let i = 0; i < data.length; i += 4) {
    if (data[i + 3] <= 200) continue;
    colours.forEach((c, k) => {
      if (Math.abs(data[i] - c[0]) < 24 && Math.abs(data[i + 1] - c[1]) < 24 &&
          Math.abs(data[i + 2] - c[2]) < 24) counts[k]++;
    });
  }
  return counts;
});"""


def lines_by_plot(driver):
    """For each plot, the sensors (of those with a colour of their own) whose line it draws."""
    sensors = list(COLOURS)
    counts = driver.execute_script(COUNT_COLOUR_PIXELS, [COLOURS[s] for s in sensors])
    return [[sensor for sensor, count in zip(sensors, plot) if count > 4] for plot in counts]

CANVASES = "return [...document.querySelectorAll('figure canvas')].map(c => c.toDataURL());"

# The share of the plot area's width that the colour (hex) covers along the canvas row where the
# first plot draws `value` on its y axis.
ROW_COVERAGE = """
const chart = plots[0].chart;
const y = Math.round(chart.valToPos(arguments[0], 'y', true));
const c = [0, 2, 4].map(i => parseInt(arguments[1].substr(i, 2), 16));
const data = chart.ctx.getImageData(chart.bbox.left, y - 1, chart.bbox.width, 3).data;
let hits = 0;
for (let x = 0; x < chart.bbox.width; x++) {
  const near = [0, 1, 2].some(r => {
    const i = 4 * (r * chart.bbox.width + x);
    return data[i + 3] > 200 && Math.abs(data[i] - c[0]) < 24 && Math.abs(data[i + 1] - c[1]) < 24 &&
      Math.abs(data[i + 2] - c[2]) < 24;
  });
  if (near) hits++;
}
return hits / chart.bbox.width;"""

# The layout shifts the page has had since it loaded, summed as the browser measures them.
LAYOUT_SHIFT = """
const done = arguments[arguments.length - 1];
let sum = 0;
new PerformanceObserver(list => {
  for (const entry of list.getEntries()) if (!entry.hadRecentInput) sum += entry.value;
}).observe({ type: 'layout-shift', buffered: true });
setTimeout(() => done(sum), 200);"""


def axe_violations(driver):
    """axe-core's violations on the page as it stands: [rule, impact, [nodes]]."""
    if not driver.execute_script("return typeof axe !== 'undefined'"):
        with open(AXE, encoding="utf-8") as file:
            driver.execute_script(file.read())
    return driver.execute_async_script("""const done = arguments[arguments.length - 1];
        axe.run(document, { resultTypes: ['violations'] })
          .then(r => done(r.violations.map(v => [v.id, v.impact, v.nodes.map(n => n.target.join(' '))])))
          .catch(e => done([['axe failed', String(e), []]]));""")


class PageTest(unittest.TestCase):
    language = "en"  # the page's texts expected
    locale = "en-GB"  # the browser's language

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="sorvane-page-")
        cls.serve = Serve(cls.folder)
        try:
            cls.driver = start_browser(cls.locale, os.path.join(cls.folder, "browser"))
        except Exception:
            cls.serve.stop()
            raise
        cls.driver.get(cls.serve.origin + "/")

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.serve.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def script(self, text, *arguments):
        return self.driver.execute_script(text, *arguments)

    def rows(self):
        return self.driver.find_elements(By.CSS_SELECTOR, "#readings tbody tr")

    def page_time(self):
        return self.script("return document.querySelector('#status').dataset.time || null")

    def test_1_readings_match_state_json_of_the_same_tick(self):
        wait_for(self.page_time, "the first reading")
        names, units = NAMES[self.language], UNITS[self.language]

        def same_tick():
            state = self.serve.get_json("/state.json")
            shown = self.script("""return [document.querySelector('#status').dataset.time,
                [...document.querySelectorAll('#readings tbody tr')].map(row =>
                    [row.cells[0].textContent, row.cells[1].textContent, row.cells[1].dataset.value])]""")
            return (state, shown[1]) if shown[0] == str(state["time"]) else None
        state, rows = wait_for(same_tick, "the page on the tick state.json has")
        self.assertEqual(len(rows), 8)
        for (name, text, value), reading, expected_name in zip(rows, state["readings"], names):
            with self.subTest(reading=reading["id"]):
                self.assertEqual(name, expected_name)
                self.assertIsNotNone(reading["value"], "the simulated board knows every sensor")
                self.assertEqual(float(value), reading["value"])
                number = f"{reading['value']:.{DECIMALS[reading['type']]}f}"
                self.assertEqual(text, f"{number} {units[reading['type']]}")

    def test_2_an_alarm_raised_by_a_low_limit_shows_in_words(self):
        def cpu_row_alarm():
            row = self.rows()[0]
            return "alarm" in row.get_attribute("class").split() and row
        row = wait_for(cpu_row_alarm, "the CPU temperature alarm on the page")
        text = row.find_elements(By.TAG_NAME, "td")[1].text
        word = "报警" if self.language == "zh" else "alarm"
        self.assertIn(word, text)
        self.assertIn("20", text)
        state = self.serve.get_json("/state.json")
        self.assertTrue(state["alarms"][0]["active"])
        for row in self.rows()[1:]:
            self.assertNotIn("alarm", row.get_attribute("class").split())
        backgrounds = self.script("""return [...document.querySelectorAll('#readings tbody tr')].slice(0, 2)
            .map(row => [...row.cells].map(cell => getComputedStyle(cell).backgroundColor))""")
        alarmed, quiet = backgrounds
        self.assertEqual(len(set(alarmed)), 1, "the whole alarm row, name cell included, one colour")
        self.assertNotEqual(alarmed[0], quiet[0])

    def test_3_three_plots_draw_and_the_range_buttons_fetch_and_redraw(self):
        expected = [[sensor for sensor in plot if sensor in COLOURS] for plot in PLOTTED]
        wait_for(lambda: lines_by_plot(self.driver) == expected,
                 "each plot drawing its sensors' lines, each in its sensor's colour")
        self.assertEqual(len(self.script(CANVASES)), 3)
        buttons = self.driver.find_elements(By.CSS_SELECTOR, "button[data-range]")
        self.assertEqual([button.text for button in buttons], RANGES[self.language])
        for button, range_name in zip([buttons[1], buttons[2], buttons[0]], ["1h", "24h", "5m"]):
            with self.subTest(range=range_name):
                before = self.script(CANVASES)
                asked = self.script("return performance.getEntriesByType('resource').length")
                button.click()
                self.assertEqual(button.get_attribute("aria-pressed"), "true")
                wait_for(lambda: self.script(
                    "return [...document.querySelectorAll('figure')].every(f => f.dataset.range === arguments[0])",
                    range_name), f"the plots on {range_name}")
                fetched = self.script(
                    "return performance.getEntriesByType('resource').slice(arguments[0]).map(e => e.name)", asked)
                self.assertTrue(any(f"history.json?range={range_name}&" in name for name in fetched), fetched)
                after = self.script(CANVASES)
                self.assertTrue(all(a != b for a, b in zip(before, after)), "each plot redrawn")

    def test_4_nothing_is_asked_of_another_origin_and_the_console_is_clean(self):
        wait_for(self.page_time, "the first reading")
        names = self.script("return performance.getEntriesByType('resource').map(e => e.name)")
        self.assertTrue(names)
        for name in names:
            self.assertTrue(name.startswith(self.serve.origin + "/"), name)
        errors = [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [])

    def test_5_a_360_pixel_phone_needs_no_sideways_scrolling(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 360, "height": 780, "deviceScaleFactor": 2, "mobile": True})
        try:
            self.driver.get(self.serve.origin + "/")
            wait_for(lambda: self.page_time() and len(self.script(CANVASES)) == 3, "the page")
            time.sleep(0.3)  # a layout pass after the plots' first drawing
            widths = self.script("return [document.documentElement.scrollWidth, document.documentElement.clientWidth]")
            self.assertLessEqual(widths[0], widths[1])
            self.assertLessEqual(widths[1], 360)
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_6_labels_follow_the_browsers_language(self):
        wait_for(self.page_time, "the first reading")
        expected = "zh-CN" if self.language == "zh" else "en"
        self.assertEqual(self.script("return document.documentElement.lang"), expected)
        self.assertEqual([row.find_element(By.TAG_NAME, "th").text for row in self.rows()],
                         NAMES[self.language])

    def test_7_a_standing_alarm_is_summed_up_at_the_top_in_the_title_and_the_icon(self):
        summary, mark = ALARM_SUMMARY[self.language]
        shown = wait_for(lambda: self.script("""const p = document.querySelector('#alarm-summary');
            return p.classList.contains('alarmed') && [p.textContent, getComputedStyle(p).color, document.title,
                document.querySelector('link[rel=icon]').getAttribute('href')]"""), "the alarm summary")
        text, colour, title, icon = shown
        self.assertEqual(text, summary)
        red, green, blue = [int(v) for v in re.findall(r"\d+", colour)[:3]]
        self.assertGreater(red, 2 * max(green, blue), f"red text: {colour}")
        self.assertIn(mark, title)
        self.assertEqual(icon, "icon-alarm.svg")
        with urllib.request.urlopen(self.serve.origin + "/" + icon, timeout=WAIT_S) as response:
            self.assertEqual(response.headers["Content-Type"], "image/svg+xml")

    def test_8_the_temperature_plot_draws_the_alarm_limit_as_a_dashed_line(self):
        wait_for(lambda: self.script("return plots.every(p => p.chart)"), "the plots")
        colour = COLOURS["/lpc/sorvane/temperature/0"]
        share = wait_for(lambda: (lambda v: v > 0.4 and v)(self.script(ROW_COVERAGE, CPU_TEMP_HIGH, colour)),
                         "the limit across the plot")
        self.assertLess(share, 0.9, "dashed, not solid")
        self.assertLess(self.script(ROW_COVERAGE, CPU_TEMP_HIGH + 3, colour), 0.4,
                        "no such line where no limit is")


class ChinesePageTest(PageTest):
    language = "zh"
    locale = "zh-CN"


class ProxiedPageTest(unittest.TestCase):
    """The page through a proxy that refuses the first /history.json, marks the histories it
    passes on and can hold or blank the readings."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="sorvane-page-")
        cls.serve = Serve(cls.folder)
        cls.proxy = Proxy(cls.serve.origin)
        cls.proxy.refuse_history = 1
        try:
            cls.driver = start_browser("en", os.path.join(cls.folder, "browser"))
        except Exception:
            cls.proxy.stop()
            cls.serve.stop()
            raise
        cls.driver.get(cls.proxy.origin + "/")

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.proxy.stop()
        cls.serve.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_1_a_refused_first_history_is_asked_again_within_seconds(self):
        wait_for(lambda: self.proxy.history_answers, "the first /history.json")
        self.assertEqual(self.proxy.history_answers[0], 503)
        wait_for(lambda: 200 in self.proxy.history_answers, "/history.json asked again", timeout=5)

    def test_2_each_plot_draws_the_history_of_its_own_sensors(self):
        wait_for(lambda: self.proxy.history, "a history passed on")
        state = self.serve.get_json("/state.json")
        expected = {}
        for series in self.proxy.history["series"]:
            reading = next(r for r in state["readings"] if r["id"] == series["id"])
            low = min(v for v in series["min"] if v is not None)
            high = max(v for v in series["max"] if v is not None)
            expected[series["id"]] = (f"{low:.{reading['decimals']}f}", f"{high:.{reading['decimals']}f}")

        def summaries():
            shown = self.driver.execute_script("""return [...document.querySelectorAll('figure')].map(f =>
                [...f.querySelectorAll('.summary li')].map(li => [li.dataset.sensor, li.textContent]))""")
            found = [[(sensor, re.search(r"min (\S+), max (\S+)$", text)) for sensor, text in plot]
                     for plot in shown]
            return all(match for plot in found for _, match in plot) and found
        shown = wait_for(summaries, "each plot's summary of its history")
        self.assertEqual([[sensor for sensor, _ in plot] for plot in shown], PLOTTED)
        for plot in shown:
            for sensor, match in plot:
                with self.subTest(sensor=sensor):
                    self.assertEqual(match.groups(), expected[sensor])

    def freshness(self):
        return self.driver.execute_script("""return [document.body.classList.contains('stale'),
            document.title, document.querySelector('#status').textContent,
            getComputedStyle(document.querySelector('#readings td.value')).opacity]""")

    def test_3_readings_that_stop_moving_on_are_greyed_with_their_age(self):
        wait_for(lambda: not self.freshness()[0] and self.proxy.state, "fresh readings")
        self.proxy.freeze_state = True
        try:
            stale, title, status, opacity = wait_for(
                lambda: self.freshness()[0] and self.freshness(), "the page marking old readings")
            self.assertTrue(title.startswith("(no new readings)"), title)
            self.assertRegex(status, r"^Last reading \S+, \d+ s ago$")
            self.assertLess(float(opacity), 1)
        finally:
            self.proxy.freeze_state = False
        wait_for(lambda: not self.freshness()[0], "the page fresh again")

    def test_4_a_reading_the_bus_did_not_give_is_unknown_not_ok(self):
        states = lambda: self.driver.execute_script(
            "return [...document.querySelectorAll('#readings tbody tr')].map(r => r.cells[2].textContent)")
        self.proxy.blank_values = True
        try:
            shown = wait_for(lambda: "unknown" in states() and states(), "unknown readings")
            self.assertNotIn("ok", shown)
        finally:
            self.proxy.blank_values = False
        wait_for(lambda: "ok" in states(), "known readings again")


class PageStatesTest(unittest.TestCase):
    """The page through a proxy, in the states that are not normal: alarms rising and clearing,
    readings gone stale, dark mode, a hidden tab, a slow plotting library, a phone and a wall."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="sorvane-page-")
        cls.serve = Serve(cls.folder)
        cls.proxy = Proxy(cls.serve.origin)
        try:
            cls.driver = start_browser("en", os.path.join(cls.folder, "browser"))
        except Exception:
            cls.proxy.stop()
            cls.serve.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.proxy.stop()
        cls.serve.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.proxy.clear_alarms = self.proxy.freeze_state = False
        self.proxy.plotting_delay_s = 0

    def script(self, text, *arguments):
        return self.driver.execute_script(text, *arguments)

    def open(self, query=""):
        self.driver.get(self.proxy.origin + "/" + query)
        wait_for(lambda: self.script("""return document.querySelector('#status').dataset.time &&
            plots.every(p => p.chart) && document.querySelector('.summary li[data-sensor]')"""),
                 "the page with its readings and plots")

    def assert_no_violations(self, when):
        with self.subTest(when=when):
            self.assertEqual(axe_violations(self.driver), [], when)

    def test_axe_finds_nothing_in_any_state(self):
        self.open()
        wait_for(lambda: self.script("return document.querySelector('#alarm-summary').classList.contains('alarmed')"), "the alarm")
        self.assert_no_violations("at load, during an alarm")
        for button in self.driver.find_elements(By.CSS_SELECTOR, ".ranges button")[::-1]:
            button.click()
            wait_for(lambda: self.script("return document.querySelector('figure').dataset.range === arguments[0]",
                                         button.get_attribute("data-range")), "the range")
            self.assertEqual(self.script("return document.querySelectorAll('figure[aria-pressed]').length"), 0)
            self.assert_no_violations(f"after choosing {button.text}")
        self.proxy.clear_alarms = True
        wait_for(lambda: self.script("return !document.querySelector('#alarm-summary').classList.contains('alarmed')"), "no alarm")
        self.assert_no_violations("without an alarm")
        self.proxy.clear_alarms = False
        self.proxy.freeze_state = True
        wait_for(lambda: self.script("return document.body.classList.contains('stale')"), "stale readings")
        self.assert_no_violations("while stale")
        self.proxy.freeze_state = False
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                    {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
        try:
            self.open()
            self.driver.find_element(By.CSS_SELECTOR, "button[data-range='1h']").click()
            wait_for(lambda: not self.script("return document.body.classList.contains('stale')"), "fresh readings")
            self.assert_no_violations("in dark mode, a range pressed")
        finally:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    def test_one_announcement_per_change_of_the_alarm_set_and_none_for_the_time(self):
        self.open()
        self.assertIsNone(self.script("""return document.querySelector('#status')
            .closest('[aria-live], [role=status], [role=alert], [role=log]')"""),
            "the time of each reading is no live region")
        live = self.script("return document.querySelector('[aria-live=assertive]').id")
        wait_for(lambda: self.script("return document.getElementById(arguments[0]).textContent", live),
                 "the alarm standing at load announced")
        self.script("""window.announced = [];
            new MutationObserver(() => announced.push(document.getElementById(arguments[0]).textContent))
              .observe(document.getElementById(arguments[0]), { childList: true, characterData: true, subtree: true });""",
                    live)
        time.sleep(2.5)  # readings come and go; the alarm set stays
        self.assertEqual(self.script("return announced"), [])
        self.proxy.clear_alarms = True
        wait_for(lambda: self.script("return announced.length"), "the alarm's clearing announced")
        time.sleep(2.5)
        self.assertEqual(self.script("return announced"), ["No alarm"])
        self.proxy.clear_alarms = False
        wait_for(lambda: self.script("return announced.length > 1"), "the alarm's rising announced")
        time.sleep(2.5)
        announced = self.script("return announced")
        self.assertEqual(len(announced), 2, announced)
        self.assertTrue(announced[1].startswith("1 alarm: CPU temperature alarm: above 20"), announced)

    def test_readings_show_before_the_plotting_library_and_nothing_shifts(self):
        # Whether uPlot was still missing when the first value showed, noted by the page itself.
        watch = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            new MutationObserver((changes, observer) => {
              const cell = document.querySelector('#readings td.value');
              if (cell && cell.textContent) {
                window.readingsBeforePlotting = typeof uPlot === 'undefined';
                observer.disconnect();
              }
            }).observe(document, { childList: true, subtree: true, characterData: true });"""})
        try:
            for width, height in ((360, 780), (1024, 900)):
                with self.subTest(width=width):
                    self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                                {"width": width, "height": height, "deviceScaleFactor": 1,
                                                 "mobile": width < 400})
                    try:
                        self.proxy.plotting_delay_s = 2
                        self.open()
                        self.assertTrue(self.script("return window.readingsBeforePlotting"),
                                        "readings shown while the plotting library was on its way")
                        time.sleep(1.5)  # a few readings more
                        self.assertLess(self.driver.execute_async_script(LAYOUT_SHIFT), 0.1)
                    finally:
                        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        finally:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", watch)

    def test_no_polling_while_hidden_and_caught_up_when_shown(self):
        self.open()
        # The tab hidden and shown again as the browser tells it (headless Chromium stops a
        # minimised window's timers itself, which would hide what the page does).
        visibility = """const hidden = arguments[0];
            Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
            Object.defineProperty(document, 'visibilityState', { configurable: true,
                                  get: () => (hidden ? 'hidden' : 'visible') });
            document.dispatchEvent(new Event('visibilitychange'));"""
        self.script(visibility, True)
        time.sleep(1.5)  # a request on its way when hidden is answered
        before = self.proxy.state_requests
        time.sleep(3)
        self.assertEqual(self.proxy.state_requests, before)
        asked = len(self.proxy.history_targets)
        self.script(visibility, False)
        wait_for(lambda: self.proxy.state_requests > before, "readings asked for when shown", timeout=2)
        wait_for(lambda: len(self.proxy.history_targets) > asked, "the history caught up", timeout=2)

    def test_the_range_in_the_address_is_honoured_and_kept(self):
        asked = len(self.proxy.history_targets)
        self.open("?range=24h")
        pressed = self.script("return [...document.querySelectorAll('.ranges button')].map(b => b.getAttribute('aria-pressed'))")
        self.assertEqual(pressed, ["false", "false", "true"])
        wait_for(lambda: self.script("return document.querySelector('figure').dataset.range") == "24h", "24 h drawn")
        self.assertTrue(all("range=24h" in target for target in self.proxy.history_targets[asked:]),
                        self.proxy.history_targets[asked:])
        self.driver.find_element(By.CSS_SELECTOR, "button[data-range='1h']").click()
        self.assertTrue(self.driver.current_url.endswith("?range=1h"), self.driver.current_url)

    def test_plots_at_360_pixels_share_their_time_extent_label_time_and_units_and_read_out(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 360, "height": 780, "deviceScaleFactor": 2, "mobile": True})
        try:
            self.open()
            time.sleep(0.3)
            shown = self.script("""return plots.map(p => [p.chart.bbox.left, p.chart.bbox.width,
                p.chart.axes[0]._values.filter(v => v).length, p.chart.axes[1].label])""")
            self.assertEqual(len({(left, width) for left, width, _, _ in shown}), 1, shown)
            for _, _, labels, unit in shown:
                self.assertGreaterEqual(labels, 3, shown)
            self.assertEqual([unit for _, _, _, unit in shown], ["°C", "V", "RPM"])
            self.assertEqual(self.script("return plots[1].chart.axes[2].label"), "+12 V, % from nominal")
            self.assertRegex(self.script("return document.querySelector('#coverage').textContent"),
                             r"^Since \d\d:\d\d:\d\d: min and max over that part of the last 5 min$")
            canvas = self.driver.find_element(By.CSS_SELECTOR, "#plot-fan canvas")
            ActionChains(self.driver).move_to_element(canvas).perform()
            readouts = wait_for(lambda: (lambda r: all(t.strip() for t in r) and r)(self.script(
                "return [...document.querySelectorAll('.readout')].map(r => r.textContent)")), "the readouts")
            for readout, names in zip(readouts, [NAMES["en"][0:2], NAMES["en"][2:6], NAMES["en"][6:8]]):
                self.assertRegex(readout, r"^\d\d:\d\d:\d\d: ")
                for name in names:
                    self.assertIn(name, readout)
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_a_wall_display_gets_the_whole_width_and_taller_plots_side_by_side(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 1920, "height": 1080, "deviceScaleFactor": 1, "mobile": False})
        try:
            self.open()
            time.sleep(0.3)
            boxes = self.script("""return plots.map(p => { const r = p.root.getBoundingClientRect();
                return [r.top, r.width, r.height, p.chart.height]; })""")
            self.assertEqual(len({round(top) for top, _, _, _ in boxes}), 1, boxes)
            self.assertGreater(sum(width for _, width, _, _ in boxes), 1500)
            for _, _, height, chart in boxes:
                self.assertGreater(height, 250)
                self.assertEqual(chart, height)
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_both_json_documents_go_out_gzip(self):
        self.driver.get(self.serve.origin + "/")
        wait_for(lambda: self.script("return document.querySelector('figure').dataset.range"), "the history")
        sizes = self.script("""return performance.getEntriesByType('resource')
            .filter(e => /(state|history)\.json/.test(e.name)).map(e => [e.name, e.encodedBodySize, e.decodedBodySize])""")
        for kind in ("state.json", "history.json"):
            entries = [entry for entry in sizes if kind in entry[0]]
            self.assertTrue(entries, kind)
            for name, encoded, decoded in entries:
                self.assertLess(encoded * 2, decoded, name)


def ticked(serve):
    """Whether serve has published its first tick (503 before that)."""
    try:
        return serve.get_json("/state.json")["time"] is not None
    except urllib.error.HTTPError as error:
        if error.code != 503:
            raise
        return False


class HistoryAcrossRestartTest(unittest.TestCase):
    def test_the_history_after_a_restart_of_serve_holds_the_readings_from_before_it(self):
        folder = tempfile.mkdtemp(prefix="sorvane-page-")
        serve = Serve(folder)
        driver = None
        try:
            wait_for(lambda: ticked(serve), "the first tick")
            time.sleep(6)  # more than one 5-second bucket of the history
            query = "/history.json?range=5m&points=60"  # a point for each 5 seconds
            before = serve.get_json(query)
            serve.stop()
            serve = Serve(folder, serve.port)
            wait_for(lambda: ticked(serve), "the first tick after the restart")
            after = serve.get_json(query)
            driver = start_browser("en", os.path.join(folder, "browser"))
            driver.get(serve.origin + "/")
            coverage = wait_for(lambda: driver.execute_script(
                "return document.querySelector('#coverage').textContent.trim()"), "the page's span")
        finally:
            if driver is not None:
                driver.quit()
            serve.stop()
            shutil.rmtree(folder, ignore_errors=True)

        def points(history):
            series = history["series"][0]
            return {history["start"] + i * history["step"]: value
                    for i, value in enumerate(series["avg"]) if value is not None}
        earlier, later = points(before), points(after)
        whole = sorted(earlier)[:-1]  # the last point was still filling when asked for
        self.assertGreaterEqual(len(whole), 1, before)
        for at in whole:
            with self.subTest(at=at):
                self.assertIn(at, later)
                # Before the restart a point averages the ticks overlapping it, one on each edge
                # included; after it, the 5-second bucket of the ticks that started in it.
                self.assertAlmostEqual(later[at], earlier[at], delta=0.5)
        since = re.match(r"Since (\d\d):(\d\d):(\d\d):", coverage)
        self.assertTrue(since, coverage)
        started = time.localtime(whole[0] / 1000)
        self.assertLessEqual(tuple(map(int, since.groups())),
                             (started.tm_hour, started.tm_min, started.tm_sec), coverage)


def bytes_received(driver):
    """What the browser received over the network since the last call, answers' header lines
    included, as Chromium counts them: [url, bytes] for each request finished."""
    urls, received = {}, []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.responseReceived":
            urls[message["params"]["requestId"]] = message["params"]["response"]["url"]
        elif message["method"] == "Network.loadingFinished":
            request = message["params"]["requestId"]
            received.append([urls.get(request, request), message["params"]["encodedDataLength"]])
    return received


class TransferTest(unittest.TestCase):
    # The most a minute of the page may take on the 5-minute range with its tab shown: a display
    # left open all day takes at most about 43 MB.
    BUDGET_PER_MINUTE = 30 * 1024

    def test_a_minute_on_the_5_minute_range_stays_within_its_budget_and_live(self):
        folder = tempfile.mkdtemp(prefix="sorvane-page-")
        serve = Serve(folder)
        driver = None
        try:
            driver = start_browser("en", os.path.join(folder, "browser"), network_log=True)
            driver.get(serve.origin + "/")
            wait_for(lambda: driver.execute_script("return document.querySelector('figure').dataset.range"),
                     "the history drawn")
            time.sleep(5)  # the history asked for again within the minute measured
            bytes_received(driver)  # the page's loading is not counted
            time.sleep(60)
            received = bytes_received(driver)
        finally:
            if driver is not None:
                driver.quit()
            serve.stop()
            shutil.rmtree(folder, ignore_errors=True)
        total = sum(size for _, size in received)
        readings = [url for url, _ in received if re.search(r"/(state|live)\.json", url)]
        print(f"\n{total} bytes received in a minute ({len(readings)} readings asked for): "
              + ", ".join(f"{url.rsplit('/', 1)[-1]} {size}" for url, size in received[:3]) + " ...",
              file=sys.stderr)
        self.assertLessEqual(total, self.BUDGET_PER_MINUTE)
        self.assertGreaterEqual(len(readings), 40, "readings asked for about every second")
        self.assertTrue(any("history.json" in url for url, _ in received), "the history kept up too")


class RestartTest(unittest.TestCase):
    def test_the_page_tells_it_lost_contact_and_picks_up_again(self):
        folder = tempfile.mkdtemp(prefix="sorvane-page-")
        serve = Serve(folder)
        driver = start_browser("en", os.path.join(folder, "browser"))
        try:
            driver.get(serve.origin + "/")
            status = lambda: driver.execute_script(
                "const s = document.querySelector('#status'); return [s.className, s.dataset.time || '', s.textContent]")
            wait_for(lambda: status()[1], "the first reading")
            serve.stop()
            lost = wait_for(lambda: "lost" in status()[0] and status(), "the page telling it lost contact")
            self.assertIn("Lost contact", lost[2])
            self.assertRegex(lost[2], r"Last reading \S+, \d+ s ago$")
            self.assertTrue(driver.execute_script("return document.body.classList.contains('stale')"))
            self.assertTrue(driver.title.startswith("(no new readings)"), driver.title)
            serve = Serve(folder, serve.port)
            back = wait_for(lambda: "lost" not in status()[0] and status()[1] != lost[1] and status(),
                            "the page picking up again")
            self.assertTrue(back[2].startswith("Last reading"))
        finally:
            driver.quit()
            serve.stop()
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
