"""Takes the README's screenshots of the four windows under Xvfb. Not a test.

From the build folder:
  PLOVET_BUILD_DIR=$PWD PYTHONPATH=../tests/e2e dbus-run-session -- python3 ../tests/e2e/screenshots.py
writes docs/screenshots/{main,main-narrow,json-formatter,kill-port,color-picker}.png.
"""

import json
import os
import subprocess
import sys
import time

from harness import click_script, focus_script, Display, OutputLines, Program, wait_for

OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../docs/screenshots")

# A named TCP listener for the kill-port list: the name is the process name that lsof shows.
LISTENER = """
import ctypes, signal, socket, sys
name, host, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
ctypes.CDLL(None).prctl(15, name.encode(), 0, 0, 0)  # PR_SET_NAME
server = socket.socket(socket.AF_INET6 if ":" in host else socket.AF_INET)
try:
    server.bind((host, port))
except OSError:
    server.bind((host, 0))
server.listen()
print(server.getsockname()[1], flush=True)
signal.pause()
"""
# lsof shows at most 9 characters of a process name.
LISTENERS = [("webapp", "127.0.0.1", 3000), ("docs", "::1", 5173), ("api", "127.0.0.1", 8080)]

SAMPLE_JSON = ('{"name":"plovet","version":"1.0.0","tools":["find-cursor","json-formatter","kill-port"],'
               '"settings":{"theme":"dark","port":3000}}')

COLOUR_VIEW_IN_A_FRAME = """
    const frame = document.createElement('iframe');
    frame.style.cssText = 'position:fixed;left:0;top:0;width:560px;height:680px;border:0;z-index:2147483647';
    document.body.append(frame);
    // The view's one native call is its subscription to colour events, which nothing sends.
    frame.contentWindow.__PLOVET__ = {
      windowLabel: 'color-picker',
      invoke: (cmd) => cmd === 'plugin:event|listen' ? Promise.resolve(1) : Promise.reject(cmd),
      registerCallback: () => 1,
      unregisterCallback: () => {},
    };
    const doc = frame.contentDocument;
    doc.body.append(Object.assign(doc.createElement('div'), { id: 'root' }));
    const style = Object.assign(doc.createElement('link'), { rel: 'stylesheet', crossOrigin: '',
      href: document.querySelector('link[rel=stylesheet]').href });
    const script = Object.assign(doc.createElement('script'), { type: 'module', crossOrigin: '',
      src: document.querySelector('script[type=module]').src });
    doc.head.append(style, script);
    return true;"""


def settled(program, label):
    """Waits until the page has drawn what it holds now."""
    program.eval(label, "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
                        " return true")
    time.sleep(0.3)


def shoot(display, program, label, name):
    settled(program, label)
    path = os.path.join(OUT_DIR, f"{name}.png")
    display.screenshot(path, display.window(label)["id"])
    print(path)


def open_with(display, program, keys, label):
    display.run("xdotool", "key", keys)
    window = wait_for(lambda: (w := display.window(label))["mapped"] and w, what=f"{label} mapped")
    wait_for(lambda: display.focused_window() == window["id"], what=f"{label} focused")
    program.wait_eval(label, "return document.hasFocus()")
    return window


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    display = Display()
    program = Program(display)
    out = OutputLines(program.process.stdout)
    listeners = []
    try:
        program.wait_loaded()
        # The main page registers Command+Shift+P at load, the last of its calls.
        wait_for(lambda: "Shortcut registered: kill-port" in out.snapshot(), what="the registrations at load")

        main_window = display.window("main")
        shoot(display, program, "main", "main")
        display.run("xdotool", "windowsize", hex(main_window["id"]), "700", str(main_window["height"]))
        program.wait_eval("main", "return innerWidth === 700 && getComputedStyle("
                                  "document.querySelector('.tools')).gridTemplateColumns.split(' ').length === 1")
        shoot(display, program, "main", "main-narrow")

        formatter = open_with(display, program, "super+shift+j", "json-formatter")
        display.run("xdotool", "windowsize", hex(formatter["id"]), str(formatter["width"]), "880")
        program.wait_eval("json-formatter", "return innerHeight === 880")
        display.run("xdotool", "type", "--delay", "5", SAMPLE_JSON)
        program.wait_eval("json-formatter", f"return document.querySelector('textarea').value === {json.dumps(SAMPLE_JSON)}")
        program.eval("json-formatter", click_script(".json-actions button", "Format"))
        program.eval("json-formatter", focus_script("#json-search"))
        display.run("xdotool", "type", "--delay", "20", "port")
        program.wait_eval("json-formatter", "return document.querySelectorAll('.search-result').length > 0")
        shoot(display, program, "json-formatter", "json-formatter")

        for name, host, port in LISTENERS:
            process = subprocess.Popen([sys.executable, "-c", LISTENER, name, host, str(port)],
                                       stdout=subprocess.PIPE, text=True)
            process.stdout.readline()
            listeners.append(process)
        open_with(display, program, "super+shift+p", "kill-port")
        program.wait_eval("kill-port", "return !document.querySelector('.kill-port-header button').disabled")
        program.eval("kill-port", click_script(".kill-port-header button", "Refresh"))
        program.wait_eval("kill-port", f"return document.querySelectorAll('.port-item').length >= {len(LISTENERS)}")
        shoot(display, program, "kill-port", "kill-port")

        # Nothing in the program shows the colour window, and GTK hides again a window that
        # another client maps. So a shown window's page hosts the colour view in a frame of the
        # colour window's size, with a bridge that gives the label "color-picker": the same
        # script, style sheet and engine as the colour window. The other windows are never
        # that narrow, so the shot is cut to the frame.
        host = display.window("kill-port")
        display.run("xdotool", "windowsize", hex(host["id"]), str(host["width"]), "680")
        program.wait_eval("kill-port", "return innerHeight === 680")
        program.eval("kill-port", COLOUR_VIEW_IN_A_FRAME)
        program.wait_eval("kill-port", "return document.querySelector('iframe').contentDocument"
                                       ".querySelector('[data-view=ColorPickerView]') !== null")
        settled(program, "kill-port")
        path = os.path.join(OUT_DIR, "color-picker.png")
        display.run("import", "-window", hex(host["id"]), "-crop", "560x680+0+0", "+repage", path)
        print(path)
    finally:
        for process in listeners:
            process.kill()
            process.wait()
            process.stdout.close()
        program.cleanup()
        display.close()


if __name__ == "__main__":
    main()
