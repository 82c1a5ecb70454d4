"""One caller on a WWIV board over telnet, as a person at a terminal: a new
user who signs up, or a member who logs on again. It answers WWIV's
prompts until the node's kestran.log has grown by one run of Kestran (the
logon event), runs CHECK_COMMAND while still on line when one is given,
and hangs up.

  wwiv-caller.py PORT TRANSCRIPT KESTRAN_LOG new NAME PHONE ZIP PASSWORD_FILE [CHECK_COMMAND]
  wwiv-caller.py PORT TRANSCRIPT KESTRAN_LOG known NAME PASSWORD_FILE [CHECK_COMMAND]

It speaks telnet through Python's telnetlib, or where that is gone (3.13
and later) through the few lines below that refuse every option.
"""
import os
import re
import subprocess
import sys
import time
import warnings

warnings.filterwarnings("ignore", category=DeprecationWarning)
try:
    from telnetlib import Telnet  # Python up to 3.12
except ImportError:
    import socket

    class Telnet:
        """What this caller needs of a telnet client: WWIV's option
        requests are refused (DONT / WONT), its data passed on."""

        def __init__(self, host, port, timeout):
            self.sock = socket.create_connection((host, port), timeout)
            self.sock.setblocking(False)
            self.pending = b""

        def read_very_eager(self):
            try:
                data = self.sock.recv(4096)
            except BlockingIOError:
                return b""
            if not data:
                raise EOFError
            data, out = self.pending + data, b""
            self.pending = b""
            while data:
                at = data.find(b"\xff")
                if at < 0 or at + 1 >= len(data):
                    out, data = out + (data if at < 0 else data[:at]), b"" if at < 0 else data[at:]
                    self.pending = data
                    break
                out, command = out + data[:at], data[at + 1]
                if command == 0xFF:
                    out, data = out + b"\xff", data[at + 2:]
                elif command in (0xFB, 0xFC, 0xFD, 0xFE):
                    if at + 2 >= len(data):
                        self.pending = data[at:]
                        break
                    reply = b"\xfe" if command in (0xFB, 0xFC) else b"\xfc"
                    self.sock.sendall(b"\xff" + reply + data[at + 2:at + 3])
                    data = data[at + 3:]
                else:
                    data = data[at + 2:]
            return out

        def write(self, data):
            self.sock.sendall(data.replace(b"\xff", b"\xff\xff"))

        def close(self):
            self.sock.close()

port, transcript, kestran_log, kind = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
ESCAPES = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")
connection = Telnet("127.0.0.1", port, 10)
record = open(transcript, "ab")
seen = b""


def expect(*patterns, timeout=20):
    """Waits for one of the patterns in what WWIV showed since the last
    match (escapes taken out); answers its terminal size queries."""
    global seen
    compiled = [re.compile(p.encode()) for p in patterns]
    end = time.time() + timeout
    while time.time() < end:
        try:
            data = connection.read_very_eager()
        except EOFError:
            sys.exit("WWIV hung up while the caller waited for %r" % (patterns,))
        if data:
            record.write(data)
            if b"\x1b[6n" in data:
                connection.write(b"\x1b[24;80R")
            seen = ESCAPES.sub(b"", seen + data)
        for index, pattern in enumerate(compiled):
            match = pattern.search(seen)
            if match:
                # What follows the match is for the next wait.
                seen = seen[match.end():]
                return index, match
        time.sleep(0.05)
    sys.exit("no %r from WWIV in %d s; it showed: %r" % (patterns, timeout, seen[-600:]))


def send(text):
    connection.write(text.encode())


def log_size():
    return os.path.getsize(kestran_log) if os.path.exists(kestran_log) else 0


runs_before = log_size()
expect(r"NN: ")
if kind == "new":
    name, phone, zip_code, password_file = sys.argv[5:9]
    checks = sys.argv[9:]
    send("NEW\r")
    while expect(r"More\? \[Y/n/c\]", r"Create a new user account")[0] == 0:
        send("c")
    send("\r")
    expect(r"Use it\?")
    send("\r")
    for label, answer in (("A\\) Name", name.upper()), ("B\\) Real Name", name), ("C\\) Birth Date", "01/02/1980"),
                          ("D\\) Voice Phone", phone), ("E\\) Data Phone", ""), ("F\\) Callsign", "")):
        expect(label)
        send(answer + "\r")
    expect(r"G\) Sex")
    send("F")
    expect(r"H\) Country")
    send("\r")
    expect(r"I\) ZIP")
    send(zip_code + "\r")
    expect(r"J\) Street")
    send("\r")
    expect(r"M\) Internet Mail")
    send(name.split()[0].lower() + "@example.org\r")
    expect(r"Enter your computer type")
    send("3\r")
    expect(r"Item to change")
    send("Q")
    expect(r"Do you want a different password")
    send("N")
    password = expect(r"Your Password:\s+(\S+)")[1].group(1).decode()
    with open(password_file, "w") as saved:
        saved.write(password)
    expect(r"PW: ")
    send(password + "\r")
else:
    name, password_file = sys.argv[5:7]
    checks = sys.argv[7:]
    send(name.upper() + "\r")
    expect(r"PW: ")
    send(open(password_file).read().strip() + "\r")

# Every screen between here and the logon event waits for a key.
end = time.time() + 60
while log_size() == runs_before or b"PERFECT EXECUTION" not in open(kestran_log, "rb").read()[runs_before:]:
    if time.time() > end:
        sys.exit("Kestran did not run within 60 s of %s's logon" % name)
    try:
        index, _ = expect(r"SY: ", r"Enter message now", r"More\? \[Y/n/c\]", r"\? $", timeout=3)
        # User 1 is the sysop, whom WWIV asks for the system password too;
        # the new user's feedback to the sysop; then any pause or question.
        send((os.environ.get("WWIV_SYSTEM_PASSWORD", "") + "\r", "Please validate me.\r/S\r", "c", "N\r")[index])
    except SystemExit:
        send("\r")
for command in checks:
    subprocess.run(command, shell=True, check=False)
connection.close()
