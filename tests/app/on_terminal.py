#!/usr/bin/python3
"""Runs a command with its standard error on a terminal, as when a dealer starts it by hand,
and copies the bytes it wrote there to this script's standard error; exits with its status.

The terminal is a pseudo-terminal whose output processing is off, so the bytes arrive exactly
as the command wrote them ("\\n" is not turned into "\\r\\n").

Usage: on_terminal.py COMMAND [ARGUMENT...]
"""

import os
import pty
import subprocess
import sys
import termios


def main():
    controller, terminal = pty.openpty()
    attributes = termios.tcgetattr(terminal)
    attributes[1] &= ~termios.OPOST
    termios.tcsetattr(terminal, termios.TCSANOW, attributes)
    child = subprocess.Popen(sys.argv[1:], stderr=terminal)
    os.close(terminal)
    written = bytearray()
    while True:
        try:
            chunk = os.read(controller, 65536)
        except OSError:  # EIO: the command closed its end
            break
        if not chunk:
            break
        written += chunk
    status = child.wait()
    sys.stderr.buffer.write(written)
    return status


if __name__ == "__main__":
    sys.exit(main())
