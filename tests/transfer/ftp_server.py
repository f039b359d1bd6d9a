#!/usr/bin/python3
"""A real FTP server for the tests and the benchmark: pyftpdlib on 127.0.0.1, on a port
chosen by the system. Prints the port as its first line, then serves one account on ROOT until
it is killed or LIFETIME seconds have passed. With --windows it is the photo host: the handler
of tools/standin that reads "\\" paths and "*.*" as a Windows server does, and a read-only
account."""

import argparse
import logging
import os
import signal
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tools", "standin"))

from pyftpdlib.authorizers import DummyAuthorizer  # noqa: E402
from pyftpdlib.handlers import FTPHandler  # noqa: E402
from pyftpdlib.servers import FTPServer  # noqa: E402
from windowsftp import WindowsFTPHandler  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--user", default="dealer")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--lifetime", type=int, default=120)
    parser.add_argument("--windows", action="store_true",
                        help="the photo host: Windows-style paths, read and list rights only")
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root,
                        perm="elr" if args.windows else "elradfmwMT")
    handler = WindowsFTPHandler if args.windows else FTPHandler
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0  # answer a wrong password at once
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    signal.alarm(args.lifetime)
    server.serve_forever()


if __name__ == "__main__":
    main()
