#!/usr/bin/python3
"""The photo host for the listing tests: pyftpdlib on 127.0.0.1 with the Windows handler of
tools/standin, on a port chosen by the system. Prints the port as its first line, then serves
one account on ROOT until it is killed or LIFETIME seconds have passed."""

import argparse
import logging
import os
import signal
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tools", "standin"))

from pyftpdlib.authorizers import DummyAuthorizer  # noqa: E402
from pyftpdlib.servers import FTPServer  # noqa: E402
from windowsftp import WindowsFTPHandler  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--user", default="photos")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--lifetime", type=int, default=120)
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elr")
    handler = WindowsFTPHandler
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0  # answer a wrong password at once
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    signal.alarm(args.lifetime)
    server.serve_forever()


if __name__ == "__main__":
    main()
