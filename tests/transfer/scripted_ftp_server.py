#!/usr/bin/python3
"""A scripted FTP server for the replies a real server will not give. It listens on
127.0.0.1 on a port chosen by the system and prints the port as its first line. Then it
serves control connections one after another, in passive or active mode, with the replies
of the scenario named on the command line; a reply of None is never sent. Every command it
receives is printed as "> COMMAND", every upload as "# received N bytes". It ends when it
is killed or after LIFETIME seconds.

Some scenarios misbehave as a hostile or broken server would: they go silent at one step,
send without end, drip a reply or the listing one byte at a time (or read the upload so),
or (in active mode) let a stranger at 127.0.0.2 connect to the client's data port before
the server does."""

import argparse
import signal
import socket
import time

DEFAULTS = {
    "greeting": "220 Scripted server ready.",
    "USER": "331 Password required.",
    "PASS": "230 Logged in.",
    "TYPE": "200 Type set to I.",
    "SYST": "215 UNIX Type: L8",
    "STOR": "150 Opening data connection.",
    "NLST": "150 Here comes the listing.",
    "SIZE": "213 3000",
    "completion": "226 Transfer complete.",
    "pasv_address": "127,0,0,1",
    "listing": b"IMG_01.JPG\r\nimg_02.jpg\r\n",
}

SCENARIOS = {
    "plain": {},
    "login230": {"USER": "230 Logged in, no password needed."},
    "multiline": {
        "greeting": "220-Welcome to the scripted server.\r\n"
                    "220-Second line of the greeting.\r\n"
                    "230 a line that only looks like a reply\r\n"
                    " 220 indented, still inside\r\n"
                    "220 Ready.",
        "USER": "331-Password required\r\n331 for dealer.",
        "SYST": "215-UNIX\r\n215 Type: L8",
    },
    "longline": {"greeting": "220-" + "x" * 20000 + "\r\n220 Ready."},
    "abort426": {"completion": "426 Connection closed; transfer aborted.\r\n"
                               "226 Abort successful."},
    "abort450": {"completion": "450 Transfer aborted.\r\n225 Data connection open."},
    "foreign227": {"pasv_address": "127,0,0,2"},
    "silent": {"greeting": None},
    "no_completion": {"completion": None},
    # Silent at later steps; "stall_data" stops reading the upload after 64 kB,
    # "stall_listing" sends part of the listing and then nothing.
    "silent_user": {"USER": None},
    "silent_stor": {"STOR": None},
    "stall_data": {"stall_after": 65536},
    "stall_listing": {"stall_after": 10},
    "silent_port": {"port_connects": False},
    "abort426_only": {"completion": "426 Connection closed; transfer aborted."},
    "endless_greeting": {"greeting": None, "endless": b"220-Welcome, and welcome again.\r\n"},
    # 33 MB of names, more than the client takes.
    "huge_listing": {"listing_megabytes": 33},
    "stranger": {"stranger": True},
    "size500": {"SIZE": "500 Unknown command."},
    "size502": {"SIZE": "502 Command not implemented."},
    "size550": {"SIZE": "550 No such file."},
    "size_garbage": {"SIZE": "213 about 3 kB"},
    # A byte every so many seconds: each line of the greeting comes whole, the greeting never
    # ends; the other replies and the listing come whole after a few seconds.
    "drip_greeting": {"greeting": None, "endless": b"220-Still greeting.\r\n", "drip": 0.02},
    "drip_size": {"drip": 0.25, "drip_keys": ["SIZE"]},
    "drip_completion": {"drip": 0.25, "drip_keys": ["completion"]},
    "drip_listing": {"drip": 0.25, "drip_keys": ["listing"]},
    # Reads the upload a byte every 0.05 s.
    "drip_data": {"drip": 0.05, "drip_keys": ["data"]},
}


def say(text):
    print(text, flush=True)


class Session:
    def __init__(self, control, scenario):
        self.control = control
        self.scenario = scenario
        self.passive = None
        self.active = None
        self.stranger = None
        self.reader = control.makefile("rb")

    def reply(self, key):
        text = self.scenario.get(key, DEFAULTS.get(key))
        if text is not None:
            self.send(self.control, key, text.encode("latin-1") + b"\r\n")

    def drips(self, key):
        return key in self.scenario.get("drip_keys", ()) or key == "endless"

    def send(self, connection, key, data):
        if not self.drips(key) or "drip" not in self.scenario:
            connection.sendall(data)
            return
        for byte in data:
            connection.sendall(bytes([byte]))
            time.sleep(self.scenario["drip"])

    def run(self):
        self.reply("greeting")
        if "endless" in self.scenario:
            while True:
                self.send(self.control, "endless", self.scenario["endless"])
        for raw in self.reader:
            line = raw.decode("latin-1").rstrip("\r\n")
            self.line = line
            say("> " + line)
            verb = line.split(" ", 1)[0].upper()
            handler = getattr(self, "do_" + verb, None)
            if handler:
                handler()
            elif verb in ("USER", "PASS", "TYPE", "SYST", "SIZE"):
                self.reply(verb)
            elif verb != "ABOR":
                self.control.sendall(b"500 Unknown command.\r\n")

    def do_PORT(self):
        numbers = [int(n) for n in self.line.split(" ", 1)[1].split(",")]
        client = (".".join(map(str, numbers[:4])), numbers[4] * 256 + numbers[5])
        if self.scenario.get("stranger"):
            self.stranger = socket.create_connection(client, timeout=10,
                                                     source_address=("127.0.0.2", 0))
        self.passive = None
        if self.scenario.get("port_connects", True):
            self.active = socket.create_connection(client, timeout=10)
        self.control.sendall(b"200 PORT command successful.\r\n")

    def do_PASV(self):
        self.active = None
        self.passive = socket.create_server(("127.0.0.1", 0))
        self.passive.settimeout(10)
        port = self.passive.getsockname()[1]
        address = self.scenario.get("pasv_address", DEFAULTS["pasv_address"])
        self.control.sendall(("227 Entering Passive Mode (%s,%d,%d).\r\n"
                              % (address, port // 256, port % 256)).encode())

    def data_connection(self):
        if self.passive is None:  # active mode
            return self.active or self.stall()
        data, _ = self.passive.accept()
        self.passive.close()
        data.settimeout(10)
        return data

    def stall(self):
        time.sleep(3600)

    def do_STOR(self):
        self.reply("STOR")
        data = self.data_connection()
        received = 0
        while chunk := data.recv(1 if self.drips("data") else 65536):
            received += len(chunk)
            if self.drips("data"):
                time.sleep(self.scenario["drip"])
            if received >= self.scenario.get("stall_after", received + 1):
                self.stall()
        data.close()
        say("# received %d bytes" % received)
        if self.stranger:
            say("# the stranger received %d bytes" % receive_all(self.stranger))
        self.reply("completion")

    def do_NLST(self):
        if self.stranger:
            try:
                self.stranger.sendall(b"FORGED.JPG\r\n")
                self.stranger.close()
            except OSError:
                pass
        data = self.data_connection()
        self.reply("NLST")
        listing = self.scenario.get("listing", DEFAULTS["listing"])
        if "stall_after" in self.scenario:
            data.sendall(listing[:self.scenario["stall_after"]])
            self.stall()
        names = b"IMG_000001.JPG\r\n" * (1024 * 1024 // 16)
        for _ in range(self.scenario.get("listing_megabytes", 0)):
            data.sendall(names)
        self.send(data, "listing", listing)
        data.close()
        self.reply("completion")


def receive_all(connection):
    received = 0
    try:
        while chunk := connection.recv(65536):
            received += len(chunk)
    except OSError:
        pass
    connection.close()
    return received


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--lifetime", type=int, default=60)
    args = parser.parse_args()

    server = socket.create_server(("127.0.0.1", 0))
    say(str(server.getsockname()[1]))
    signal.alarm(args.lifetime)
    while True:
        control, _ = server.accept()
        try:
            Session(control, SCENARIOS[args.scenario]).run()
        except OSError as error:
            say("# " + str(error))
        control.close()


if __name__ == "__main__":
    main()
