"""An X server for one test, on a display number Xvfb picks itself: a
number chosen by the test could be taken by a test started beside it before
its server locks it."""
import os
import select
import subprocess


def start(*options, timeout=10):
    """Xvfb (1024x768, no TCP) with `options` added: its process and ":N",
    or None for the display when it named none within `timeout` seconds."""
    reader, writer = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(writer), "-nolisten", "tcp", "-screen", "0", "1024x768x24", *options],
        pass_fds=(writer,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(writer)
    said = b""
    while not said.endswith(b"\n") and select.select([reader], [], [], timeout)[0]:
        chunk = os.read(reader, 16)
        if not chunk:
            break
        said += chunk
    os.close(reader)
    number = said.decode().strip()
    return process, ":" + number if number else None
