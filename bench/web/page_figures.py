#!/usr/bin/python3
"""The live page's figures on loopback against `sorvanectl serve --simulate` (SORVANECTL, or the
first argument): the page with all its files on the wire (gzipped), the time from navigation to
the first readings on screen in the browser's own clock, and what the page's refresh costs the
server in CPU time. Figures, not a test: run it on a Release build."""
import http.client
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "web"))
if len(sys.argv) > 1:
    os.environ["SORVANECTL"] = sys.argv[1]
import page_test  # noqa: E402  the test's server and browser

LOADS = 10
REQUESTS = 5000

# Before any script of the page: note the browser's time when the readings first show.
WATCH_READINGS = """
new MutationObserver((changes, observer) => {
  const status = document.querySelector('#status');
  if (status && status.dataset.time) {
    window.firstReadingsMs = performance.now();
    observer.disconnect();
  }
}).observe(document, {subtree: true, childList: true, attributes: true});
"""


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def server_cpu_per_request(serve, target, requests):
    """The server's CPU time per request over one kept-alive connection, less the ticking's."""
    pid = serve.process.pid
    idle_start, idle_cpu = time.monotonic(), cpu_seconds(pid)
    time.sleep(2)
    idle_rate = (cpu_seconds(pid) - idle_cpu) / (time.monotonic() - idle_start)
    connection = http.client.HTTPConnection("127.0.0.1", serve.port, timeout=10)
    start, cpu = time.monotonic(), cpu_seconds(pid)
    for _ in range(requests):
        connection.request("GET", target, headers={"Accept-Encoding": "gzip"})
        connection.getresponse().read()
    used = cpu_seconds(pid) - cpu - idle_rate * (time.monotonic() - start)
    connection.close()
    return used / requests


def main():
    folder = tempfile.mkdtemp(prefix="sorvane-figures-")
    serve = page_test.Serve(folder)
    driver = page_test.start_browser("en-GB", os.path.join(folder, "browser"))
    try:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH_READINGS})
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        firsts = []
        for _ in range(LOADS):
            driver.get(serve.origin + "/")
            page_test.wait_for(lambda: driver.execute_script("return window.firstReadingsMs"),
                               "the first readings")
            firsts.append(driver.execute_script("return window.firstReadingsMs"))
        entries = driver.execute_script("""
            return [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
                .filter(e => !/\\.json/.test(e.name))
                .map(e => [e.name, e.transferSize, e.encodedBodySize, e.decodedBodySize]);""")
        print("file                      on the wire  gzipped body  inflated")
        for name, wire, body, decoded in entries:
            print(f"{name.split('/', 3)[3] or '/':24} {wire:12} {body:13} {decoded:9}")
        print(f"page and files: {sum(e[1] for e in entries)} bytes on the wire, "
              f"{sum(e[2] for e in entries)} bytes gzipped, {sum(e[3] for e in entries)} inflated")
        print(f"first readings after navigation: median {statistics.median(firsts):.0f} ms, "
              f"max {max(firsts):.0f} ms over {LOADS} cold loads")
    finally:
        driver.quit()
    try:
        state = server_cpu_per_request(serve, "/state.json", REQUESTS)
        history = server_cpu_per_request(serve, "/history.json?range=5m&points=600", REQUESTS // 10)
        print(f"server CPU per /state.json: {state * 1e3:.4f} ms; per /history.json 5m@600: "
              f"{history * 1e3:.4f} ms")
        # The page asks for the state every second and for the history once a minute at most.
        print(f"the page's refresh: {(state + history / 60) * 1e3:.4f} ms of server CPU per second")
    finally:
        serve.stop()


if __name__ == "__main__":
    main()
